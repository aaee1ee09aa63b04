// The window's worker thread: jobs run off the window's thread, errors come back, and the
// window's events are served while a job runs.
#include "app/retrieval/BackgroundWorker.h"

#include <QtTest>

#include <stdexcept>
#include <thread>

using namespace quillmark;

class BackgroundWorkerTest : public QObject {
  Q_OBJECT

private slots:
  void jobsRunOnTheWorkersThreadOneAfterAnother() {
    BackgroundWorker worker;
    std::thread::id first, second;
    worker.run([&] { first = std::this_thread::get_id(); });
    worker.run([&] { second = std::this_thread::get_id(); });
    QVERIFY(first != std::this_thread::get_id());
    QCOMPARE(first, second); // one long-lived thread
  }

  void errorsOfAJobAreRaisedToTheCaller() {
    BackgroundWorker worker;
    bool caught = false;
    try {
      worker.run([] { throw std::runtime_error("read failed"); });
    } catch (const std::runtime_error &e) {
      caught = QByteArray(e.what()) == "read failed";
    }
    QVERIFY(caught);
    int after = 0;
    worker.run([&] { after = 1; }); // the worker goes on
    QCOMPARE(after, 1);
  }

  void theWindowIsServedWhileAJobRuns() {
    BackgroundWorker worker;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(2);
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    worker.run([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
  }

  void startAndFinishApart() {
    BackgroundWorker worker;
    std::atomic<bool> release{false};
    std::atomic<bool> ended{false};
    worker.start([&] {
      while (!release)
        std::this_thread::yield();
      ended = true;
    });
    QVERIFY(!ended);
    release = true;
    worker.finish();
    QVERIFY(ended);
    worker.finish(); // nothing running: returns at once
  }

  // A job started while another runs waits for it, and the window is served meanwhile.
  void aJobStartedWhileAnotherRunsWaitsForIt() {
    BackgroundWorker worker;
    std::atomic<bool> firstEnded{false};
    bool firstEndedBeforeSecond = false;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    worker.start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      firstEnded = true;
    });
    worker.start([&] { firstEndedBeforeSecond = firstEnded.load(); });
    worker.finish();
    QVERIFY(firstEndedBeforeSecond);
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
  }
};

QTEST_GUILESS_MAIN(BackgroundWorkerTest)
#include "BackgroundWorkerTest.moc"
