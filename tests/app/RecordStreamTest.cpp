// The hand-over of records from the reading thread: order, batches, the bound on how far the
// read runs ahead, the end, and closing.
#include "app/RecordStream.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace quillmark;

namespace {

TLogRecord numbered(std::uint32_t n) {
  TLogRecord r;
  // Only EventID is set, and it serves as a sequence number for checking order.
  r.EventID = n;
  return r;
}

std::vector<std::uint32_t> numbers(const std::vector<RecordStream::Batch> &batches) {
  std::vector<std::uint32_t> out;
  for (const auto &batch : batches)
    for (const TLogRecord &r : batch)
      out.push_back(r.EventID);
  return out;
}

} // namespace

class RecordStreamTest : public QObject {
  Q_OBJECT

private slots:
  void recordsArriveInOrderInBatches() {
    int wakes = 0;
    // With a batch size of 4, pushing 10 records completes batches 0–3 and 4–7 and calls the wake
    // callback once per batch; records 8 and 9 stay pending until finish flushes them and wakes a
    // third time.
    RecordStream stream([&] { ++wakes; }, 4, 100);
    for (std::uint32_t n = 0; n < 10; ++n)
      stream.push(numbered(n));
    std::vector<RecordStream::Batch> batches;
    QVERIFY(stream.take(batches));
    QCOMPARE(batches.size(), 2u); // two full batches; two records still pending
    QCOMPARE(wakes, 2);
    QVERIFY(!stream.finished());
    // Nothing new has been completed since the last take, so this take returns false.
    QVERIFY(!stream.take(batches));
    stream.finish();
    QCOMPARE(wakes, 3);
    QVERIFY(stream.finished());
    QVERIFY(stream.take(batches));
    QCOMPARE(numbers(batches), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  }

  void theReadWaitsWhileTooFarAhead() {
    // Each push is a full batch, and at most 2 may wait untaken, so the third push blocks until
    // the test takes something.
    RecordStream stream({}, 1, 2);
    std::atomic<int> pushed{0};
    std::thread reader([&] {
      for (std::uint32_t n = 0; n < 5; ++n) {
        stream.push(numbered(n));
        ++pushed;
      }
      stream.finish();
    });
    QTRY_COMPARE(pushed.load(), 2); // the third batch has no room yet
    // Waiting a further 20 ms shows the reader is actually blocked and not just slow.
    QTest::qWait(20);
    QCOMPARE(pushed.load(), 2);
    std::vector<RecordStream::Batch> batches;
    // Taking keeps making room for the reader. The loop ends once finish has been seen and a take
    // finds nothing more; take appends to batches.
    while (!stream.finished() || stream.take(batches))
      stream.take(batches);
    reader.join();
    // Collects anything the reader pushed between the last take and finishing.
    stream.take(batches);
    QCOMPARE(numbers(batches), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  }

  void closingReleasesAWaitingReadAndDropsTheRest() {
    RecordStream stream({}, 1, 1);
    std::atomic<bool> done{false};
    std::thread reader([&] {
      for (std::uint32_t n = 0; n < 1000; ++n)
        stream.push(numbered(n));
      stream.finish();
      done = true;
    });
    QTRY_VERIFY(!done.load() || stream.finished());
    // Closing releases the push that is blocked and drops the rest, so the reader's loop reaches
    // its end and join returns.
    stream.close();
    reader.join();
    QVERIFY(done.load());
    std::vector<RecordStream::Batch> batches;
    // After close, none of the records that were never delivered can be taken.
    QVERIFY(!stream.take(batches));
  }
};

QTEST_GUILESS_MAIN(RecordStreamTest)
#include "RecordStreamTest.moc"
