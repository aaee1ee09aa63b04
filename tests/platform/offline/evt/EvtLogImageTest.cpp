// Locating the live records of classic .evt files: clean, dirty, wrapped and damaged ones.
#include "platform/offline/evt/EvtLogImage.h"

#include "ByteWriter.h"
#include "EvtGenerator.h"
#include "TestSupport.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace quillmark {
namespace {

using test::sampleEvents;
using test::TempFolder;
using Bytes = std::vector<std::uint8_t>;

using le::put32;

// Sizes the buffer from recordLength and copies through the overload without a window, which reads
// from the bytes the image was loaded from.
Bytes recordAt(const EvtLogImage &image, std::size_t index) {
  Bytes out(image.recordLength(index));
  image.copyRecord(index, out.data());
  return out;
}

// Numbers start at 40, so the records are 40 to 51. The current record number is one past the
// newest: 40 + 12 = 52.
TEST(EvtLogImageTest, CleanLogListsEveryRecordOldestFirst) {
  const auto events = sampleEvents(12);
  const GeneratedLog log = writeEvtLog(events, {.firstRecordNumber = 40});
  EvtLogImage image;
  // load returns 0 on success. Later tests expect 1500 when the bytes are refused.
  ASSERT_EQ(image.load(log.bytes), 0u);
  ASSERT_EQ(image.recordCount(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(image.recordNumber(i), 40 + i);
    EXPECT_EQ(recordAt(image, i), encodeEventRecord(events[i], 40 + static_cast<std::uint32_t>(i)));
  }
  EXPECT_EQ(image.oldestRecordNumber(), 40u);
  EXPECT_EQ(image.currentRecordNumber(), 52u);
  EXPECT_EQ(image.skippedBytes(), 0u);
}

TEST(EvtLogImageTest, EmptyLogHasNoRecords) {
  const GeneratedLog log = writeEvtLog({}, {.fileSize = 0x1000});
  EvtLogImage image;
  ASSERT_EQ(image.load(log.bytes), 0u);
  EXPECT_EQ(image.recordCount(), 0u);
  // With no records, the begin and end positions coincide.
  EXPECT_EQ(image.beginRecord(), image.endRecord());
}

// A dirty log's header is not brought up to date, so the records are found from the end-of-file
// record: 9 records, numbered 1 to 9, give current 10.
TEST(EvtLogImageTest, DirtyLogTakesPositionsFromEndRecord) {
  const GeneratedLog log = writeEvtLog(sampleEvents(9), {.fileSize = 0x2000, .dirty = true});
  // The header claims an empty log.
  ASSERT_EQ(le::u32(log.bytes.data() + 0x14), 0x30u);
  ASSERT_EQ(le::u32(log.bytes.data() + 0x1C), 0u);
  EvtLogImage image;
  ASSERT_EQ(image.load(log.bytes), 0u);
  EXPECT_EQ(image.recordCount(), 9u);
  EXPECT_EQ(image.flags() & EvtLogImage::flagDirty, EvtLogImage::flagDirty);
  EXPECT_EQ(image.currentRecordNumber(), 10u);
}

TEST(EvtLogImageTest, WrappedLogJoinsTheRecordSplitAcrossTheEndOfFile) {
  const auto events = sampleEvents(60);
  // Find a file size at which a live record runs across the end of the file.
  for (std::uint32_t size = 1024; size < 4096; size += 4) {
    const GeneratedLog log = writeEvtLog(events, {.fileSize = size, .dirty = true});
    if (!log.splitRecord)
      continue;
    EvtLogImage image;
    ASSERT_EQ(image.load(log.bytes), 0u);
    ASSERT_EQ(image.recordCount(), log.liveCount);
    for (std::size_t i = 0; i < image.recordCount(); ++i) {
      const std::uint32_t number = log.firstLiveNumber + static_cast<std::uint32_t>(i);
      // Record numbers start at 1 here, so record n was generated from events[n - 1].
      EXPECT_EQ(recordAt(image, i), encodeEventRecord(events[number - 1], number));
    }
    return;
  }
  FAIL() << "no file size gave a split record";
}

TEST(EvtLogImageTest, EndRecordSplitAcrossTheEndOfFileIsFound) {
  const auto events = sampleEvents(60);
  for (std::uint32_t size = 1024; size < 8192; size += 4) {
    const GeneratedLog log = writeEvtLog(events, {.fileSize = size});
    // Keeps only sizes where the end-of-file record, starting at EndOffset, runs past the end of
    // the file and so wraps into the record area.
    if (le::u32(log.bytes.data() + 0x14) + EvtLogImage::eofRecordSize <= size)
      continue;
    for (bool dirty : {false, true}) {
      Bytes bytes = log.bytes;
      // Resetting EndOffset to 0x30 makes the header claim an empty log, so the split end-of-file
      // record must be found without the header's help.
      if (dirty)
        put32(bytes, 0x14, 0x30);
      EvtLogImage image;
      ASSERT_EQ(image.load(bytes), 0u);
      EXPECT_EQ(image.recordCount(), log.liveCount);
    }
    return;
  }
  FAIL() << "no file size gave a split end-of-file record";
}

TEST(EvtLogImageTest, StaleRecordsInTheSlackAreNeverListed) {
  const auto events = sampleEvents(400);
  // Eviction in 2048-byte chunks leaves old records in the slack between the newest and the oldest
  // live record. Only the live ones, with consecutive numbers from firstLiveNumber, may be listed.
  const GeneratedLog log =
      writeEvtLog(events, {.fileSize = 8192, .dirty = true, .evictionChunk = 2048});
  ASSERT_TRUE(log.wrapped);
  ASSERT_GT(log.staleRecords, 3u);
  EvtLogImage image;
  ASSERT_EQ(image.load(log.bytes), 0u);
  ASSERT_EQ(image.recordCount(), log.liveCount);
  for (std::size_t i = 0; i < image.recordCount(); ++i)
    EXPECT_EQ(image.recordNumber(i), log.firstLiveNumber + i);
}

TEST(EvtLogImageTest, BytesThatAreNotALogAreRefused) {
  const Bytes good = writeEvtLog(sampleEvents(3), {}).bytes;
  struct Case {
    const char *what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"shorter than header and end record", Bytes(good.begin(), good.begin() + 0x50)},
      {"bad signature", good},
      {"bad header size", good},
      {"bad trailing header size", good},
      {"neither an end-of-file record nor any record", good},
  };
  // Cases 2 to 5 start as copies of a good log and are spoiled here, after the array is built. The
  // words at 0 and 0x2C are the header's leading and trailing size, 0x30 in a good log.
  cases[2].bytes[4] = 'X';
  put32(cases[3].bytes, 0, 0x34);
  put32(cases[4].bytes, 0x2C, 0);
  {
    Bytes &b = cases[5].bytes;
    // In an unwrapped log the end-of-file record is the last 0x28 bytes; its first marker is at
    // offset 4.
    put32(b, b.size() - 0x28 + 4, 0x11111112); // spoil the only end-of-file record
    // Every 4-byte-aligned word holding the signature is zeroed, so no record and no end-of-file
    // record is left to find.
    for (std::size_t at = 0x30; at + 8 <= b.size() - 0x28; at += 4)
      if (le::u32(b.data() + at) == EvtLogImage::signature)
        put32(b, at, 0); // and the signature of every record
  }
  for (Case &c : cases) {
    EvtLogImage image;
    // Every case is refused with 1500 and leaves no records behind.
    EXPECT_EQ(image.load(c.bytes), 1500u) << c.what;
    EXPECT_EQ(image.recordCount(), 0u) << c.what;
  }
}

TEST(EvtLogImageTest, DamagedRecordIsSkippedAndItsNeighboursKept) {
  const auto events = sampleEvents(7);
  const GeneratedLog log = writeEvtLog(events, {});
  // Offsets of the records in the unwrapped file.
  std::vector<std::uint32_t> at{0x30};
  for (std::size_t i = 0; i + 1 < events.size(); ++i)
    at.push_back(at.back() + le::u32(log.bytes.data() + at.back()));
  // Index 3 is record number 4, the one missing from the expected numbers below.
  const std::uint32_t damaged = 3;
  const std::uint32_t length = le::u32(log.bytes.data() + at[damaged]);
  struct Case {
    const char *what;
    std::size_t offset;
    std::uint32_t value;
  } cases[] = {
      {"bad signature", at[damaged] + 4, 0x454C664C},
      {"Length 0", at[damaged], 0},
      {"Length not a multiple of 4", at[damaged], length + 2},
      {"Length below the fixed part", at[damaged], 0x20},
      {"Length beyond the live area", at[damaged], 0x7FFFFFF0},
      {"trailing Length disagrees", at[damaged] + length - 4, length + 4},
  };
  for (const Case &c : cases) {
    Bytes bytes = log.bytes;
    put32(bytes, c.offset, c.value);
    EvtLogImage image;
    ASSERT_EQ(image.load(bytes), 0u) << c.what;
    ASSERT_EQ(image.recordCount(), events.size() - 1) << c.what;
    std::vector<std::uint32_t> numbers;
    for (std::size_t i = 0; i < image.recordCount(); ++i)
      numbers.push_back(image.recordNumber(i));
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3, 5, 6, 7})) << c.what;
    // Exactly the damaged record's bytes are passed over, and it counts as one damaged record and
    // one lost record.
    EXPECT_EQ(image.skippedBytes(), length) << c.what;
    EXPECT_EQ(image.damagedRecords(), 1u) << c.what;
    EXPECT_EQ(image.lostRecords(), 1u) << c.what;
  }
}

// One damaged stretch that covers several records loses them all: counted from the gap in the
// record numbers around it, and after the last record found by the end-of-file record's numbers.
TEST(EvtLogImageTest, LostRecordsAreCountedFromTheGapInRecordNumbers) {
  const auto events = sampleEvents(9);
  const GeneratedLog log = writeEvtLog(events, {});
  std::vector<std::uint32_t> at{0x30};
  for (std::size_t i = 0; i + 1 < events.size(); ++i)
    at.push_back(at.back() + le::u32(log.bytes.data() + at.back()));
  struct Case {
    const char *what;
    std::vector<std::size_t> spoiled; // records whose signature is spoiled
    std::uint64_t lost;
  } cases[] = {
      {"none", {}, 0},
      {"one", {4}, 1},
      {"three in one stretch", {2, 3, 4}, 3},
      {"two stretches", {1, 5, 6}, 3},
      {"the last ones", {7, 8}, 2},
  };
  for (const Case &c : cases) {
    Bytes bytes = log.bytes;
    for (const std::size_t record : c.spoiled)
      put32(bytes, at[record] + 4, 0x454C664C);
    EvtLogImage image;
    ASSERT_EQ(image.load(bytes), 0u) << c.what;
    ASSERT_EQ(image.recordCount(), events.size() - c.spoiled.size()) << c.what;
    EXPECT_EQ(image.lostRecords(), c.lost) << c.what;
    EXPECT_LE(image.damagedRecords(), c.lost) << c.what;
  }
}

TEST(EvtLogImageTest, LastRecordRunningPastTheEndRecordIsDropped) {
  const auto events = sampleEvents(4);
  const GeneratedLog log = writeEvtLog(events, {});
  Bytes bytes = log.bytes;
  std::uint32_t at = 0x30;
  // Walking past three records reaches the fourth and last one, which lies just before the
  // end-of-file record.
  for (int i = 0; i < 3; ++i)
    at += le::u32(bytes.data() + at);
  // Growing its Length by 0x28, the end-of-file record's size, makes it seem to include that
  // record, so it is dropped while the other three are kept.
  put32(bytes, at, le::u32(bytes.data() + at) + 0x28); // would swallow the end-of-file record
  EvtLogImage image;
  ASSERT_EQ(image.load(bytes), 0u);
  EXPECT_EQ(image.recordCount(), 3u);
}

TEST(EvtLogImageTest, EndRecordPointingOutsideTheFileIsNotTaken) {
  Bytes bytes = writeEvtLog(sampleEvents(2), {}).bytes;
  // The word at offset 20 of the end-of-file record is the one a later case calls BeginRecord.
  // Pointing it past the file makes the record unusable, and the records are recovered by scanning
  // instead.
  put32(bytes, bytes.size() - 0x28 + 20, static_cast<std::uint32_t>(bytes.size()) + 64);
  EvtLogImage image;
  ASSERT_EQ(image.load(bytes), 0u);
  EXPECT_TRUE(image.recoveredByScan());
  EXPECT_EQ(image.recordCount(), 2u);
}

std::vector<std::uint32_t> numbersOf(const EvtLogImage &image) {
  std::vector<std::uint32_t> numbers;
  for (std::size_t i = 0; i < image.recordCount(); ++i)
    numbers.push_back(image.recordNumber(i));
  return numbers;
}

// Gives count consecutive numbers from first, e.g. range(1, 3) is {1, 2, 3}.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t i = 0; i < count; ++i)
    numbers.push_back(first + i);
  return numbers;
}

// Header positions that cannot be trusted never cost the intact records: the area is scanned.
TEST(EvtLogImageTest, UntrustworthyPositionsAreRecoveredByScanning) {
  const auto events = sampleEvents(20);
  const GeneratedLog clean = writeEvtLog(events, {});
  const std::size_t eof = clean.bytes.size() - 0x28;
  struct Case {
    const char *what;
    std::size_t offset;
    std::uint32_t value;
    bool scanned;
  } cases[] = {
      {"EndOffset one byte on", 0x14, le::u32(clean.bytes.data() + 0x14) + 1, false},
      {"EndOffset three bytes on", 0x14, le::u32(clean.bytes.data() + 0x14) + 3, false},
      {"EndOffset beyond the file", 0x14, 0xFFFFFFF1, false},
      {"end-of-file record's first marker", eof + 4, 0x11111112, true},
      {"end-of-file record's Length", eof, 0x29, true},
      {"end-of-file record's BeginRecord outside the file", eof + 20, 0xFFFFFFF0, true},
  };
  for (const Case &c : cases) {
    Bytes bytes = clean.bytes;
    put32(bytes, c.offset, c.value);
    EvtLogImage image;
    ASSERT_EQ(image.load(bytes), 0u) << c.what;
    EXPECT_EQ(numbersOf(image), range(1, 20)) << c.what;
    EXPECT_EQ(image.recoveredByScan(), c.scanned) << c.what;
    EXPECT_EQ(image.damagedRecords(), c.scanned ? 1u : 0u) << c.what;
  }
}

TEST(EvtLogImageTest, WrappedDirtyLogWithADamagedEndRecordKeepsEveryRecordInNumberOrder) {
  const auto events = sampleEvents(300);
  const GeneratedLog log = writeEvtLog(events, {.fileSize = 16384, .dirty = true});
  ASSERT_TRUE(log.wrapped);
  Bytes bytes = log.bytes;
  std::size_t eof = 0;
  // Finds the end-of-file record by its Length 0x28 followed by its first marker. The last match
  // is kept, and 0 means none was found.
  for (std::size_t at = 0x30; at + 0x28 <= bytes.size(); at += 4)
    if (le::u32(bytes.data() + at) == 0x28 && le::u32(bytes.data() + at + 4) == 0x11111111)
      eof = at;
  ASSERT_NE(eof, 0u);
  // Zeroes the end-of-file record's third word, so the record is no longer recognised and the
  // records must come from a scan.
  put32(bytes, eof + 8, 0); // spoil the end-of-file record
  EvtLogImage image;
  ASSERT_EQ(image.load(bytes), 0u);
  EXPECT_TRUE(image.recoveredByScan());
  const auto numbers = numbersOf(image);
  // A scan may return more than the live records, but the result stays sorted. Every live number
  // must appear, and the newest live record must be last.
  ASSERT_GE(numbers.size(), log.liveCount);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  // Every live record is there, the newest last.
  EXPECT_EQ(numbers.back(), log.firstLiveNumber + log.liveCount - 1);
  for (std::uint32_t n = log.firstLiveNumber; n < log.firstLiveNumber + log.liveCount; ++n)
    EXPECT_TRUE(std::binary_search(numbers.begin(), numbers.end(), n)) << n;
}

// Record sizes are bounded, and damage is counted per stretch of bytes passed over.
TEST(EvtLogImageTest, DamagedRecordsAreCountedAndTheRestKept) {
  GeneratedEvent big = sampleEvents(1).front();
  // The data alone exceeds 16 MiB, so this record is over the size bound. It is record number 6,
  // removed from the expected list by erasing index 5.
  big.data.assign((16u << 20) + 64, 0xAB);
  auto events = sampleEvents(11);
  events[5] = big;
  const GeneratedLog log = writeEvtLog(events, {});
  EvtLogImage image;
  ASSERT_EQ(image.load(log.bytes), 0u);
  std::vector<std::uint32_t> expected = range(1, 11);
  expected.erase(expected.begin() + 5);
  EXPECT_EQ(numbersOf(image), expected);
  EXPECT_EQ(image.damagedRecords(), 1u);

  // Every record's Length mangled: none is listed and each counts once.
  const auto small = sampleEvents(20);
  Bytes bytes = writeEvtLog(small, {}).bytes;
  // The XOR adds or removes 0x40000000 from each Length. The walk advances by the original Length,
  // so each record is still reached.
  for (std::uint32_t at = 0x30, i = 0; i < 20; ++i) {
    const std::uint32_t length = le::u32(bytes.data() + at);
    put32(bytes, at, length ^ 0x40000000);
    at += length;
  }
  EvtLogImage mangled;
  ASSERT_EQ(mangled.load(bytes), 0u);
  EXPECT_EQ(mangled.recordCount(), 0u);
  // All 20 damaged records are adjacent, so they form one damaged stretch.
  EXPECT_EQ(mangled.damagedRecords(), 1u); // one stretch
  // Every other record mangled: the rest are listed, each mangled one counted.
  Bytes alternate = writeEvtLog(small, {}).bytes;
  // Only the odd-indexed records are mangled, so each lies between intact ones. That gives 10
  // kept, and 10 separate stretches counted as damage.
  for (std::uint32_t at = 0x30, i = 0; i < 20; ++i) {
    const std::uint32_t length = le::u32(alternate.data() + at);
    if (i % 2 == 1)
      put32(alternate, at, length ^ 0x40000000);
    at += length;
  }
  EvtLogImage half;
  ASSERT_EQ(half.load(alternate), 0u);
  EXPECT_EQ(half.recordCount(), 10u);
  EXPECT_EQ(half.damagedRecords(), 10u);
}

// Logs of every shape read through a small window onto their file: split records, records
// longer than the window, damage and a scan must give what the whole bytes in memory give.
struct Located {
  std::vector<std::uint32_t> numbers, lengths;
  std::uint64_t damaged, skipped;
  bool scanned;
  std::uint32_t begin, end, current, oldest;
  bool operator==(const Located &) const = default;
};

Located located(const EvtLogImage &image) {
  // Aggregate order follows the members: lengths starts empty and is filled below, then damaged,
  // skipped, scanned, begin, end, current and oldest.
  Located l{numbersOf(image),          {},
            image.damagedRecords(),    image.skippedBytes(),
            image.recoveredByScan(),   image.beginRecord(),
            image.endRecord(),         image.currentRecordNumber(),
            image.oldestRecordNumber()};
  for (std::size_t i = 0; i < image.recordCount(); ++i)
    l.lengths.push_back(image.recordLength(i));
  return l;
}

ByteWindow fileWindow(const std::filesystem::path &file, std::size_t capacity) {
  FileBytes in;
  // The file is opened with EvtLogImage::maxFileSize as its limit. The window then holds at most
  // capacity bytes of it at a time.
  EXPECT_TRUE(in.open(file, EvtLogImage::maxFileSize)) << in.reason();
  return ByteWindow(std::move(in), capacity);
}

// Same search as the wrapped-log test, but up to 8188. Without a split it records a failure and
// returns an empty log, so the caller's record-count check fails as well.
GeneratedLog logWithASplitRecord(const std::vector<GeneratedEvent> &events) {
  for (std::uint32_t size = 1024; size < 8192; size += 4) {
    GeneratedLog log = writeEvtLog(events, {.fileSize = size, .dirty = true});
    if (log.splitRecord)
      return log;
  }
  ADD_FAILURE() << "no file size gave a split record";
  return {};
}

TEST(EvtLogImageTest, SmallWindowOntoTheFileLocatesAndCopiesWhatTheWholeBytesGive) {
  auto withBigRecords = sampleEvents(12);
  // Records 4 and 12 carry 5000 and 3000 bytes of data, longer than all but the largest windows;
  // the 5000-byte one exceeds every window.
  withBigRecords[3].data.assign(5000, 0x3C);
  withBigRecords[11].data.assign(3000, 0xC3);
  Bytes damaged = writeEvtLog(sampleEvents(30), {}).bytes;
  // Offset 0x230 lies inside one of the first records, so that record is damaged.
  put32(damaged, 0x30 + 4 * 0x80, 0xFFFFFFFF); // inside an early record
  Bytes noEndRecord = writeEvtLog(sampleEvents(300), {.fileSize = 16384, .dirty = true}).bytes;
  // Spoils the first marker of every end-of-file record candidate, so locating must fall back to a
  // scan.
  for (std::size_t at = 0x30; at + 8 <= noEndRecord.size(); at += 4)
    if (le::u32(noEndRecord.data() + at) == 0x28 &&
        le::u32(noEndRecord.data() + at + 4) == 0x11111111)
      put32(noEndRecord, at + 4, 0);
  struct Case {
    const char *what;
    Bytes bytes;
  } cases[] = {
      {"clean", writeEvtLog(sampleEvents(40), {}).bytes},
      {"record split across the end of the file", logWithASplitRecord(sampleEvents(60)).bytes},
      {"stale records in the slack",
       writeEvtLog(sampleEvents(400), {.fileSize = 8192, .dirty = true, .evictionChunk = 2048})
           .bytes},
      {"records longer than the window", writeEvtLog(withBigRecords, {}).bytes},
      {"damaged record", damaged},
      {"no end-of-file record: scanned", noEndRecord},
  };
  TempFolder dir("evt-window");
  for (const Case &c : cases) {
    EvtLogImage whole;
    ASSERT_EQ(whole.load(c.bytes), 0u) << c.what;
    // More than two records guarantees the forward and backward copies below visit distinct
    // positions.
    ASSERT_GT(whole.recordCount(), 2u) << c.what;
    const auto file = dir.path() / "log.evt";
    test::writeFile(file, c.bytes);
    // Capacities run from 8 bytes, smaller than a record's fixed part, up to 4000 bytes, which
    // still holds less than the 5000-byte record.
    for (std::size_t capacity : {8u, 64u, 200u, 1024u, 4000u}) {
      ByteWindow loading = fileWindow(file, capacity);
      EvtLogImage image;
      ASSERT_EQ(image.load(loading), 0u) << c.what << ", window " << capacity;
      EXPECT_EQ(located(image), located(whole)) << c.what << ", window " << capacity;
      // Copied oldest first through the window that located them, then newest first through
      // a fresh one: backwards the window moves to end where the record ends.
      ByteWindow fresh = fileWindow(file, capacity);
      for (ByteWindow *window : {&loading, &fresh})
        for (std::size_t n = 0; n < image.recordCount(); ++n) {
          // The loading window copies from oldest to newest; the fresh window copies from newest
          // to oldest.
          const std::size_t i = window == &loading ? n : image.recordCount() - 1 - n;
          Bytes copied(image.recordLength(i));
          ASSERT_TRUE(image.copyRecord(i, *window, copied.data()))
              << c.what << ", window " << capacity << ", record " << i;
          EXPECT_EQ(copied, recordAt(whole, i))
              << c.what << ", window " << capacity << ", record " << i;
        }
    }
  }
}

// A file that no longer holds a record where it was located gives no bytes for it: the record
// must not be taken from whatever lies there now.
TEST(EvtLogImageTest, RecordNoLongerWhereItWasLocatedIsNotCopied) {
  TempFolder dir("evt-window");
  const auto file = dir.path() / "log.evt";
  const Bytes original = writeEvtLog(sampleEvents(20), {}).bytes;
  // Same events and same size, but numbered from 500, so each record sits where the original's did
  // with other numbers in it.
  Bytes renumbered = writeEvtLog(sampleEvents(20), {.firstRecordNumber = 500}).bytes;
  ASSERT_EQ(renumbered.size(), original.size());
  Bytes moved = original;
  // Shifts the record area 4 bytes later, leaving the header as it was.
  std::copy(original.begin() + 0x30, original.end() - 4, moved.begin() + 0x34);
  struct Case {
    const char *what;
    Bytes replacement;
  } cases[] = {
      {"the same bytes again", original},
      {"other record numbers", renumbered},
      {"records moved by 4 bytes", moved},
      {"cut short", Bytes(original.begin(), original.begin() + 0x200)},
  };
  for (const Case &c : cases) {
    test::writeFile(file, original);
    ByteWindow loading = fileWindow(file, 128);
    EvtLogImage image;
    ASSERT_EQ(image.load(loading), 0u);
    // Opened before the change and read after it, as a log handle is.
    ByteWindow window = fileWindow(file, 128);
    test::writeFile(file, c.replacement);
    const bool same = c.replacement == original;
    // Checks the last, a middle and the first record. A copy must succeed only when the file is
    // byte for byte what was located.
    for (std::size_t i : {image.recordCount() - 1, image.recordCount() / 2, std::size_t{0}}) {
      Bytes copied(image.recordLength(i));
      EXPECT_EQ(image.copyRecord(i, window, copied.data()), same) << c.what << ", record " << i;
    }
    // A window onto bytes of another size never gives records either.
    ByteWindow other(std::span<const std::uint8_t>(renumbered).first(renumbered.size() - 4));
    Bytes copied(image.recordLength(0));
    EXPECT_FALSE(image.copyRecord(0, other, copied.data())) << c.what;
  }
}

// A file cut short while its records are located is no log: it cannot be read to its end.
TEST(EvtLogImageTest, FileCutShortWhileLocatingIsRefused) {
  TempFolder dir("evt-window");
  const auto file = dir.path() / "log.evt";
  test::writeFile(file, writeEvtLog(sampleEvents(50), {}).bytes);
  ByteWindow window = fileWindow(file, 256);
  // The window is already open on the full file, and the file is truncated before load reads
  // through it, so loading cannot reach the end the window was opened for.
  std::filesystem::resize_file(file, 1024);
  EvtLogImage image;
  // load refuses with 1500, and the window itself reports the failed read.
  EXPECT_EQ(image.load(window), 1500u);
  EXPECT_EQ(image.recordCount(), 0u);
  EXPECT_TRUE(window.failed());
}

#ifndef _WIN32
// The largest file a log can be: offsets near 4 GiB must not wrap in 32 bits, in memory or read
// from the file. The bytes are an untouched anonymous mapping and a sparse file, so only the
// pages written take room.
TEST(EvtLogImageTest, EndRecordSplitAtTheEndOfAFourGigabyteFileIsFound) {
  // The largest size that fits in 32 bits. An anonymous mapping with MAP_NORESERVE is used so that
  // untouched pages need no memory.
  const std::size_t size = 0xFFFFFFFF;
  void *map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED)
    GTEST_SKIP() << "no room for a 4 GiB mapping";
  // Unmaps the whole mapping once the last owner is gone. The owner is passed to load together
  // with the span.
  std::shared_ptr<const void> owner(
      map, [size](const void *p) { ::munmap(const_cast<void *>(p), size); });
  TempFolder dir("evt-huge");
  const auto path = dir.path() / "huge.evt";
  test::writeFile(path, {});
  // Resizing an empty file to 4 GiB leaves it sparse on file systems that support holes.
  std::filesystem::resize_file(path, size);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  auto *bytes = static_cast<std::uint8_t *>(map);
  // Writes a little-endian word into the mapping and the file alike. A byte at or past the file
  // size goes to 0x30 plus the overrun, as a wrapping log places it.
  auto put = [&](std::uint64_t at, std::uint32_t v) {
    for (std::uint64_t i = 0; i < 4; ++i) { // wraps into the record area like the log does
      const std::uint64_t to = at + i < size ? at + i : at + i - size + 0x30;
      bytes[to] = static_cast<std::uint8_t>(v >> (8 * i));
      file.seekp(static_cast<std::streamoff>(to));
      file.put(static_cast<char>(bytes[to]));
    }
  };
  // The fourth word, at 0xFFFFFFFC, has three bytes before the end. Its last byte would fall at
  // 0xFFFFFFFF, which equals size, so it goes to 0x30, and every later word of the record lands in
  // the record area.
  const std::uint64_t eof = 0xFFFFFFF0; // its fourth word runs across the end of the file
  // Header: leading size 0x30 and the signature. The words at 0x10 and EndOffset at 0x14 both
  // point at eof, and the trailing size at 0x2C is 0x30.
  put(0, 0x30);
  put(4, EvtLogImage::signature);
  put(0x10, static_cast<std::uint32_t>(eof));
  put(0x14, static_cast<std::uint32_t>(eof));
  put(0x2C, 0x30);
  // The end-of-file record is ten words, 0x28 bytes, with its Length at both ends. Words 5 and 6
  // both give eof as positions, and the record number 9 appears twice; the test expects it as the
  // current record number.
  const std::uint32_t words[] = {0x28,
                                 0x11111111,
                                 0x22222222,
                                 0x33333333,
                                 0x44444444,
                                 static_cast<std::uint32_t>(eof),
                                 static_cast<std::uint32_t>(eof),
                                 9,
                                 9,
                                 0x28};
  for (std::uint64_t i = 0; i < 10; ++i)
    put(eof + 4 * i, words[i]);
  file.close();
  // Checked after close, so a failed seek, put or close on the huge file fails the test instead of
  // leaving a partial file.
  ASSERT_TRUE(file) << "cannot write a sparse 4 GiB file";
  EvtLogImage inMemory, fromFile;
  ASSERT_EQ(inMemory.load(std::span<const std::uint8_t>(bytes, size), owner), 0u);
  ByteWindow window = fileWindow(path, 4096);
  ASSERT_EQ(fromFile.load(window), 0u);
  for (const EvtLogImage *image : {&inMemory, &fromFile}) {
    // The split end-of-file record is found directly, with no scan. Its positions are the same, so
    // no record is listed, both from memory and through a 4096-byte window.
    EXPECT_FALSE(image->recoveredByScan());
    EXPECT_EQ(image->endRecord(), eof);
    EXPECT_EQ(image->currentRecordNumber(), 9u);
    EXPECT_EQ(image->recordCount(), 0u);
  }
}
#endif

} // namespace
} // namespace quillmark
