// One retrieval: every record listed in the order read as the batches arrive, a cancel that
// keeps what was listed, errors of the listing or of the read that leave the read stopped and the
// worker free, and the read's outcome at the end.
#include "app/retrieval/EventRetrieval.h"
#include "AppTestSupport.h"
#include "EvtxGenerator.h"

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

// Starts the retrieval and serves this thread's events until it says it has ended.
void runToEnd(EventRetrieval &retrieval, std::function<void(const TLogRecord &)> list) {
  QSignalSpy ended(&retrieval, &EventRetrieval::finished);
  retrieval.start(std::move(list));
  QVERIFY(ended.wait(60000));
  QCOMPARE(ended.size(), 1);
  QVERIFY(retrieval.hasEnded());
}

// The error that stopped the retrieval, as the text of a std::runtime_error.
QByteArray failureText(const EventRetrieval &retrieval) {
  try {
    if (retrieval.failure())
      std::rethrow_exception(retrieval.failure());
  } catch (const std::runtime_error &e) {
    return e.what();
  } catch (...) {
    return "another kind of error";
  }
  return {};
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
    runToEnd(retrieval, [&](const TLogRecord &record) { ids.push_back(record.EventID); });
    QCOMPARE(ids.size(), 3000u);
    for (std::size_t i = 0; i < ids.size(); ++i)
      QCOMPARE(ids[i], static_cast<std::uint32_t>(2999 - i));
    QCOMPARE(retrieval.recordsRead(), 3000);
    QCOMPARE(retrieval.recordsListed(), 3000);
    QVERIFY(!retrieval.cancelled());
    QVERIFY(retrieval.outcome().completed());
    QVERIFY(!retrieval.failure());
  }

  // The window's thread is free between batches: a timer runs while the records are listed.
  void theEventLoopRunsWhileRecordsAreListed() {
    TestRoot root(numberedEvents(20000));
    TDoZoR_EventLog log(nullptr, root.platform());
    BackgroundWorker worker;
    EventRetrieval retrieval(log, worker, u"Application");
    int ticks = 0;
    std::int64_t listedAtFirstTick = -1;
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, [&] {
      if (++ticks == 1)
        listedAtFirstTick = retrieval.recordsListed();
    });
    ticker.start();
    runToEnd(retrieval, [](const TLogRecord &) {});
    QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
    QVERIFY(listedAtFirstTick < 20000);
    QCOMPARE(retrieval.recordsListed(), 20000);
  }

  void aFailedReadIsTheOutcome() {
    TestRoot root(numberedEvents(10));
    TDoZoR_EventLog log(nullptr, root.platform());
    BackgroundWorker worker;
    QVERIFY(QFile::remove(root.folder() + QStringLiteral("/System32/config/AppEvent.Evt")));
    EventRetrieval retrieval(log, worker, u"Application");
    runToEnd(retrieval, [](const TLogRecord &) {});
    QCOMPARE(retrieval.outcome().end, ReadOutcome::End::OpenFailed);
    QCOMPARE(retrieval.outcome().error, 2u);
    QVERIFY(!retrieval.failure());
  }

  void cancelKeepsWhatWasListed() {
    TestRoot root(numberedEvents(20000));
    TDoZoR_EventLog log(nullptr, root.platform());
    BackgroundWorker worker;
    EventRetrieval retrieval(log, worker, u"Application");
    int listed = 0;
    runToEnd(retrieval, [&](const TLogRecord &) {
      if (++listed == 100)
        retrieval.cancel();
    });
    QCOMPARE(listed, 100);
    QVERIFY(retrieval.cancelled());
    QVERIFY(retrieval.outcome().cancelled());
    QVERIFY(retrieval.recordsRead() < 20000);
  }

  // A cancel while a large .evtx log is being loaded, before any record is read, reaches the
  // loading: it stops before the next chunk, and the retrieval ends cancelled rather than failed.
  // The same log read without a cancel loads every chunk.
  void aCancelStopsTheLoadingOfAnEvtxLog() {
    std::vector<EvtxGeneratedEvent> events(1);
    events[0].provider = u"Quill";
    events[0].values = {{0x01, {'x', 0, 0, 0}}};
    events[0].repeat = 10000;
    const std::vector<std::uint8_t> bytes = writeEvtxLog(events, EvtxLayout{});
    const std::size_t chunks = (bytes.size() - 0x1000) / 0x10000;
    QVERIFY2(chunks > 3, qPrintable(QString::number(chunks)));
    TestRoot root{TestRoot::LogFile(bytes)};
    TDoZoR_EventLog log(nullptr, root.platform());
    BackgroundWorker worker;
    // Called on the reading thread before each chunk is loaded.
    std::size_t chunksStarted = 0;
    EventRetrieval *cancelling = nullptr;
    root.eventLog().setBeforeChunkHook([&] {
      if (++chunksStarted == 2 && cancelling != nullptr)
        cancelling->cancel();
    });
    {
      EventRetrieval retrieval(log, worker, u"Application");
      cancelling = &retrieval;
      int listed = 0;
      runToEnd(retrieval, [&](const TLogRecord &) { ++listed; });
      QCOMPARE(chunksStarted, std::size_t{2});
      QVERIFY(retrieval.cancelled());
      QCOMPARE(retrieval.outcome().end, ReadOutcome::End::Cancelled);
      QCOMPARE(retrieval.outcome().error, 0u);
      QVERIFY(!retrieval.failure());
      QCOMPARE(retrieval.recordsRead(), 0);
      QCOMPARE(listed, 0);
    }
    chunksStarted = 0;
    cancelling = nullptr;
    EventRetrieval retrieval(log, worker, u"Application");
    int listed = 0;
    runToEnd(retrieval, [&](const TLogRecord &) { ++listed; });
    QCOMPARE(chunksStarted, chunks);
    QVERIFY(retrieval.outcome().completed());
    QCOMPARE(listed, 10000);
  }

  // A retrieval that goes away while its read runs stops the read first, serving no events.
  void aRetrievalDestroyedWhileReadingStopsTheRead() {
    TestRoot root(numberedEvents(20000));
    TDoZoR_EventLog log(nullptr, root.platform());
    BackgroundWorker worker;
    {
      EventRetrieval retrieval(log, worker, u"Application");
      retrieval.start([](const TLogRecord &) {});
      QTRY_VERIFY(retrieval.recordsRead() > 0);
    }
    QVERIFY(!log.OnReadEventLog());
    QVERIFY(log.keepsRecords());
    bool ran = false;
    worker.start([&] { ran = true; });
    worker.join();
    QVERIFY(ran);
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
      runToEnd(retrieval, [&](const TLogRecord &) {
        if (++listed == failAt)
          throw std::runtime_error("listing failed");
      });
      QCOMPARE(failureText(retrieval), QByteArray("listing failed"));
    }
    QCOMPARE(listed, failAt);
    // The read has ended and the component lets go of the retrieval's handler: a later job
    // runs, and a later read of the component calls no handler.
    bool ran = false;
    worker.start([&] { ran = true; });
    worker.join();
    QVERIFY(ran);
    QVERIFY(!log.OnReadEventLog());
    worker.start([&] { log.SetSourceName(u"Application"); });
    worker.join();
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
    runToEnd(retrieval, [&](const TLogRecord &) { ++listed; });
    QCOMPARE(failureText(retrieval), QByteArray("read failed"));
    QCOMPARE(listed, 4);
  }
};

QTEST_MAIN(EventRetrievalTest)
#include "EventRetrievalTest.moc"
