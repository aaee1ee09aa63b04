// Locating the live records of classic .evt files: clean, dirty, wrapped and damaged ones.
#include "platform/offline/EvtLogImage.h"

#include "EvtGenerator.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::sampleEvents;
using Bytes = std::vector<std::uint8_t>;

// Reads four bytes little-endian; the top byte is widened to 32 bits before its 24-bit shift,
// since a promoted int shifted that far could overflow.
std::uint32_t le32(const Bytes &b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void put32(Bytes &b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Sizes the buffer from recordLength and lets copyRecord fill it, so a record split across the
// file end comes back as one contiguous copy.
Bytes recordAt(const EvtLogImage &image, std::size_t index) {
  Bytes out(image.recordLength(index));
  image.copyRecord(index, out.data());
  return out;
}

TEST(EvtLogImageTest, CleanLogListsEveryRecordOldestFirst) {
  const auto events = sampleEvents(12);
  const GeneratedLog log = writeEvtLog(events, {.firstRecordNumber = 40});
  EvtLogImage image;
  ASSERT_EQ(image.load(log.bytes), 0u);
  ASSERT_EQ(image.recordCount(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(image.recordNumber(i), 40 + i);
    EXPECT_EQ(recordAt(image, i), encodeEventRecord(events[i], 40 + static_cast<std::uint32_t>(i)));
  }
  EXPECT_EQ(image.oldestRecordNumber(), 40u);
  // With records 40 to 51 present, the current record number is the next to be written: 40 + 12 =
  // 52.
  EXPECT_EQ(image.currentRecordNumber(), 52u);
  EXPECT_EQ(image.skippedBytes(), 0u);
}

TEST(EvtLogImageTest, EmptyLogHasNoRecords) {
  const GeneratedLog log = writeEvtLog({}, {.fileSize = 0x1000});
  EvtLogImage image;
  ASSERT_EQ(image.load(log.bytes), 0u);
  EXPECT_EQ(image.recordCount(), 0u);
  EXPECT_EQ(image.beginRecord(), image.endRecord());
}

TEST(EvtLogImageTest, DirtyLogTakesPositionsFromEndRecord) {
  const GeneratedLog log = writeEvtLog(sampleEvents(9), {.fileSize = 0x2000, .dirty = true});
  // The header claims an empty log.
  ASSERT_EQ(le32(log.bytes, 0x14), 0x30u);
  ASSERT_EQ(le32(log.bytes, 0x1C), 0u);
  EvtLogImage image;
  // Load must find the records and the end record itself rather than trusting the header
  // positions.
  ASSERT_EQ(image.load(log.bytes), 0u);
  EXPECT_EQ(image.recordCount(), 9u);
  EXPECT_EQ(image.flags() & EvtLogImage::flagDirty, EvtLogImage::flagDirty);
  // Nine records numbered from 1 make 10 the next number even though the header shows none.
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
      // Record numbers start at 1, so number n was written from events[n - 1].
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
    // Skips sizes where the end-of-file record, starting at the header's end offset 0x14, fits
    // before the file ends; the rest have it wrapping to the start.
    if (le32(log.bytes, 0x14) + EvtLogImage::eofRecordSize <= size)
      continue;
    for (bool dirty : {false, true}) {
      Bytes bytes = log.bytes;
      // Resetting the end offset to 0x30 makes the header look like that of an empty dirty log, so
      // the split end record must be found without it.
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
  // Evicting in 2048-byte chunks from an 8192-byte file leaves stale records behind; listed
  // numbers must run on without a gap from the first live one.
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
      {"no end-of-file record", good},
  };
  // Each copy changes one field: the signature byte at 4, the leading header size at 0 set to
  // 0x34, the trailing header size at 0x2C set to 0, and a word at +4 of the end record in the
  // last 0x28 bytes.
  cases[2].bytes[4] = 'X';
  put32(cases[3].bytes, 0, 0x34);
  put32(cases[4].bytes, 0x2C, 0);
  {
    Bytes &b = cases[5].bytes;
    put32(b, b.size() - 0x28 + 4, 0x11111112); // spoil the only end-of-file record
  }
  for (Case &c : cases) {
    EvtLogImage image;
    // Each refused file gives 1500 and leaves no records listed.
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
    at.push_back(at.back() + le32(log.bytes, at.back()));
  const std::uint32_t damaged = 3;
  const std::uint32_t length = le32(log.bytes, at[damaged]);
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
    // Only record 4 is lost; load still succeeds and skippedBytes counts exactly that record's
    // length.
    ASSERT_EQ(image.recordCount(), events.size() - 1) << c.what;
    std::vector<std::uint32_t> numbers;
    for (std::size_t i = 0; i < image.recordCount(); ++i)
      numbers.push_back(image.recordNumber(i));
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3, 5, 6, 7})) << c.what;
    EXPECT_EQ(image.skippedBytes(), length) << c.what;
  }
}

TEST(EvtLogImageTest, LastRecordRunningPastTheEndRecordIsDropped) {
  const auto events = sampleEvents(4);
  const GeneratedLog log = writeEvtLog(events, {});
  Bytes bytes = log.bytes;
  std::uint32_t at = 0x30;
  for (int i = 0; i < 3; ++i)
    at += le32(bytes, at);
  // After three steps at is the fourth and last record; growing its Length by 0x28, the end
  // record's size, makes it reach over the end record.
  put32(bytes, at, le32(bytes, at) + 0x28); // would swallow the end-of-file record
  EvtLogImage image;
  ASSERT_EQ(image.load(bytes), 0u);
  EXPECT_EQ(image.recordCount(), 3u);
}

TEST(EvtLogImageTest, EndRecordPointingOutsideTheFileIsNotTaken) {
  Bytes bytes = writeEvtLog(sampleEvents(2), {}).bytes;
  // The word at +20 of the end record is set 64 bytes beyond the file size.
  put32(bytes, bytes.size() - 0x28 + 20, static_cast<std::uint32_t>(bytes.size()) + 64);
  EvtLogImage image;
  EXPECT_EQ(image.load(bytes), 1500u);
}

} // namespace
} // namespace quillmark
