// One retrieval: every record listed in the order read, a cancel that keeps what was listed,
// and errors of the listing or of the read that leave the read stopped and the worker free.
#include "app/retrieval/EventRetrieval.h"
#include "AppTestSupport.h"

#include <QtTest>

#include <stdexcept>

using namespace quillmark;
using namespace quillmark::test;

namespace {

std::vector<GeneratedEvent> numberedEvents(std::uint32_t count) {
  std::vector<GeneratedEvent> events;
  for (std::uint32_t i = 0; i < count; ++i)
    events.push_back(storedEvent(kInformation, u"Bulk", utcSeconds(2020, 1, 1) + i, i));
  return events;
}

} // namespace

class EventRetrievalTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { pinRegionalSettings(); }

  void listsEveryRecordNewestFirst() {
    TestRoot root(numberedEvents(3000));
    TDoZoR_EventLog log(nullptr, root.platform());
    BackgroundWorker worker;
    std::vector<std::uint32_t> ids;
    EventRetrieval retrieval(log, worker, u"Application");
    retrieval.run([&](const TLogRecord &record) { ids.push_back(record.EventID); });
    QCOMPARE(ids.size(), 3000u);
    for (std::size_t i = 0; i < ids.size(); ++i)
      QCOMPARE(ids[i], static_cast<std::uint32_t>(2999 - i));
    QCOMPARE(retrieval.recordsRead(), 3000);
    QCOMPARE(retrieval.recordsListed(), 3000);
    QVERIFY(!retrieval.cancelled());
  }

  void cancelKeepsWhatWasListed() {
    TestRoot root(numberedEvents(20000));
    TDoZoR_EventLog log(nullptr, root.platform());
    BackgroundWorker worker;
    EventRetrieval retrieval(log, worker, u"Application");
    int listed = 0;
    retrieval.run([&](const TLogRecord &) {
      if (++listed == 100)
        retrieval.cancel();
    });
    QCOMPARE(listed, 100);
    QVERIFY(retrieval.cancelled());
    QVERIFY(retrieval.recordsRead() < 20000);
  }

  void aListingErrorStopsTheReadFirst_data() {
    QTest::addColumn<int>("failAt");
    QTest::newRow("while the read waits for room") << 11;
    QTest::newRow("near the end") << 19990;
  }

  void aListingErrorStopsTheReadFirst() {
    QFETCH(int, failAt);
    TestRoot root(numberedEvents(20000));
    TDoZoR_EventLog log(nullptr, root.platform());
    BackgroundWorker worker;
    int listed = 0;
    {
      EventRetrieval retrieval(log, worker, u"Application");
      QVERIFY_THROWS_EXCEPTION(std::runtime_error, retrieval.run([&](const TLogRecord &) {
        if (++listed == failAt)
          throw std::runtime_error("listing failed");
      }));
    }
    QCOMPARE(listed, failAt);
    // The read has ended and the component lets go of the retrieval's handler: a later job
    // runs, and a later read of the component calls no handler.
    bool ran = false;
    worker.run([&] { ran = true; });
    QVERIFY(ran);
    QVERIFY(!log.OnReadEventLog());
    worker.run([&] { log.SetSourceName(u"Application"); });
    QCOMPARE(log.RecordCount(), 20000u);
  }

  void aReadErrorIsRaisedAfterTheRecordsBeforeIt() {
    TestRoot root(numberedEvents(10));
    TDoZoR_EventLog log(nullptr, root.platform());
    BackgroundWorker worker;
    EventRetrieval retrieval(log, worker, u"Application");
    // The component's handler is the retrieval's; a handler that throws on the reading thread
    // stands for a read that fails.
    const TOnReadEventLog handler = log.OnReadEventLog();
    int read = 0;
    log.SetOnReadEventLog([&](TEventLog *reader, const TLogRecord &record, bool &cancel) {
      if (++read == 5)
        throw std::runtime_error("read failed");
      handler(reader, record, cancel);
    });
    int listed = 0;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             retrieval.run([&](const TLogRecord &) { ++listed; }));
    QCOMPARE(listed, 4);
  }
};

QTEST_MAIN(EventRetrievalTest)
#include "EventRetrievalTest.moc"
