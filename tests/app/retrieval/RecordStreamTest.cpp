// The hand-over of records from the reading thread: order, batches, the bound on how far the
// read runs ahead, the end, closing, and which thread frees the batches.
#include "app/retrieval/RecordStream.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

using namespace quillmark;

// Every block the reading thread allocates is noted, and a block freed by another thread
// counted: this program replaces the global allocation functions for that.
namespace {

template <typename T> struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <typename U> MallocAllocator(const MallocAllocator<U> &) {}
  T *allocate(std::size_t n) {
    if (void *p = std::malloc(n * sizeof(T)))
      return static_cast<T *>(p);
    throw std::bad_alloc();
  }
  void deallocate(T *p, std::size_t) { std::free(p); }
  bool operator==(const MallocAllocator &) const { return true; }
};

thread_local bool tReadingThread = false;
std::mutex gBlocksLock;
std::unordered_set<void *, std::hash<void *>, std::equal_to<void *>, MallocAllocator<void *>>
    gReaderBlocks;
std::atomic<int> gFreedElsewhere{0};

} // namespace

void *operator new(std::size_t size) {
  void *p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr)
    throw std::bad_alloc();
  if (tReadingThread) {
    std::lock_guard<std::mutex> lock(gBlocksLock);
    gReaderBlocks.insert(p);
  }
  return p;
}

void operator delete(void *p) noexcept {
  if (p != nullptr) {
    std::lock_guard<std::mutex> lock(gBlocksLock);
    if (gReaderBlocks.erase(p) != 0 && !tReadingThread)
      ++gFreedElsewhere;
  }
  std::free(p);
}

void operator delete(void *p, std::size_t) noexcept {
  ::operator delete(p);
}

namespace {

TLogRecord numbered(std::uint32_t n) {
  TLogRecord r;
  r.EventID = n;
  return r;
}

// A record whose texts are too long to be kept inside the text objects.
TLogRecord described(std::uint32_t n) {
  TLogRecord r = numbered(n);
  r.Source = u"A source name of some length";
  r.Description = u"A description long enough to be kept in memory of its own, number " +
                  std::u16string(1, static_cast<char16_t>(u'0' + n % 10));
  r.Computer = u"A COMPUTER NAME OF SOME LENGTH";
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
    RecordStream stream([&] { ++wakes; }, 4, 100);
    for (std::uint32_t n = 0; n < 10; ++n)
      stream.push(numbered(n));
    std::vector<RecordStream::Batch> batches;
    QVERIFY(stream.take(batches));
    QCOMPARE(batches.size(), 2u); // two full batches; two records still pending
    QCOMPARE(wakes, 2);
    QVERIFY(!stream.finished());
    QVERIFY(!stream.take(batches));
    stream.finish();
    QCOMPARE(wakes, 3);
    QVERIFY(stream.finished());
    QVERIFY(stream.take(batches));
    QCOMPARE(numbers(batches), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  }

  // What a row keeps arrives; the account's domain and the data as characters do not.
  void recordsCarryTheFieldsARowKeeps() {
    TLogRecord full = described(7);
    full.EventType = etAuditFailure;
    full.DateTime = 43831.25;
    full.Category = u"Logon";
    full.Username = u"S-1-5-18";
    full.Domain = u"NT AUTHORITY";
    full.BinaryData = u"41,00,2C,FF";
    full.CharData = u"A,.,.,\u00FF";
    full.RecordNumber = 123456;
    full.Qualifiers = 0x8000;
    RecordStream stream([] {}, 4, 100);
    stream.push(full);
    stream.finish();
    std::vector<RecordStream::Batch> batches;
    QVERIFY(stream.take(batches));
    QCOMPARE(batches.size(), 1u);
    QCOMPARE(batches[0].size(), 1u);
    TLogRecord expected = full;
    expected.Domain.clear();
    expected.CharData.clear();
    QVERIFY(batches[0][0] == expected);
  }

  void theReadWaitsWhileTooFarAhead() {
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
    QTest::qWait(20);
    QCOMPARE(pushed.load(), 2);
    std::vector<RecordStream::Batch> batches;
    while (!stream.finished() || stream.take(batches))
      stream.take(batches);
    reader.join();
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
    stream.close();
    reader.join();
    QVERIFY(done.load());
    std::vector<RecordStream::Batch> batches;
    QVERIFY(!stream.take(batches));
  }

  // The window's thread lists and gives back batches while the read goes on, with or without
  // closing the stream part-way; the reading side frees every batch, also those given back
  // after the end.
  void theWindowNeverFreesWhatTheReadingThreadAllocated_data() {
    QTest::addColumn<bool>("closePartWay");
    QTest::newRow("whole read") << false;
    QTest::newRow("closed part-way") << true;
  }
  void theWindowNeverFreesWhatTheReadingThreadAllocated() {
    QFETCH(bool, closePartWay);
    gFreedElsewhere = 0;
    {
      std::lock_guard<std::mutex> lock(gBlocksLock);
      gReaderBlocks.clear();
    }
    std::atomic<bool> allGivenBack{false};
    RecordStream stream({}, 16, 2);
    std::thread reader([&] {
      tReadingThread = true;
      for (std::uint32_t n = 0; n < 2000; ++n)
        stream.push(described(n));
      stream.finish();
      while (!allGivenBack.load())
        std::this_thread::yield();
      stream.releaseBatches();
      tReadingThread = false;
    });
    std::vector<RecordStream::Batch> batches;
    std::size_t listed = 0;
    for (;;) {
      const bool done = stream.finished();
      batches.clear();
      if (!stream.take(batches)) {
        if (done)
          break;
        std::this_thread::yield();
        continue;
      }
      for (RecordStream::Batch &batch : batches) {
        listed += batch.size();
        stream.recycle(std::move(batch));
      }
      if (closePartWay && listed >= 500)
        stream.close();
    }
    allGivenBack = true;
    reader.join();
    QVERIFY(closePartWay ? listed < 2000 : listed == 2000);
    QCOMPARE(gFreedElsewhere.load(), 0);
    std::lock_guard<std::mutex> lock(gBlocksLock);
    QCOMPARE(gReaderBlocks.size(), std::size_t{0}); // all freed, none left to the window
  }
};

QTEST_GUILESS_MAIN(RecordStreamTest)
#include "RecordStreamTest.moc"
