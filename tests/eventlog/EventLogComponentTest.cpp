// The event log component: live refresh on SourceName, forwarding, clearing and state.
#include "eventlog/EventLogComponent.h"

#include "FakeEventLogService.h"
#include "TestSupport.h"
#include "platform/TimeZoneRules.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// One hour east of UTC all year.
class PlusOneZone : public TimeZoneService {
public:
  // Resets the rules and sets a bias of -60 for whatever year is asked, returning true so a zone
  // always applies. That is one hour east, so local stamps come out one hour later.
  bool rulesForYear(std::uint16_t, TimeZoneRules &rules) override {
    rules = TimeZoneRules{};
    rules.bias = -60;
    return true;
  }
};

class ExposedEventLog : public TDoZoR_EventLog {
public:
  using TDoZoR_EventLog::TDoZoR_EventLog;
  // Gives the tests the component's inner reader, so they can check which options have been
  // forwarded to it.
  TEventLog &Reader() { return *FEL; }
};

class EventLogComponentTest : public ::testing::Test {
protected:
  // Four records stamped 0, 3600, 7200 and 10800 seconds and numbered 1 to 4, so the oldest has
  // stamp 0.
  void SetUp() override {
    for (std::uint32_t i = 0; i < 4; ++i) {
      GeneratedEvent e = test::sampleEvent(i);
      e.timeGenerated = 3600 * i;
      fake.records.push_back(encodeEventRecord(e, i + 1));
    }
  }
  test::FakeEventLogService fake;
  PlusOneZone zone;
  Platform platform{&fake, &zone};
  // Members are built in declaration order, so fake and zone exist before platform takes their
  // addresses, and platform exists before log is built on it.
  ExposedEventLog log{nullptr, platform};
};

TEST_F(EventLogComponentTest, ConstructionDiscoversLogsAndReadsNothing) {
  EXPECT_TRUE(log.LiveData());
  EXPECT_FALSE(log.DataAvailable());
  EXPECT_TRUE(log.ConvertTimeToLocal());
  // The component keeps its own local-time setting; the reader's setting stays false at this
  // point.
  EXPECT_FALSE(log.Reader().ConvertTimeToLocal());
  EXPECT_EQ(log.ContainerCount(), 3u);
  EXPECT_EQ(log.GetCont(0).Name, u"Application");
  EXPECT_EQ(log.RecordCount(), 0u);
  EXPECT_EQ(fake.opens, 0);
}

TEST_F(EventLogComponentTest, WritingSourceNameReadsAtOnceAndRefreshReadsAgain) {
  log.SetSourceName(u"Applications");
  EXPECT_EQ(fake.opens, 1);
  // The name reaches the service exactly as written.
  EXPECT_EQ(fake.openedLog, u"Applications");
  EXPECT_EQ(log.RecordCount(), 4u);
  EXPECT_TRUE(log.DataAvailable());
  log.RefreshData(AllScanObjects);
  EXPECT_EQ(fake.opens, 2);
  EXPECT_EQ(log.RecordCount(), 4u);
  // Newest first, as the reader reads through the component.
  EXPECT_EQ(fake.reads.front().flags, 9u);
  EXPECT_GT(log.GetRecord(0).DateTime, log.GetRecord(3).DateTime);
}

// The reader's account of its latest read reaches the component's caller: the records read
// before a failure stay beside it.
TEST_F(EventLogComponentTest, ReadOutcomeIsThatOfTheLatestRead) {
  fake.script = {test::FakeEventLogService::Step::deliver(fake.records[0]),
                 test::FakeEventLogService::Step::fail(1503)};
  log.SetSourceName(u"Application");
  EXPECT_EQ(log.RecordCount(), 1u);
  EXPECT_EQ(log.readOutcome().end, ReadOutcome::End::ReadFailed);
  EXPECT_EQ(log.readOutcome().error, 1503u);
  EXPECT_EQ(log.readOutcome().reason, "log file changed during the read (error 1503)");

  fake.openError = 1722;
  log.RefreshData(AllScanObjects);
  EXPECT_EQ(log.readOutcome().end, ReadOutcome::End::OpenFailed);
  EXPECT_EQ(log.readOutcome().error, 1722u);

  fake.openError = 0;
  // Cancelling on the first record ends the read as cancelled.
  log.SetOnReadEventLog([](TEventLog *, const TLogRecord &, bool &Cancel) { Cancel = true; });
  log.RefreshData(AllScanObjects);
  EXPECT_TRUE(log.readOutcome().cancelled());

  log.SetOnReadEventLog(nullptr);
  log.RefreshData(AllScanObjects);
  // With the handler removed, the read completes and all four records are there.
  EXPECT_TRUE(log.readOutcome().completed());
  EXPECT_EQ(log.RecordCount(), 4u);
}

TEST_F(EventLogComponentTest, RefreshWithoutSourceNameReadsNothing) {
  log.RefreshData(AllScanObjects);
  EXPECT_EQ(fake.opens, 0);
  EXPECT_EQ(log.RecordCount(), 0u);
  // DataAvailable is true even though nothing was opened.
  EXPECT_TRUE(log.DataAvailable());
  EXPECT_TRUE(log.LiveData());
}

TEST_F(EventLogComponentTest, EmptySourceNameRefreshesButKeepsTheRecords) {
  log.SetSourceName(u"Application");
  log.Clear();
  EXPECT_EQ(log.ContainerCount(), 0u);
  log.SetSourceName(u"Application");
  // An empty name opens nothing and keeps the four records, but it discovers the logs again.
  log.SetSourceName(u"");
  EXPECT_EQ(fake.opens, 2);
  EXPECT_EQ(log.RecordCount(), 4u);
  EXPECT_EQ(log.ContainerCount(), 3u); // rediscovered
}

TEST_F(EventLogComponentTest, ClearEmptiesBothListsUntilTheNextRefresh) {
  log.SetSourceName(u"Application");
  log.Clear();
  EXPECT_EQ(log.RecordCount(), 0u);
  EXPECT_EQ(log.ContainerCount(), 0u);
  log.RefreshData(AllScanObjects);
  EXPECT_EQ(log.RecordCount(), 4u);
  EXPECT_EQ(log.ContainerCount(), 3u);
}

TEST_F(EventLogComponentTest, OutOfRangeRecordsAreBlank) {
  log.SetSourceName(u"Application");
  // An index equal to the count, and -1, both give a default record.
  EXPECT_EQ(log.GetRecord(static_cast<std::int32_t>(log.RecordCount())), TLogRecord{});
  EXPECT_EQ(log.GetRecord(-1), TLogRecord{});
}

TEST_F(EventLogComponentTest, FailedOpenIsNotReported) {
  fake.openError = 5;
  // Open error 5 raises nothing; the component simply has no records.
  log.SetSourceName(u"Application");
  EXPECT_EQ(log.RecordCount(), 0u);
  EXPECT_TRUE(log.DataAvailable());
}

TEST_F(EventLogComponentTest, OptionsForwardToTheReaderAndWaitForTheNextRead) {
  log.SetExpandMessages(true);
  log.SetLookupSID(true);
  log.SetSourceFilter(u"SourceA");
  // Setting options reads nothing, yet the reader receives them at once.
  EXPECT_EQ(fake.opens, 0);
  EXPECT_TRUE(log.Reader().ExpandMessages());
  EXPECT_TRUE(log.Reader().LookupSID());
  EXPECT_EQ(log.Reader().SourceFilter(), u"SourceA");
  EXPECT_TRUE(log.ExpandMessages());
  EXPECT_TRUE(log.LookupSID());
  log.SetSourceName(u"Application");
  // The source filter leaves one of the four sample records.
  EXPECT_EQ(log.RecordCount(), 1u);
}

TEST_F(EventLogComponentTest, HandlerSenderIsTheReaderNotTheComponent) {
  std::vector<TEventLog *> senders;
  log.SetOnReadEventLog(
      [&](TEventLog *Sender, const TLogRecord &, bool &) { senders.push_back(Sender); });
  EXPECT_TRUE(static_cast<bool>(log.OnReadEventLog()));
  log.SetSourceName(u"Application");
  // The handler runs once per record, with the reader as sender each time.
  ASSERT_EQ(senders.size(), 4u);
  for (TEventLog *sender : senders)
    EXPECT_EQ(sender, &log.Reader());
}

TEST_F(EventLogComponentTest, LocalTimeSettingTakesEffectWithTheNextSourceName) {
  log.SetSourceName(u"Application");
  const DayCount local = log.GetRecord(3).DateTime; // the oldest: stamp 0
  // 25569 is the day count encodeDateTime gives Unix day 0; the added 1/24 is the zone's hour.
  EXPECT_EQ(local, 25569.0 + 1.0 / 24.0);
  log.SetConvertTimeToLocal(false);
  // A refresh keeps local conversion on; the false setting reaches the reader only with the next
  // SetSourceName.
  log.RefreshData(AllScanObjects);
  EXPECT_EQ(log.GetRecord(3).DateTime, local);
  log.SetSourceName(u"Application");
  EXPECT_EQ(log.GetRecord(3).DateTime, 25569.0);
}

TEST_F(EventLogComponentTest, SortOrdersOldestFirst) {
  log.SetSourceName(u"Application");
  log.Sort();
  // After Sort, each record is older than the one after it.
  for (std::int32_t i = 1; i < 4; ++i)
    EXPECT_LT(log.GetRecord(i - 1).DateTime, log.GetRecord(i).DateTime);
}

} // namespace
} // namespace quillmark
