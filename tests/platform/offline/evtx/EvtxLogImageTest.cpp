// The .evtx image: the mapping of events to classic records, their order, damaged files, and
// real files against the fields the reference readers give.
#include "platform/offline/evtx/EvtxLogImage.h"

#include "EvtxDescription.h"
#include "EvtxGenerator.h"
#include "TestSupport.h"
#include "platform/LittleEndian.h"
#include "platform/RecordProvider.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <sstream>
#include <utility>

namespace quillmark {
namespace {

// The fields of one classic record, read back from its bytes.
struct Classic {
  std::uint32_t number = 0, timeGenerated = 0, timeWritten = 0, eventId = 0;
  std::uint16_t eventType = 0, category = 0;
  std::string source, computer;
  std::vector<std::uint8_t> sid;
  std::vector<std::string> strings;
  std::vector<std::uint8_t> data;
};

std::string textAt(const std::vector<std::uint8_t> &r, std::size_t &at) {
  std::u16string t;
  while (at + 1 < r.size() && le::u16(r.data() + at) != 0) {
    t.push_back(static_cast<char16_t>(le::u16(r.data() + at)));
    at += 2;
  }
  at += 2;
  return utf16ToUtf8(t);
}

// What a reader of the image gets: the records that decode, with their identifiers, and the
// records lost in all, found when loading or while reading.
struct Served {
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::uint64_t> numbers;
  std::uint64_t lost = 0;
  std::size_t count() const { return records.size(); }
};

// Reads every record oldest first, then again newest first: the second pass must give the same
// records and count nothing more lost.
Served serve(const EvtxLogImage &image) {
  Served s;
  EvtxLogImage::Cursor cursor = image.memoryCursor();
  std::span<const std::uint8_t> record;
  for (std::size_t i = 0; i < image.recordCount(); ++i) {
    const auto got = image.fetch(i, true, cursor, record);
    EXPECT_NE(got, EvtxLogImage::Cursor::Fetch::Changed);
    if (got != EvtxLogImage::Cursor::Fetch::Record)
      continue;
    s.records.emplace_back(record.begin(), record.end());
    s.numbers.push_back(image.recordNumber(i));
  }
  const std::uint64_t lost = cursor.lostRecords();
  std::size_t again = s.count();
  for (std::size_t i = image.recordCount(); i-- > 0;)
    if (image.fetch(i, false, cursor, record) == EvtxLogImage::Cursor::Fetch::Record) {
      EXPECT_TRUE(again > 0 && std::equal(record.begin(), record.end(),
                                          s.records[again - 1].begin(), s.records[again - 1].end()))
          << "record " << i << " read again";
      again -= again > 0 ? 1 : 0;
    }
  EXPECT_EQ(again, 0u);
  EXPECT_EQ(cursor.lostRecords(), lost);
  s.lost = image.skippedRecords() + lost;
  return s;
}

Classic recordOf(const Served &s, std::size_t index) {
  const std::vector<std::uint8_t> &r = s.records.at(index);
  Classic c;
  EXPECT_EQ(le::u32(r.data()), r.size());
  EXPECT_EQ(le::u32(r.data() + r.size() - 4), r.size());
  c.number = le::u32(r.data() + 8);
  c.timeGenerated = le::u32(r.data() + 12);
  c.timeWritten = le::u32(r.data() + 16);
  c.eventId = le::u32(r.data() + 20);
  c.eventType = le::u16(r.data() + 24);
  c.category = le::u16(r.data() + 28);
  std::size_t at = 56;
  c.source = textAt(r, at);
  c.computer = textAt(r, at);
  const std::uint32_t sidLength = le::u32(r.data() + 40), sidOffset = le::u32(r.data() + 44);
  c.sid.assign(r.data() + sidOffset, r.data() + sidOffset + sidLength);
  at = le::u32(r.data() + 36);
  for (std::uint16_t i = 0; i < le::u16(r.data() + 26); ++i)
    c.strings.push_back(textAt(r, at));
  const std::uint32_t dataLength = le::u32(r.data() + 48), dataOffset = le::u32(r.data() + 52);
  c.data.assign(r.data() + dataOffset, r.data() + dataOffset + dataLength);
  return c;
}

Classic recordOf(const EvtxLogImage &image, std::size_t index) {
  return recordOf(serve(image), index);
}

std::vector<std::uint8_t> fromDescription(const std::string &text) {
  std::istringstream in(text);
  const EvtxDescription d = parseEvtxDescription(in);
  return writeEvtxLog(d.events, d.layout);
}

std::unique_ptr<EvtxLogImage> loaded(std::vector<std::uint8_t> bytes) {
  auto image = std::make_unique<EvtxLogImage>();
  EXPECT_EQ(image->load(std::move(bytes)), 0u);
  return image;
}

// 2021-05-04 10:20:30 UTC
constexpr std::uint32_t may4 = 1620123630;

// A modern event's provider and version travel in the record's provider block; a classic
// source's event (no Guid) keeps the classic record, byte for byte the same length.
TEST(EvtxLogImageTest, TheProviderAndVersionOfAModernEventTravelWithItsRecord) {
  const auto image = loaded(fromDescription(R"(
event
  provider Quillmark-Network
  guid {8F6B2C1A-3D4E-4F50-9A1B-2C3D4E5F6A7B}
  version 3
  id 100
  value string host
  binary 01 02 03
end
event
  provider Quillmark-Network
  id 100
  value string host
  binary 01 02 03
end
)"));
  const Served served = serve(*image);
  ASSERT_EQ(served.count(), 2u);
  std::vector<std::uint8_t> modern = served.records[0], classic = served.records[1];
  EXPECT_EQ(modern.size(), classic.size() + kRecordProviderSize);
  const std::size_t contentEnd = le::u32(modern.data() + 52) + le::u32(modern.data() + 48);
  const auto provider = readRecordProvider(modern, contentEnd);
  ASSERT_TRUE(provider);
  EXPECT_EQ(guidText(provider->guid), u"{8F6B2C1A-3D4E-4F50-9A1B-2C3D4E5F6A7B}");
  EXPECT_EQ(provider->version, 3);
  EXPECT_EQ(recordOf(*image, 0).strings, recordOf(*image, 1).strings);
  EXPECT_EQ(recordOf(*image, 0).data, recordOf(*image, 1).data);
  EXPECT_FALSE(readRecordProvider(classic, contentEnd));
  EXPECT_EQ(le::u16(classic.data() + 30), 0u);
  // The block is believed only where the flag announces it and it lies after the record's data.
  EXPECT_FALSE(readRecordProvider(modern, modern.size()));
  modern[30] = 0;
  EXPECT_FALSE(readRecordProvider(modern, contentEnd));
}

TEST(EvtxLogImageTest, TypedValuesBecomeTheTextsTheSystemShows) {
  EvtxLogImage image;
  ASSERT_EQ(image.load(fromDescription(R"(
time 2021-05-04 10:20:30.1234567
event
  value string hello
  value ansi ansi text
  value int8 -5
  value uint8 200
  value int16 -300
  value uint16 60000
  value int32 -70000
  value uint32 4000000000
  value int64 -5000000000
  value uint64 18000000000000000000
  value real32 1.5
  value real64 2.25
  value bool true
  value bool false
  value binary 0A0BFF
  value guid {01234567-89ab-cdef-0123-456789abcdef}
  value filetime 2017-07-12 17:16:05.4992599
  value systime 2017-07-12 17:16:05.499
  value sid S-1-5-21-1-2-3-1013
  value hex32 0x2A4
  value hex64 0x3e7
  value size 0x1000
  value strings a|b|c
  value string
end
)")),
            0u);
  ASSERT_EQ(image.recordCount(), 1u);
  // An array stands for one Data element per item.
  const std::vector<std::string> expected = {"hello",
                                             "ansi text",
                                             "-5",
                                             "200",
                                             "-300",
                                             "60000",
                                             "-70000",
                                             "4000000000",
                                             "-5000000000",
                                             "18000000000000000000",
                                             "1.5",
                                             "2.25",
                                             "true",
                                             "false",
                                             "0A0BFF",
                                             "{01234567-89AB-CDEF-0123-456789ABCDEF}",
                                             "2017-07-12T17:16:05.499259900Z",
                                             "2017-07-12T17:16:05.499000000Z",
                                             "S-1-5-21-1-2-3-1013",
                                             "0x2a4",
                                             "0x3e7",
                                             "0x1000",
                                             "a",
                                             "b",
                                             "c",
                                             ""};
  EXPECT_EQ(recordOf(image, 0).strings, expected);
}

TEST(EvtxLogImageTest, SystemFieldsMapToTheClassicRecord) {
  const auto image = loaded(fromDescription(R"(
computer QM-MODERN-01
time 2021-05-04 10:20:30.9
event
  provider Microsoft-Windows-Quill
  source Quill Service
  id 7036
  qualifiers 16384
  level 4
  task 12
  sid S-1-5-18
  written 2021-05-04 10:20:35
  value string running
  binary DE AD BE EF
end
event
  provider Quill-Provider-Only
  id 5
end
)"));
  ASSERT_EQ(image->recordCount(), 2u);
  const Classic a = recordOf(*image, 0);
  EXPECT_EQ(a.number, 1u);
  EXPECT_EQ(a.eventId, 7036u | 16384u << 16);
  EXPECT_EQ(a.category, 12);
  EXPECT_EQ(a.source, "Quill Service"); // EventSourceName before the provider's name
  EXPECT_EQ(a.computer, "QM-MODERN-01");
  EXPECT_EQ(a.sid, (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}));
  EXPECT_EQ(a.timeGenerated, may4);
  EXPECT_EQ(a.timeWritten, may4 + 5);
  EXPECT_EQ(a.strings, std::vector<std::string>{"running"});
  EXPECT_EQ(a.data, (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  const Classic b = recordOf(*image, 1);
  EXPECT_EQ(b.number, 2u);
  EXPECT_EQ(b.source, "Quill-Provider-Only");
  EXPECT_EQ(b.eventId, 5u);
  EXPECT_TRUE(b.sid.empty());
  EXPECT_TRUE(b.strings.empty());
}

TEST(EvtxLogImageTest, EventTypeComesFromAuditKeywordsThenLevel) {
  struct Case {
    std::uint64_t keywords;
    std::uint8_t level;
    std::uint16_t type;
  };
  const Case cases[] = {
      {0x8010000000000000ull, 2, 16}, // audit failure wins over the level
      {0x8020000000000000ull, 4, 8},  // audit success
      {0x8000000000000000ull, 1, 1},  // critical: error
      {0x8000000000000000ull, 2, 1},  // error
      {0x8000000000000000ull, 3, 2},  // warning
      {0x8000000000000000ull, 4, 4},  // information
      {0x8000000000000000ull, 0, 4},  // log always
      {0x8000000000000000ull, 5, 4},  // verbose
  };
  std::vector<EvtxGeneratedEvent> events;
  for (const Case &c : cases) {
    EvtxGeneratedEvent e;
    e.provider = u"P";
    e.keywords = c.keywords;
    e.level = c.level;
    events.push_back(e);
  }
  const auto image = loaded(writeEvtxLog(events, {}));
  ASSERT_EQ(image->recordCount(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(recordOf(*image, i).eventType, cases[i].type) << "case " << i;
}

TEST(EvtxLogImageTest, UserDataGivesTheTextsOfItsLeafElements) {
  const auto image = loaded(fromDescription(R"(
event
  user-data
  value string first leaf
  value uint32 7
  value sid S-1-5-19
end
)"));
  ASSERT_EQ(image->recordCount(), 1u);
  EXPECT_EQ(recordOf(*image, 0).strings, (std::vector<std::string>{"first leaf", "7", "S-1-5-19"}));
}

// Many events of a few shapes: chunks of their own, templates reused within each.
std::vector<std::uint8_t> manyChunks(EvtxLayout layout = {}) {
  std::vector<EvtxGeneratedEvent> events(2);
  events[0].provider = u"Quill";
  events[0].values = {{0x01, {'a', 0, 'b', 0, 0, 0}}, {0x08, {1, 0, 0, 0}}};
  events[0].repeat = 700;
  events[0].timeStep = 10000000;
  events[1].provider = u"Other";
  events[1].userData = true;
  events[1].values = {{0x06, {2, 0}}};
  events[1].repeat = 700;
  return writeEvtxLog(events, layout);
}

std::size_t chunksOf(const std::vector<std::uint8_t> &file) {
  return (file.size() - EvtxLogImage::fileHeaderSize) / EvtxChunk::size;
}

TEST(EvtxLogImageTest, RecordsComeInRecordNumberOrderWhateverTheChunkOrder) {
  std::vector<std::uint8_t> file = manyChunks();
  ASSERT_GE(chunksOf(file), 3u);
  // The newest chunk first, as in a log that has wrapped.
  const auto chunk = [&](std::size_t c) { return file.data() + 0x1000 + c * 0x10000; };
  const std::size_t last = chunksOf(file) - 1;
  std::swap_ranges(chunk(0), chunk(1), chunk(last));
  const auto image = loaded(file);
  ASSERT_EQ(image->recordCount(), 1400u);
  for (std::size_t i = 0; i < image->recordCount(); ++i)
    ASSERT_EQ(image->recordNumber(i), i + 1);
  EXPECT_EQ(recordOf(*image, 0).source, "Quill");
  EXPECT_EQ(recordOf(*image, 1399).source, "Other");
  EXPECT_EQ(recordOf(*image, 699).strings, (std::vector<std::string>{"ab", "1"}));
  EXPECT_EQ(recordOf(*image, 700).strings, std::vector<std::string>{"2"});
}

// A reader that jumps between more chunks than its cursor keeps decoded (records of one number
// in many chunks, read in number order) gets each record as a reader in file order does, and
// counts each lost record once.
TEST(EvtxLogImageTest, AReaderJumpingAmongMoreChunksThanItKeepsGetsTheSameRecordsAndLosses) {
  std::vector<EvtxGeneratedEvent> events(1);
  events[0].provider = u"Quill";
  events[0].values = {{0x01, {'a', 0, 'b', 0, 0, 0}}, {0x08, {1, 0, 0, 0}}};
  events[0].repeat = 40000;
  EvtxLayout layout;
  layout.badRecords = {5, 20000, 39999};
  const std::vector<std::uint8_t> file = writeEvtxLog(events, layout);
  const std::size_t chunks = chunksOf(file);
  ASSERT_GT(chunks, EvtxLogImage::maxDecodedChunks + 1);
  EvtxLogImage image;
  ASSERT_EQ(image.load(file), 0u);
  const Served inOrder = serve(image);
  ASSERT_EQ(inOrder.lost, 3u);
  ASSERT_EQ(inOrder.count() + inOrder.lost, 40000u);

  // A step of about a chunk's records, prime to the count: each fetch lands in the next chunk,
  // every record once.
  const std::size_t n = image.recordCount();
  std::size_t step = n / chunks + 1;
  while (std::gcd(step, n) != 1)
    ++step;
  EvtxLogImage::Cursor cursor = image.memoryCursor();
  std::span<const std::uint8_t> record;
  std::size_t served = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t i = j * step % n;
    const auto got = image.fetch(i, true, cursor, record);
    ASSERT_NE(got, EvtxLogImage::Cursor::Fetch::Changed) << i;
    if (got == EvtxLogImage::Cursor::Fetch::Lost)
      continue;
    const auto at =
        std::lower_bound(inOrder.numbers.begin(), inOrder.numbers.end(), image.recordNumber(i));
    ASSERT_NE(at, inOrder.numbers.end());
    const auto &expected = inOrder.records[static_cast<std::size_t>(at - inOrder.numbers.begin())];
    ASSERT_TRUE(std::equal(record.begin(), record.end(), expected.begin(), expected.end())) << i;
    ++served;
  }
  EXPECT_EQ(served, inOrder.count());
  EXPECT_EQ(image.skippedRecords() + cursor.lostRecords(), inOrder.lost);
}

// The record identifiers chunk c's header names, first and last.
std::pair<std::uint64_t, std::uint64_t> chunkIds(const std::vector<std::uint8_t> &file,
                                                 std::size_t c) {
  const std::uint8_t *h = file.data() + 0x1000 + c * 0x10000;
  return {le::u64(h + 0x18), le::u64(h + 0x20)};
}

// Every record listed is whole and carries its number; the numbers rise.
void expectWholeRecords(const Served &s, const char *what) {
  for (std::size_t i = 0; i < s.count(); ++i) {
    const Classic c = recordOf(s, i);
    ASSERT_EQ(c.number, static_cast<std::uint32_t>(s.numbers[i])) << what;
    ASSERT_FALSE(c.source.empty()) << what;
    if (i > 0) {
      ASSERT_LT(s.numbers[i - 1], s.numbers[i]) << what;
    }
  }
}

TEST(EvtxLogImageTest, DamageCostsOnlyTheRecordsItCoversAndTheyAreCounted) {
  const std::vector<std::uint8_t> clean = manyChunks();
  ASSERT_GE(chunksOf(clean), 3u);
  const auto [chunk1First, chunk1Last] = chunkIds(clean, 1);
  const std::size_t inChunk1 = static_cast<std::size_t>(chunk1Last - chunk1First + 1);
  struct Case {
    const char *what;
    EvtxLayout layout;
    std::size_t skippedChunks, skippedRecords;
  };
  auto layout = [](auto change) {
    EvtxLayout l;
    change(l);
    return l;
  };
  const Case cases[] = {
      {"zero checksums", layout([](EvtxLayout &l) { l.noChecksums = true; }), 0, 0},
      {"dirty header counting one chunk", layout([](EvtxLayout &l) {
         l.dirty = true;
         l.spareChunks = 2;
       }),
       0, 0},
      {"header byte changed under its checksum", layout([](EvtxLayout &l) {
         l.badHeaderChecksums = {0, 2};
       }),
       0, 0},
      {"undecodable records", layout([](EvtxLayout &l) {
         l.badRecords = {1, 5, 1400};
       }),
       0, 3},
      {"one record no longer whole", layout([](EvtxLayout &l) { l.badRecordSizes = {5}; }), 0, 1},
      {"three records in a row no longer whole", layout([](EvtxLayout &l) {
         l.badRecordSizes = {5, 6, 7};
       }),
       0, 3},
      {"the first and the last record of a chunk no longer whole", layout([&](EvtxLayout &l) {
         l.badRecordSizes = {chunk1First, chunk1Last};
       }),
       0, 2},
      {"chunk with a bad signature", layout([](EvtxLayout &l) { l.badChunks = {1}; }), 1, inChunk1},
  };
  for (const Case &c : cases) {
    EvtxLogImage image;
    ASSERT_EQ(image.load(manyChunks(c.layout)), 0u) << c.what;
    const Served s = serve(image);
    EXPECT_EQ(s.count() + s.lost, 1400u) << c.what;
    EXPECT_EQ(image.skippedChunks(), c.skippedChunks) << c.what;
    EXPECT_EQ(s.lost, c.skippedRecords) << c.what;
    expectWholeRecords(s, c.what);
  }
}

TEST(EvtxLogImageTest, ImpossibleFreeSpaceOffsetsAndSpoiledHeadersStillGiveTheRecords) {
  const std::vector<std::uint8_t> clean = manyChunks();
  struct Case {
    const char *what;
    std::size_t at;
    std::uint8_t value;
    std::size_t skippedChunks, skippedRecords;
  };
  const auto [first1, last1] = chunkIds(clean, 1);
  const Case cases[] = {
      {"free space past the chunk", 0x1000 + 0x32, 0x7F, 0, 0},
      {"free space inside the header", 0x1000 + 0x31, 0x00, 0, 0},
      {"header size field wrong", 0x1000 + 0x28, 0x81, 0, 0},
      // The identifiers the neighbours hold tell how many records the chunk had.
      {"signature and identifiers spoiled", 0x1000 + 0x10000 + 0x1F, 0x7F, 1,
       static_cast<std::size_t>(last1 - first1 + 1)},
  };
  for (const Case &c : cases) {
    std::vector<std::uint8_t> file = clean;
    file[c.at] = c.value;
    if (c.skippedChunks > 0)
      file[0x1000 + 0x10000] = 'X';
    EvtxLogImage image;
    ASSERT_EQ(image.load(file), 0u) << c.what;
    const Served s = serve(image);
    EXPECT_EQ(image.skippedChunks(), c.skippedChunks) << c.what;
    EXPECT_EQ(s.lost, c.skippedRecords) << c.what;
    EXPECT_EQ(s.count() + s.lost, 1400u) << c.what;
    expectWholeRecords(s, c.what);
  }
}

TEST(EvtxLogImageTest, ATemplateOfNoBytesIsDamageNotABlankEvent) {
  std::vector<std::uint8_t> file = manyChunks();
  // The first record defines its template in place: fragment header (4), instance token (10),
  // then the definition, whose data size is at 20.
  const std::size_t record = 0x1000 + 0x200;
  ASSERT_EQ(file[record + 24], 0x0F);
  ASSERT_EQ(file[record + 28], 0x0C);
  const std::uint32_t definition = le::u32(file.data() + record + 34);
  ASSERT_EQ(definition, 0x200u + 38u);
  std::memset(file.data() + 0x1000 + definition + 20, 0, 4);
  const auto [first0, last0] = chunkIds(file, 0);
  EvtxLogImage image;
  ASSERT_EQ(image.load(file), 0u);
  // Every record of the first chunk uses that template; they are found lost when read.
  EXPECT_EQ(image.skippedRecords(), 0u);
  const Served s = serve(image);
  EXPECT_EQ(s.lost, last0 - first0 + 1);
  EXPECT_EQ(s.count() + s.lost, 1400u);
  expectWholeRecords(s, "template of no bytes");
}

TEST(EvtxLogImageTest, RecordsCutOffByTheEndOfTheFileAreLeftOutAndCounted) {
  std::vector<std::uint8_t> file = manyChunks();
  const auto [first1, last1] = chunkIds(file, 1);
  file.resize(0x1000 + 0x10000 + 0x8000);
  EvtxLogImage image;
  ASSERT_EQ(image.load(file), 0u);
  // The cut chunk gives the records it holds whole; the rest of it is counted as lost.
  const Served s = serve(image);
  ASSERT_GT(s.count(), 0u);
  EXPECT_GT(s.numbers.back(), first1);
  EXPECT_EQ(s.count() + s.lost, last1);
  EXPECT_GT(image.skippedRecords(), 0u);
  expectWholeRecords(s, "cut file");
}

TEST(EvtxLogImageTest, IdentifiersAbove32BitsKeepTheirOrder) {
  EvtxLayout layout;
  layout.firstRecordId = 0xFFFFFFFEull;
  std::vector<EvtxGeneratedEvent> events(1);
  events[0].provider = u"Quill";
  events[0].repeat = 4;
  EvtxLogImage image;
  ASSERT_EQ(image.load(writeEvtxLog(events, layout)), 0u);
  const Served s = serve(image);
  ASSERT_EQ(s.count(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.numbers[i], 0xFFFFFFFEull + i);
    // The classic record carries the low 32 bits.
    EXPECT_EQ(recordOf(s, i).number, static_cast<std::uint32_t>(0xFFFFFFFEull + i));
  }
}

TEST(EvtxLogImageTest, NestedTemplatesAreDecodedWithinBoundedWork) {
  struct Case {
    const char *what;
    EvtxLayout::NestedTemplate shape;
    std::size_t records;
  };
  const Case cases[] = {
      // A nested template used as real logs use it.
      {"a few nested instances", {3, 10, 5}, 5},
      // Each record stays under the record's bounds, but all of them ask for more work than
      // one chunk may take: those past it are damage.
      {"records that together exceed the chunk's work", {45, 10000, 50}, 0},
  };
  for (const Case &c : cases) {
    EvtxLayout layout;
    layout.nestedTemplate = c.shape;
    EvtxLogImage image;
    ASSERT_EQ(image.load(writeEvtxLog({}, layout)), 0u) << c.what;
    const Served s = serve(image);
    EXPECT_EQ(s.count() + s.lost, c.shape.records) << c.what;
    if (c.records > 0) {
      ASSERT_EQ(s.count(), c.records) << c.what;
      const Classic first = recordOf(s, 0);
      EXPECT_EQ(first.strings, std::vector<std::string>(3, "abcdefghij")) << c.what;
    } else {
      EXPECT_GT(s.count(), 0u) << c.what;
      EXPECT_GT(s.lost, 0u) << c.what;
    }
  }
  // Literal text repeated past a record's bounds: every record is damage, the file unreadable.
  EvtxLayout hostile;
  hostile.nestedTemplate = {4000, 20000, 20};
  EvtxLogImage image;
  EXPECT_EQ(image.load(writeEvtxLog({}, hostile)), 1500u);
  EXPECT_EQ(image.skippedRecords(), 20u);
}

TEST(EvtxLogImageTest, BytesThatAreNoReadableEvtxFileAreRefused) {
  EvtxLogImage image;
  EXPECT_EQ(image.load({'E', 'l', 'f', 'F', 'i', 'l', 'e', 0}), 1500u); // no header block
  EXPECT_EQ(image.load(std::vector<std::uint8_t>(0x11000, 0)), 1500u);  // no signature
  EvtxLayout allBad;
  allBad.badChunks = {0};
  std::vector<EvtxGeneratedEvent> one(1);
  EXPECT_EQ(image.load(writeEvtxLog(one, allBad)), 1500u);
  // A file of nothing but free chunks is an empty log.
  EXPECT_EQ(image.load(writeEvtxLog({}, {})), 0u);
  EXPECT_EQ(image.recordCount(), 0u);
}

// Real files: the counts and fields here were checked against evtxexport -f xml (every field
// of every record the mapping uses, hex values compared unpadded as the system shows them where
// evtxexport pads them) and python-evtx when the tests were written. Both references fail on
// MSExchange_Management_wec.evtx, whose one event is a plain fragment forwarded by a collector.
struct RealRecord {
  std::uint32_t number;
  std::uint32_t eventId;
  std::uint16_t eventType;
  std::uint16_t category;
  const char *source;
  const char *computer;
  const char *firstString; // nullptr: no strings
};

struct RealCase {
  const char *file;
  std::size_t count;
  RealRecord first, last;
};

const RealCase realCases[] = {
    {"evtx/system.evtx",
     1881,
     {1, 0x80001779, 4, 0, "EventLog", "WIN-P4SIAA0SQCO", "10.00."},
     {1881, 0xC0001B6F, 1, 0, "Service Control Manager", "DESKTOP-2KGM189",
      "Interactive Services Detection"}},
    {"evtx/security.evtx",
     2261,
     {1, 4608, 8, 12288, "Microsoft-Windows-Security-Auditing", "37L4247F27-25", nullptr},
     {2261, 4672, 8, 12548, "Microsoft-Windows-Security-Auditing", "WIN-03DLIIOFRRA", "S-1-5-18"}},
    {"evtx/Application_no_crc32.evtx",
     17,
     {426, 1, 4, 0, "SecurityCenter", "DESKTOP-0HIJB49", nullptr},
     {442, 5617, 4, 0, "Microsoft-Windows-WMI", "DESKTOP-0HIJB49", nullptr}},
    {"evtx/Security_short_selected.evtx",
     7,
     {319457771, 5152, 16, 12809, "Microsoft-Windows-Security-Auditing", "temporal", "0"},
     {319457858, 4673, 16, 13056, "Microsoft-Windows-Security-Auditing", "temporal", "S-1-5-18"}},
    // evtxexport stops at the record with no data (number 3) and lists 335; the records after
    // it in its chunk are whole and listed here.
    {"evtx/sample-with-zero-data-size-event.evtx",
     449,
     {1, 0x8000177B, 4, 0, "EventLog", "DESKTOP-M7P1NB6", "DESKTOP-M7P1NB6"},
     {450, 0x8000177D, 4, 0, "EventLog", "W10-1507-LTSB", ""}},
    // Wiped stretches inside three chunks: evtxexport lists 267, stopping at each; the records
    // after them are found by their signature.
    {"evtx/sample_with_a_bad_chunk_magic.evtx",
     298,
     {45691, 325, 4, 0, "Microsoft-Windows-AppXDeployment", "DESKTOP-1N4R894",
      "Microsoft.Windows.ContentDeliveryManager_cw5n1h2txyewy"},
     {47705, 325, 4, 0, "Microsoft-Windows-AppXDeployment", "DESKTOP-1N4R894",
      "Microsoft.Windows.Photos_8wekyb3d8bbwe"}},
    {"evtx/MSExchange_Management_wec.evtx",
     1,
     {3229, 0x40000001, 4, 1, "MSExchange CmdletLogs", "WEC.ave.local", "Set-Mailbox"},
     {3229, 0x40000001, 4, 1, "MSExchange CmdletLogs", "WEC.ave.local", "Set-Mailbox"}},
};

void expectRecord(const Classic &c, const RealRecord &r, const char *file) {
  EXPECT_EQ(c.number, r.number) << file;
  EXPECT_EQ(c.eventId, r.eventId) << file << " " << r.number;
  EXPECT_EQ(c.eventType, r.eventType) << file << " " << r.number;
  EXPECT_EQ(c.category, r.category) << file << " " << r.number;
  EXPECT_EQ(c.source, r.source) << file << " " << r.number;
  EXPECT_EQ(c.computer, r.computer) << file << " " << r.number;
  if (r.firstString == nullptr) {
    EXPECT_TRUE(c.strings.empty()) << file << " " << r.number;
  } else {
    ASSERT_FALSE(c.strings.empty()) << file << " " << r.number;
    EXPECT_EQ(c.strings.front(), r.firstString) << file << " " << r.number;
  }
}

TEST(EvtxLogImageRealTest, RealFilesGiveTheReferencesCountsAndFields) {
  bool any = false;
  for (const RealCase &c : realCases) {
    const auto file = test::realFixture(c.file);
    if (file.empty())
      continue;
    any = true;
    EvtxLogImage image;
    ASSERT_EQ(image.load(test::readFile(file)), 0u) << c.file;
    const Served s = serve(image);
    ASSERT_EQ(s.count(), c.count) << c.file;
    expectRecord(recordOf(s, 0), c.first, c.file);
    expectRecord(recordOf(s, c.count - 1), c.last, c.file);
    for (std::size_t i = 1; i < s.count(); ++i)
      ASSERT_LT(s.numbers[i - 1], s.numbers[i]) << c.file;
  }
  if (!any)
    GTEST_SKIP() << "no real .evtx fixtures";
}

// Real logs with one spot of damage: what evtxexport reads of them, and more, is read here, and
// what is lost is counted.
TEST(EvtxLogImageRealTest, DamagedRealLogsLoseOnlyWhatTheDamageCovers) {
  struct Case {
    const char *what;
    const char *file;
    std::size_t at;
    std::uint8_t flip;
    std::size_t records, skipped;
  };
  const Case cases[] = {
      // evtxexport reads all 2261; passing the chunk over lost 91.
      {"first chunk's header changed under its checksum", "evtx/security.evtx", 0x1000 + 0x40, 0x5A,
       2261, 0},
      // evtxexport stops at the record and lists 1779.
      {"first record of the second chunk no longer whole", "evtx/system.evtx",
       0x1000 + 0x10000 + 0x200 + 4, 0x40, 1880, 1},
  };
  bool any = false;
  for (const Case &c : cases) {
    const auto path = test::realFixture(c.file);
    if (path.empty())
      continue;
    any = true;
    std::vector<std::uint8_t> file = test::readFile(path);
    file[c.at] ^= c.flip;
    EvtxLogImage image;
    ASSERT_EQ(image.load(file), 0u) << c.what;
    const Served s = serve(image);
    EXPECT_EQ(s.count(), c.records) << c.what;
    EXPECT_EQ(s.lost, c.skipped) << c.what;
  }
  if (!any)
    GTEST_SKIP() << "no real .evtx fixtures";
}

} // namespace
} // namespace quillmark
