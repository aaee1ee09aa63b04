// The window's worker thread: jobs run off the window's thread one after another in the order
// given, starting one never waits, and an error that escapes a job is kept, not fatal.
#include "app/retrieval/BackgroundWorker.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace quillmark;

class BackgroundWorkerTest : public QObject {
  Q_OBJECT

private slots:
  void jobsRunOnTheWorkersThreadOneAfterAnother() {
    BackgroundWorker worker;
    std::thread::id first, second;
    worker.start([&] { first = std::this_thread::get_id(); });
    worker.start([&] { second = std::this_thread::get_id(); });
    worker.join();
    QVERIFY(first != std::this_thread::get_id());
    QCOMPARE(first, second); // one long-lived thread
  }

  void errorsOfAJobAreKeptAndTheWorkerGoesOn() {
    BackgroundWorker worker;
    worker.start([] { throw std::runtime_error("read failed"); });
    worker.start([] { throw std::logic_error("second"); });
    int after = 0;
    worker.start([&] { after = 1; }); // the worker goes on
    worker.join();
    QCOMPARE(after, 1);
    bool caught = false;
    try {
      std::rethrow_exception(worker.takeFailure());
    } catch (const std::runtime_error &e) {
      caught = QByteArray(e.what()) == "read failed"; // the first one
    }
    QVERIFY(caught);
    QVERIFY(!worker.takeFailure());
  }

  // Starting a job while another runs returns at once; the jobs run in the order given.
  void startNeverWaitsAndJobsKeepTheirOrder() {
    BackgroundWorker worker;
    std::atomic<bool> release{false};
    std::vector<int> order;
    worker.start([&] {
      while (!release)
        std::this_thread::yield();
      order.push_back(1);
    });
    for (int i = 2; i <= 4; ++i)
      worker.start([&order, i] { order.push_back(i); });
    QVERIFY(order.empty()); // the first is still held
    release = true;
    worker.join();
    QCOMPARE(order, (std::vector<int>{1, 2, 3, 4}));
    worker.join(); // nothing running: returns at once
  }

  void theWorkerEndsAfterTheJobsQueued() {
    std::atomic<int> ran{0};
    {
      BackgroundWorker worker;
      for (int i = 0; i < 3; ++i)
        worker.start([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          ++ran;
        });
    }
    QCOMPARE(ran.load(), 3);
  }
};

QTEST_GUILESS_MAIN(BackgroundWorkerTest)
#include "BackgroundWorkerTest.moc"
