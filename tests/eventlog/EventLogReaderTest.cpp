// The reader: refresh, the read loop with its error paths, and record decoding with bounds.
#include "eventlog/EventLogReader.h"

#include "ByteWriter.h"
#include "FakeEventLogService.h"
#include "TestSupport.h"
#include "platform/LittleEndian.h"
#include "platform/SavedLogEventLogService.h"
#include "platform/offline/evt/OfflineEventLogService.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace quillmark {
namespace {

using test::FakeEventLogService;
using Bytes = std::vector<std::uint8_t>;
using Step = FakeEventLogService::Step;

using le::put16;
using le::put32;

// Concatenates encoded records into one byte run, so that a single scripted read can deliver
// several records, or a damaged tail, as one batch.
Bytes join(const std::vector<Bytes> &records) {
  Bytes out;
  for (const Bytes &r : records)
    out.insert(out.end(), r.begin(), r.end());
  return out;
}

// Builds an event with the given source and insert strings and the computer name PC1; every other
// field keeps the default of GeneratedEvent, which the tests then set where a case needs it.
GeneratedEvent event(const std::u16string &source, std::vector<std::u16string> strings = {}) {
  GeneratedEvent e;
  e.source = source;
  e.computer = u"PC1";
  e.strings = std::move(strings);
  return e;
}

class EventLogReaderTest : public ::testing::Test {
protected:
  // Replaces whatever the fake served before and numbers the records from 1 in the order given, so
  // the first event is record 1 and, in the default newest-first read, comes out last.
  void serve(const std::vector<GeneratedEvent> &events) {
    fake.records.clear();
    for (std::size_t i = 0; i < events.size(); ++i)
      fake.records.push_back(encodeEventRecord(events[i], static_cast<std::uint32_t>(i + 1)));
  }
  // Sources of the stored records in index order; the checks on reading order and filtering
  // compare against this list.
  std::vector<std::u16string> sources() const {
    std::vector<std::u16string> out;
    for (std::uint32_t i = 0; i < reader.RecordCount(); ++i)
      out.push_back(reader.GetRecord(static_cast<std::int32_t>(i)).Source);
    return out;
  }
  // Buffer size the reader passed on each read call, in call order, as the fake recorded them.
  std::vector<std::uint32_t> readSizes() const {
    std::vector<std::uint32_t> out;
    for (const auto &call : fake.reads)
      out.push_back(call.bufferSize);
    return out;
  }

  // Declared in this order so that the fake exists before the platform takes its address, and the
  // platform exists before the reader is built from it; members are initialised in declaration
  // order.
  FakeEventLogService fake;
  Platform platform{&fake, nullptr};
  TEventLog reader{true, platform};
};

// One record with every field set, checked field by field after decoding.
TEST_F(EventLogReaderTest, DecodesEveryFieldOfARecord) {
  GeneratedEvent e = event(u"Alpha", {u"a", u"", u"b"});
  e.eventType = 2;
  e.eventId = 0x80000064; // severity bits above the number 100
  e.category = 3;
  e.timeGenerated = 86399;
  e.sid = sidFromText("S-1-5-21-1-2-3-500");
  e.data = {0x41, 0x00, 0x2C, 0xFF};
  serve({e});
  reader.SetSourceName(u"Applications");
  // The source name is passed to the open unchanged, even when it is not a usual log name.
  EXPECT_EQ(reader.RefreshData(true), 0u);
  ASSERT_EQ(reader.RecordCount(), 1u);
  const TLogRecord r = reader.GetRecord(0);
  EXPECT_EQ(r.EventType, etWarning);
  // 86399 seconds is one second short of a full day, so the date-time is day 25569 plus
  // 86399/86400; second 0 maps to exactly 25569.0.
  EXPECT_EQ(r.DateTime, 25569.0 + 86399.0 / 86400.0);
  EXPECT_EQ(r.Source, u"Alpha");
  EXPECT_EQ(r.Category, u"3");
  // The stored id 0x80000064 is split: its low 16 bits give EventID 100 and its high 16 bits give
  // Qualifiers 0x8000.
  EXPECT_EQ(r.EventID, 100u);
  EXPECT_EQ(r.Qualifiers, 0x8000u);
  EXPECT_EQ(r.RecordNumber, 1u);
  EXPECT_EQ(r.Username, u"S-1-5-21-1-2-3-500");
  EXPECT_EQ(r.Domain, u"");
  EXPECT_EQ(r.Computer, u"PC1");
  // Insert strings are joined with a carriage return; the empty middle string leaves two returns
  // in a row.
  EXPECT_EQ(r.Description, u"a\r\rb");
  EXPECT_EQ(r.BinaryData, u"41,00,2C,FF");
  // Bytes 41, 00, 2C, FF show as A, a dot, a dot and U+00FF: both the zero byte and the comma byte
  // come out as dots.
  EXPECT_EQ(r.CharData, u"A,.,.,\u00FF");
  EXPECT_EQ(fake.openedMachine, u"");
  EXPECT_EQ(fake.openedLog, u"Applications");
  EXPECT_EQ(fake.closes, 1);
}

// A record with no inserts, no data and no SID: its texts are empty, Category is the number 0 as
// text, and the default time gives the day count 25569.0.
TEST_F(EventLogReaderTest, EventWithoutStringsDataOrSidHasEmptyTexts) {
  serve({event(u"Bare")});
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  ASSERT_EQ(reader.RecordCount(), 1u);
  const TLogRecord r = reader.GetRecord(0);
  EXPECT_EQ(r.Category, u"0");
  EXPECT_EQ(r.Description, u"");
  EXPECT_EQ(r.BinaryData, u"");
  EXPECT_EQ(r.CharData, u"");
  EXPECT_EQ(r.Username, u"");
  EXPECT_EQ(r.DateTime, 25569.0);
}

// Only the stored values 1, 2, 8 and 16 give error, warning, audit success and audit failure; 0,
// 3, 4, 32 and 0xFFFF all fall back to information, so combined bits are not split.
TEST_F(EventLogReaderTest, StoredEventTypesMapToTheFiveKinds) {
  const std::pair<std::uint16_t, TEventType> cases[] = {
      {0, etInformation},   {1, etError},        {2, etWarning},
      {3, etInformation},   {4, etInformation},  {8, etAuditSuccess},
      {16, etAuditFailure}, {32, etInformation}, {0xFFFF, etInformation}};
  std::vector<GeneratedEvent> events;
  for (const auto &c : cases) {
    events.push_back(event(u"S"));
    events.back().eventType = c.first;
  }
  serve(events);
  reader.SetSourceName(u"Application");
  // Oldest first, so record index i matches case i.
  reader.SetReverseOrder(false);
  reader.RefreshData(true);
  ASSERT_EQ(reader.RecordCount(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(reader.GetRecord(static_cast<std::int32_t>(i)).EventType, cases[i].second)
        << cases[i].first;
}

// Trimming is applied to the joined text as a whole: "  \tpadded" and "text \r\n" join to "
// \tpadded\rtext \r\n", which trims to "padded\rtext", and "", "x", "" join to "\rx\r", which
// trims to "x".
TEST_F(EventLogReaderTest, DescriptionIsTheInsertTextTrimmed) {
  serve({event(u"S", {u"  \tpadded", u"text \r\n"}), event(u"S", {u"", u"x", u""})});
  reader.SetSourceName(u"Application");
  reader.SetReverseOrder(false);
  reader.RefreshData(true);
  EXPECT_EQ(reader.GetRecord(0).Description, u"padded\rtext");
  EXPECT_EQ(reader.GetRecord(1).Description, u"x");
}

// The filter is a comma-separated list of names with spaces around them ignored; a source is
// accepted only when it equals a listed name, ignoring case, also for non-ASCII letters. MyService
// does not accept Service or Service2, and an empty filter accepts every source.
TEST_F(EventLogReaderTest, SourceFilterAcceptsWholeNamesWithoutRegardToCase) {
  struct Case {
    const char16_t *filter;
    std::vector<std::u16string> accepted;
  } cases[] = {
      {u"Alpha,Beta", {u"alpha", u"BETA"}},
      {u"MyService", {u"MyService", u"myservice"}},
      {u"Alpha, Beta ", {u"alpha", u"BETA"}},
      {u"\u00C4pfel", {u"\u00E4PFEL"}},
      {u"",
       {u"alpha", u"BETA", u"Gamma", u"Service", u"MyService", u"Service2", u"myservice",
        u"\u00E4PFEL"}},
  };
  serve({event(u"alpha"), event(u"BETA"), event(u"Gamma"), event(u"Service"), event(u"MyService"),
         event(u"Service2"), event(u"myservice"), event(u"\u00E4PFEL")});
  int raised = 0;
  reader.SetOnReadEventLog([&](TEventLog *, const TLogRecord &, bool &) { ++raised; });
  reader.SetSourceName(u"Application");
  reader.SetReverseOrder(false);
  // The filter is set anew on each case because the reader keeps it between refreshes.
  for (const Case &c : cases) {
    raised = 0;
    reader.SetSourceFilter(c.filter);
    reader.RefreshData(true);
    EXPECT_EQ(sources(), c.accepted);
    EXPECT_EQ(raised, static_cast<int>(c.accepted.size())); // rejected records raise nothing
  }
}

// Five records whose SID fields are damaged in different ways; only the last, undamaged one may
// yield a user.
TEST_F(EventLogReaderTest, UserSidIsReadOnlyWhereTheRecordStatesOne) {
  const Bytes systemSid = sidFromText("S-1-5-18");
  GeneratedEvent withData = event(u"S");
  withData.data = systemSid; // SID-shaped bytes that are not the user
  // Offsets used here: 40 holds UserSidLength, 44 UserSidOffset and 52 DataOffset. Pointing the
  // SID offset at SID-shaped data while the length stays 0 must still give no user.
  Bytes noLength = encodeEventRecord(withData, 1);
  put32(noLength, 44, le::u32(noLength.data() + 52)); // UserSidOffset at the data, UserSidLength 0

  GeneratedEvent withSid = event(u"S");
  withSid.sid = sidFromText("S-1-5-21-7-8-9-1000");
  Bytes tooShort = encodeEventRecord(withSid, 2);
  // S-1-5-21-7-8-9-1000 has five sub-authorities, so it takes 8 + 5 × 4 = 28 bytes; a stated
  // length of 12 is too short.
  put32(tooShort, 40, 12); // the SID needs 28 bytes

  Bytes outside = encodeEventRecord(withSid, 3);
  // An offset far outside the record.
  put32(outside, 44, 0x7FFFFFF0);

  Bytes revision2 = encodeEventRecord(withSid, 4);
  // The first SID byte is its revision; a SID with revision 2 is not read.
  revision2[le::u32(revision2.data() + 44)] = 2;

  Bytes good = encodeEventRecord(withSid, 5);
  fake.records = {noLength, tooShort, outside, revision2, good};
  reader.SetSourceName(u"Application");
  reader.SetReverseOrder(false);
  reader.RefreshData(true);
  ASSERT_EQ(reader.RecordCount(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(reader.GetRecord(i).Username, u"") << i;
    EXPECT_EQ(reader.GetRecord(i).Domain, u"") << i;
  }
  EXPECT_EQ(reader.GetRecord(4).Username, u"S-1-5-21-7-8-9-1000");
}

// Each case damages one header field of a copy of the same record and checks that decoding yields
// only what lies inside the record.
TEST_F(EventLogReaderTest, DecodingStaysInsideTheRecord) {
  GeneratedEvent full = event(u"Src", {u"one", u"two"});
  full.data = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes base = encodeEventRecord(full, 1);
  const std::uint32_t length = static_cast<std::uint32_t>(base.size());
  struct Case {
    const char *what;
    std::function<void(Bytes &)> damage;
    std::function<void(const TLogRecord &)> check;
  } cases[] = {
      {"StringOffset beyond the record", [](Bytes &b) { put32(b, 36, 0xFFFFFF00); },
       [](const TLogRecord &r) { EXPECT_EQ(r.Description, u""); }},
      {"NumStrings far above the strings present", [](Bytes &b) { put16(b, 26, 0xFFFF); },
       [](const TLogRecord &r) { EXPECT_EQ(r.Description.substr(0, 8), u"one\rtwo\r"); }},
      {"DataOffset beyond the record", [](Bytes &b) { put32(b, 52, 0x80000000); },
       [](const TLogRecord &r) { EXPECT_EQ(r.BinaryData, u""); }},
      {"DataLength beyond the record", [](Bytes &b) { put32(b, 48, 0xFFFFFFFF); },
       [length](const TLogRecord &r) {
         // Every byte from DataOffset to the record's end, and no more.
         EXPECT_EQ(r.BinaryData.size(), 3 * (length - (length - 4 - 8)) - 1);
       }},
      {"UserSidLength huge", [](Bytes &b) { put32(b, 40, 0xFFFFFFFF); },
       [](const TLogRecord &r) { EXPECT_EQ(r.Username, u""); }},
  };
  for (const Case &c : cases) {
    // Every case starts from the undamaged record; the refresh replaces the previous case's
    // record.
    Bytes damaged = base;
    c.damage(damaged);
    fake.records = {damaged};
    reader.SetSourceName(u"Application");
    reader.RefreshData(true);
    ASSERT_EQ(reader.RecordCount(), 1u) << c.what;
    SCOPED_TRACE(c.what);
    c.check(reader.GetRecord(0));
  }
}

// A hand-built 64-byte record: length 64, the signature field set, the fixed part taking 56 bytes,
// and then four Q characters with no terminating NUL.
TEST_F(EventLogReaderTest, TextWithoutItsNulEndsAtTheRecordEnd) {
  Bytes record(64, 0);
  put32(record, 0, 64);
  put32(record, 4, 0x654C664C);
  for (std::size_t at = 56; at < 64; at += 2)
    put16(record, at, u'Q');
  // StringOffset at 64 means no inserts, and it is also the record's end.
  put32(record, 36, 64);
  fake.script.push_back(Step::deliver(record));
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  ASSERT_EQ(reader.RecordCount(), 1u);
  // The source text runs to the record end and yields QQQQ; nothing is left for the computer name,
  // so it comes out empty.
  EXPECT_EQ(reader.GetRecord(0).Source, u"QQQQ");
  EXPECT_EQ(reader.GetRecord(0).Computer, u"");
}

// A record length that cannot be walked drops that record and every one after it in the same
// batch, while the records before it stay.
TEST_F(EventLogReaderTest, BatchThatCannotBeWalkedIsDroppedFromThatPoint) {
  const Bytes a = encodeEventRecord(event(u"A"), 1), b = encodeEventRecord(event(u"B"), 2),
              c = encodeEventRecord(event(u"C"), 3);
  auto withLength = [](Bytes r, std::uint32_t length) {
    put32(r, 0, length);
    return r;
  };
  struct Case {
    const char *what;
    Bytes batch;
    std::vector<std::u16string> sources;
  } cases[] = {
      {"Length 0", join({a, withLength(b, 0), c}), {u"A"}},
      {"Length below the fixed part", join({a, withLength(b, 8), c}), {u"A"}},
      {"Length beyond the batch", join({a, b, withLength(c, 4096)}), {u"A", u"B"}},
      {"trailing bytes too few for a record", join({a, b, Bytes(20, 0x11)}), {u"A", u"B"}},
  };
  for (const Case &cs : cases) {
    fake.script.clear();
    fake.script.push_back(Step::deliver(cs.batch));
    // The read goes on with the next batch.
    fake.script.push_back(Step::deliver(encodeEventRecord(event(u"Next"), 9)));
    reader.SetSourceName(u"Application");
    reader.RefreshData(true);
    std::vector<std::u16string> expected = cs.sources;
    expected.push_back(u"Next");
    EXPECT_EQ(sources(), expected) << cs.what;
  }
}

// The fake claims far more bytes read than the buffer can hold; the reader decodes only what the
// buffer holds, so only A comes out.
TEST_F(EventLogReaderTest, ByteCountBeyondTheBufferIsNotTrusted) {
  const Bytes a = encodeEventRecord(event(u"A"), 1);
  fake.script.push_back(Step::deliver(a, 0xFFFFFFF0));
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  EXPECT_EQ(sources(), std::vector<std::u16string>{u"A"});
}

// Reverse order is the default: the flags are 9, sequential plus backwards, with record offset 0.
// Forward reading uses 5, sequential plus forwards.
TEST_F(EventLogReaderTest, ReadsNewestFirstByDefaultAndOldestFirstWhenAsked) {
  serve({event(u"old"), event(u"mid"), event(u"new")});
  reader.SetSourceName(u"Application");
  EXPECT_TRUE(reader.ReverseOrder());
  reader.RefreshData(true);
  EXPECT_EQ(sources(), (std::vector<std::u16string>{u"new", u"mid", u"old"}));
  EXPECT_EQ(fake.reads.front().flags, 9u);
  EXPECT_EQ(fake.reads.front().recordOffset, 0u);
  fake.reads.clear();
  reader.SetReverseOrder(false);
  reader.RefreshData(true);
  EXPECT_EQ(sources(), (std::vector<std::u16string>{u"old", u"mid", u"new"}));
  EXPECT_EQ(fake.reads.front().flags, 5u);
}

// A record of about 100000 bytes does not fit the 65536-byte starting buffer.
TEST_F(EventLogReaderTest, RecordLargerThanTheBufferGrowsItOnceForTheRestOfTheRun) {
  GeneratedEvent big = event(u"Big");
  big.data.assign(100000, 0x20);
  serve({event(u"A"), big, event(u"C")});
  const std::uint32_t bigSize = static_cast<std::uint32_t>(fake.records[1].size());
  reader.SetSourceName(u"Application");
  reader.SetReverseOrder(false);
  reader.RefreshData(true);
  EXPECT_EQ(sources(), (std::vector<std::u16string>{u"A", u"Big", u"C"}));
  // A fits; Big fails with 122; the same call again with the grown buffer; then C; then the
  // end, all with the grown buffer.
  EXPECT_EQ(readSizes(), (std::vector<std::uint32_t>{65536, 65536, bigSize, bigSize, bigSize}));
}

// After a 122 asking for 70000 bytes, the repeated call is made with 70000; its own failure code
// 1500 is ignored, and what it reports as read, record A, is decoded.
TEST_F(EventLogReaderTest, OutcomeOfTheRepeatedCallIsNotExamined) {
  const Bytes a = encodeEventRecord(event(u"A"), 1);
  fake.script = {
      Step::fail(122, 70000),
      // The repeated call fails too, but what it reports as read is decoded.
      Step::fail(1500, 0, a),
      Step::deliver(encodeEventRecord(event(u"B"), 2)),
  };
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  EXPECT_EQ(sources(), (std::vector<std::u16string>{u"A", u"B"}));
  // Four calls: the failing one at 65536, the repeated call, B, and the end of the log, the last
  // three at 70000.
  EXPECT_EQ(readSizes(), (std::vector<std::uint32_t>{65536, 70000, 70000, 70000}));
}

// Error 1500 is retried, but only up to MaxFailedReads calls; the run still returns 0 and closes
// its handle once.
TEST_F(EventLogReaderTest, CorruptLogFailuresAreRetriedButBounded) {
  for (int i = 0; i < 1000; ++i)
    fake.script.push_back(Step::fail(1500));
  reader.SetSourceName(u"Application");
  EXPECT_EQ(reader.RefreshData(true), 0u);
  EXPECT_EQ(fake.reads.size(), static_cast<std::size_t>(TEventLog::MaxFailedReads));
  EXPECT_EQ(fake.closes, 1);

  // Reads that deliver in between start the count again.
  fake.reads.clear();
  fake.script.clear();
  const Bytes a = encodeEventRecord(event(u"A"), 1);
  // Each round fails one read short of the bound and then delivers, so the count starts again and
  // all three copies of A are kept.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < TEventLog::MaxFailedReads - 1; ++i)
      fake.script.push_back(Step::fail(1500));
    fake.script.push_back(Step::deliver(a));
  }
  reader.RefreshData(true);
  EXPECT_EQ(reader.RecordCount(), 3u);
}

// A 122 whose needed size is no larger than the buffer, zero, or 1 GiB cannot be met, so the run
// ends after that single call with no records.
TEST_F(EventLogReaderTest, InsufficientBufferThatCannotBeMetEndsTheRun) {
  struct Case {
    const char *what;
    std::uint32_t needed;
  } cases[] = {{"no more than the buffer", 65536}, {"nothing", 0}, {"beyond any record", 1u << 30}};
  for (const Case &c : cases) {
    fake.reads.clear();
    fake.script = {Step::fail(122, c.needed)};
    serve({event(u"never")});
    reader.SetSourceName(u"Application");
    EXPECT_EQ(reader.RefreshData(true), 0u) << c.what;
    EXPECT_EQ(fake.reads.size(), 1u) << c.what;
    EXPECT_EQ(reader.RecordCount(), 0u) << c.what;
  }
}

// Each scripted failure asks for 4 bytes more than the last, so every request looks satisfiable;
// the run still stops, after exactly twice MaxFailedReads calls.
TEST_F(EventLogReaderTest, RepeatedInsufficientBufferIsBounded) {
  for (std::uint32_t i = 0; i < 1000; ++i)
    fake.script.push_back(Step::fail(122, 70000 + 4 * i));
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  EXPECT_EQ(fake.reads.size(), 2u * TEventLog::MaxFailedReads);
}

// With nothing served, one read finds the end; the result is 0 and the handle is closed once.
TEST_F(EventLogReaderTest, EmptyLogStoresNothingAndSucceeds) {
  reader.SetSourceName(u"Application");
  EXPECT_EQ(reader.RefreshData(true), 0u);
  EXPECT_EQ(reader.RecordCount(), 0u);
  EXPECT_EQ(fake.reads.size(), 1u);
  EXPECT_EQ(fake.closes, 1);
}

// The first run fills the list; the failed open on the second run empties it and returns the open
// error, 1722, unchanged.
TEST_F(EventLogReaderTest, OpenFailureReturnsItsReasonWithAnEmptyList) {
  serve({event(u"A")});
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  ASSERT_EQ(reader.RecordCount(), 1u);
  fake.openError = 1722;
  reader.SetMachine(u"FARAWAY");
  EXPECT_EQ(reader.RefreshData(true), 1722u);
  EXPECT_EQ(fake.openedMachine, u"FARAWAY");
  EXPECT_EQ(reader.RecordCount(), 0u);
  // A failed open has no handle, so the close count stays at the first run's one.
  EXPECT_EQ(fake.closes, 1); // only the first run's handle
}

// Why a read stopped is kept for the caller, whatever the read's own result says: the records
// delivered before a failure stay, and a failure that a later read mends is none.
TEST_F(EventLogReaderTest, OutcomeSaysWhyTheLatestReadStopped) {
  using End = ReadOutcome::End;
  const Bytes a = encodeEventRecord(event(u"A"), 1);
  const Bytes b = encodeEventRecord(event(u"B"), 2);
  struct Case {
    const char *name;
    std::uint32_t openError;
    std::string openReason;
    std::vector<Step> script;
    // Count of the handler call that sets Cancel, starting at 1.
    int cancelAt; // the record whose handler cancels; 0: none
    End end;
    std::uint32_t error;
    std::string reason;
    std::uint32_t records;
  };
  // The reason text takes the form "<error text> (error N)"; when the service gives its own
  // reason, that comes first and the error text follows in parentheses.
  const Case cases[] = {
      {"read to its end", 0, "", {Step::deliver(a), Step::deliver(b)}, 0, End::Completed, 0, "", 2},
      {"open fails", 2, "", {}, 0, End::OpenFailed, 2, "file not found (error 2)", 0},
      {"open fails with the service's reason",
       2,
       "no default file System32/config/AppEvent.Evt inside the system root /r",
       {},
       0,
       End::OpenFailed,
       2,
       "no default file System32/config/AppEvent.Evt inside the system root /r (file not found "
       "(error 2))",
       0},
      {"read fails midway",
       0,
       "",
       {Step::deliver(a), Step::fail(1503)},
       0,
       End::ReadFailed,
       1503,
       "log file changed during the read (error 1503)",
       1},
      {"damaged spot passed over",
       0,
       "",
       {Step::fail(1500), Step::deliver(a)},
       0,
       End::Completed,
       0,
       "",
       1},
      {"damaged spot just before the end",
       0,
       "",
       {Step::deliver(a), Step::fail(1500), Step::fail(38)},
       0,
       End::ReadFailed,
       1500,
       "not an event log or corrupt (error 1500)",
       1},
      {"cancelled", 0, "", {Step::deliver(join({a, b}))}, 1, End::Cancelled, 0, "", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The records are cleared so that only the scripted steps feed the read.
    fake.records.clear();
    fake.openError = c.openError;
    fake.openReason = c.openReason;
    fake.script.assign(c.script.begin(), c.script.end());
    int seen = 0;
    reader.SetOnReadEventLog(
        [&](TEventLog *, const TLogRecord &, bool &Cancel) { Cancel = ++seen == c.cancelAt; });
    reader.SetSourceName(u"Application");
    reader.RefreshData(true);
    const ReadOutcome &outcome = reader.readOutcome();
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(reader.RecordCount(), c.records);
  }
  // The next read starts afresh.
  fake.openError = 0;
  fake.script.clear();
  serve({event(u"C")});
  reader.SetOnReadEventLog(nullptr);
  reader.RefreshData(true);
  EXPECT_TRUE(reader.readOutcome().completed());
  EXPECT_TRUE(reader.readOutcome().reason.empty());
}

// A cancel flag reaches the service for the open alone: set, the open the service gives up ends
// the read cancelled; the same error without a flag of the reader's is a failed open.
TEST_F(EventLogReaderTest, ACancelFlagSetDuringTheOpenEndsTheReadCancelled) {
  serve({event(u"A")});
  // The flag is already set when the read starts, so the fake gives up the open.
  std::atomic<bool> cancel{true};
  reader.setCancelFlag(&cancel);
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  EXPECT_EQ(reader.readOutcome().end, ReadOutcome::End::Cancelled);
  EXPECT_EQ(reader.readOutcome().error, 0u);
  EXPECT_EQ(reader.RecordCount(), 0u);
  // The reader hands its flag to the service only for the open and takes it back afterwards.
  EXPECT_EQ(fake.cancelFlag, nullptr); // handed back after the open

  cancel = false;
  reader.RefreshData(true);
  EXPECT_TRUE(reader.readOutcome().completed());
  EXPECT_EQ(reader.RecordCount(), 1u);

  // With no flag of the reader's, the same cancelled error from the open counts as a failed open
  // and keeps its code.
  reader.setCancelFlag(nullptr);
  fake.openError = kErrorCancelled;
  reader.RefreshData(true);
  EXPECT_EQ(reader.readOutcome().end, ReadOutcome::End::OpenFailed);
  EXPECT_EQ(reader.readOutcome().error, kErrorCancelled);
}

// A platform without an event log service fails at the open, with its own reason text.
TEST_F(EventLogReaderTest, OutcomeWithoutAServiceIsAFailedOpen) {
  Platform none{nullptr, nullptr};
  TEventLog alone(true, none);
  alone.SetSourceName(u"Application");
  alone.RefreshData(true);
  EXPECT_EQ(alone.readOutcome().end, ReadOutcome::End::OpenFailed);
  EXPECT_EQ(alone.readOutcome().reason, "no event log service");
}

// Setting Cancel on the third record stops the run after storing that record; all five came in one
// read, and no further read is made.
TEST_F(EventLogReaderTest, HandlerCancelStopsTheRunAfterThatRecord) {
  serve({event(u"1"), event(u"2"), event(u"3"), event(u"4"), event(u"5")});
  int seen = 0;
  TEventLog *sender = nullptr;
  reader.SetOnReadEventLog([&](TEventLog *Sender, const TLogRecord &, bool &Cancel) {
    sender = Sender;
    Cancel = ++seen == 3;
  });
  reader.SetSourceName(u"Application");
  EXPECT_EQ(reader.RefreshData(true), 0u);
  EXPECT_EQ(reader.RecordCount(), 3u);
  EXPECT_EQ(sender, &reader);
  EXPECT_EQ(fake.reads.size(), 1u);
  EXPECT_EQ(fake.closes, 1);
}

// With keeping off, each decoded record goes only to the handler: the list stays empty throughout,
// and the record after a fully filled one must carry none of its fields.
TEST_F(EventLogReaderTest, ReadWithoutKeepingHandsEveryRecordToTheHandlerOnly) {
  // A full record amid bare ones: nothing of it may stay in the record read after it.
  GeneratedEvent full = event(u"1", {u"first", u"second"});
  full.eventType = 2;
  full.eventId = 0x80000064;
  full.category = 3;
  full.sid = sidFromText("S-1-5-21-1-2-3-500");
  full.data = {0x41, 0x00, 0x2C, 0xFF};
  GeneratedEvent empty = event(u"");
  empty.computer.clear();
  serve({event(u"2"), full, empty, event(u"3", {u"x"})});
  reader.SetSourceName(u"Application");
  // The earlier kept read has left four records, and the unkept read must still clear them.
  reader.RefreshData(true); // a kept read first: the next one empties its list all the same
  ASSERT_EQ(reader.RecordCount(), 4u);
  const TLogRecords kept = reader.recordList();
  // Newest first, the served order 2, full, empty, 3 reads as 3, empty, full, 2, so index 2 is the
  // full record.
  ASSERT_FALSE(kept[2].Username.empty());
  ASSERT_FALSE(kept[2].BinaryData.empty());
  std::vector<TLogRecord> seen;
  std::vector<std::uint32_t> countsSeen;
  reader.SetOnReadEventLog([&](TEventLog *Sender, const TLogRecord &ARecord, bool &Cancel) {
    seen.push_back(ARecord);
    countsSeen.push_back(Sender->RecordCount());
    Cancel = false;
  });
  reader.setKeepRecords(false);
  EXPECT_EQ(reader.RefreshData(true), 0u);
  EXPECT_EQ(seen, kept); // the same records as a kept read, in the same order
  EXPECT_EQ(countsSeen, (std::vector<std::uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(reader.RecordCount(), 0u);
  // GetRecord on the empty list gives a blank record rather than failing.
  EXPECT_EQ(reader.GetRecord(0), TLogRecord());

  // Cancel still stops the read after that record.
  seen.clear();
  reader.SetOnReadEventLog([&](TEventLog *, const TLogRecord &ARecord, bool &Cancel) {
    seen.push_back(ARecord);
    Cancel = seen.size() == 2;
  });
  reader.RefreshData(true);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(reader.RecordCount(), 0u);
}

// The handler runs after the record has been appended, so the count it sees is 1, 2, 3 and the
// record it gets equals the list's last entry.
TEST_F(EventLogReaderTest, HandlerSeesEachRecordAfterItWasAdded) {
  serve({event(u"1"), event(u"2"), event(u"3")});
  std::vector<std::uint32_t> countsSeen;
  std::vector<std::u16string> sourcesSeen;
  reader.SetOnReadEventLog([&](TEventLog *Sender, const TLogRecord &ARecord, bool &) {
    countsSeen.push_back(Sender->RecordCount());
    sourcesSeen.push_back(ARecord.Source);
    EXPECT_EQ(ARecord, Sender->recordList().back());
  });
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  EXPECT_EQ(countsSeen, (std::vector<std::uint32_t>{1, 2, 3}));
  ASSERT_EQ(reader.RecordCount(), 3u);
  for (std::int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(reader.GetRecord(i).Source, sourcesSeen[static_cast<std::size_t>(i)]);
}

// takeRecords moves the list out; it leaves the reader empty but still able to read.
TEST_F(EventLogReaderTest, TakeRecordsLeavesTheReaderEmpty) {
  serve({event(u"A"), event(u"B")});
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  const TLogRecords before = reader.recordList();
  const TLogRecords taken = reader.takeRecords();
  EXPECT_EQ(taken, before);
  EXPECT_EQ(reader.RecordCount(), 0u);
  EXPECT_TRUE(reader.recordList().empty());
  reader.RefreshData(true); // the reader reads on as before
  EXPECT_EQ(reader.RecordCount(), 2u);
}

// A throw from the handler on the second record leaves the reader's call: both records are already
// stored, since each is added before the handler runs, and the handle is still closed once.
TEST_F(EventLogReaderTest, HandlerExceptionReachesTheCallerAfterCleanUp) {
  serve({event(u"1"), event(u"2"), event(u"3")});
  int seen = 0;
  reader.SetOnReadEventLog([&](TEventLog *, const TLogRecord &ARecord, bool &) {
    if (++seen == 2)
      throw std::runtime_error("handler failed at " + std::to_string(ARecord.Source[0]));
  });
  reader.SetSourceName(u"Application");
  EXPECT_THROW(reader.RefreshData(true), std::runtime_error);
  EXPECT_EQ(reader.RecordCount(), 2u);
  EXPECT_EQ(fake.closes, 1);
}

// Each refresh clears the list first, so a second refresh gives 2 rather than 4, and a record
// added by hand is gone after the next refresh.
TEST_F(EventLogReaderTest, EveryReadReplacesTheRecords) {
  serve({event(u"A"), event(u"B")});
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  reader.RefreshData(true);
  EXPECT_EQ(reader.RecordCount(), 2u);
  reader.AddRecord(TLogRecord{});
  EXPECT_EQ(reader.RecordCount(), 3u);
  reader.RefreshData(true);
  EXPECT_EQ(reader.RecordCount(), 2u);
}

// With no source name set, nothing is opened; only RefreshData(false) fills the container list,
// here with the three containers the fake offers.
TEST_F(EventLogReaderTest, RefreshWithoutSourceNameOnlyDiscovers) {
  EXPECT_EQ(reader.ContainerCount(), 0u); // created with NoContainers
  EXPECT_EQ(reader.RefreshData(true), 0u);
  EXPECT_EQ(reader.ContainerCount(), 0u);
  EXPECT_EQ(reader.RefreshData(false), 0u);
  EXPECT_EQ(reader.ContainerCount(), 3u);
  EXPECT_EQ(fake.opens, 0);
}

// Any index outside the list, including negative ones and INT_MIN, gives a blank record; a blank
// record's type is error and its date-time is 0.
TEST_F(EventLogReaderTest, OutOfRangeIndexesGiveBlankEntries) {
  serve({event(u"A")});
  reader.SetSourceName(u"Application");
  reader.RefreshData(true);
  for (std::int32_t index : {-1, 1, INT_MAX, INT_MIN})
    EXPECT_EQ(reader.GetRecord(index), TLogRecord{}) << index;
  EXPECT_EQ(reader.GetCont(0), TLogContainer{});
  const TLogRecord blank = reader.GetRecord(-1);
  EXPECT_EQ(blank.EventType, etError);
  EXPECT_EQ(blank.DateTime, 0.0);
}

// With expansion on but no message modules for the source, Category stays the number as text and
// Description stays the trimmed joined inserts.
TEST_F(EventLogReaderTest, ExpansionWithoutMessageModulesKeepsNumberAndInsertText) {
  GeneratedEvent e = event(u"NoModules", {u" first", u"second "});
  e.category = 12;
  serve({e});
  reader.SetExpandMessages(true);
  reader.SetSourceName(u"Applications");
  reader.RefreshData(true);
  EXPECT_EQ(reader.GetRecord(0).Category, u"12");
  EXPECT_EQ(reader.GetRecord(0).Description, u"first\rsecond");
}

// Reads a saved Security log through the offline service and is skipped when that file is absent.
TEST(EventLogReaderRealTest, SecurityLogUsersComeOutAsSidTexts) {
  const auto file = test::realFixture("evt-parser-Security.evt");
  if (file.empty())
    GTEST_SKIP() << "real fixtures not present";
  OfflineEventLogService offline({});
  SavedLogEventLogService saved(offline, test::u16(file.string()));
  Platform platform{&saved, nullptr};
  TEventLog reader(true, platform);
  reader.SetSourceName(u"Security");
  ASSERT_EQ(reader.RefreshData(true), 0u);
  // Of the 49 records, 47 carry a SID, which shows as S-1- text with an empty domain; every record
  // is an audit success or an audit failure.
  ASSERT_EQ(reader.RecordCount(), 49u);
  int withSid = 0;
  for (std::uint32_t i = 0; i < reader.RecordCount(); ++i) {
    const TLogRecord r = reader.GetRecord(static_cast<std::int32_t>(i));
    EXPECT_EQ(r.Domain, u"");
    if (!r.Username.empty()) {
      ++withSid;
      EXPECT_EQ(r.Username.substr(0, 4), u"S-1-") << i;
    }
    EXPECT_TRUE(r.EventType == etAuditSuccess || r.EventType == etAuditFailure) << i;
  }
  EXPECT_EQ(withSid, 47);
}

} // namespace
} // namespace quillmark
