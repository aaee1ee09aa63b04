// The retrieval's read on the worker thread and its listing on the window's thread.
#include "app/EventRetrieval.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

namespace quillmark {
namespace {

// The reading thread wakes the window's thread without posting an event: an event it allocated
// would be freed on the window's thread, which would then wait for the memory allocator while
// the reading thread frees or gathers large amounts of memory.
std::function<void()> wakeThisThread() {
  QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
  return [dispatcher] {
    if (dispatcher != nullptr)
      dispatcher->wakeUp();
  };
}

// Lets the event loop run when a slice of work has taken its time.
class EventSlicer {
public:
  explicit EventSlicer(int sliceMs) : FSliceMs(sliceMs) { FClock.start(); }

  bool due() const { return FClock.elapsed() >= FSliceMs; }
  void processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    FClock.restart();
  }

private:
  int FSliceMs;
  QElapsedTimer FClock;
};

} // namespace

EventRetrieval::EventRetrieval(TDoZoR_EventLog &log, BackgroundWorker &worker,
                               std::u16string logName)
    : FLog(log), FWorker(worker), FLogName(std::move(logName)), FStream(wakeThisThread()),
      FKeptRecords(log.keepsRecords()) {
  FLog.setKeepRecords(false);
  // Raised on the reading thread for every record read: hands it to the window's thread, and
  // stops the read when asked.
  FLog.SetOnReadEventLog([this](TEventLog *, const TLogRecord &record, bool &Cancel) {
    if (FCancelled.load(std::memory_order_relaxed)) {
      Cancel = true;
      return;
    }
    FRecordsRead.fetch_add(1, std::memory_order_relaxed);
    FStream.push(record);
  });
}

EventRetrieval::~EventRetrieval() {
  stop();
  FLog.SetOnReadEventLog(nullptr);
  FLog.setKeepRecords(FKeptRecords);
}

void EventRetrieval::stop() noexcept {
  if (!FStarted || FEnded)
    return;
  cancel();
  FStream.close(); // a push waiting for room returns, later ones drop their record
  FWorker.join();
  FEnded = true;
  FStream.releaseBatches();
}

void EventRetrieval::run(const std::function<void(const TLogRecord &)> &list,
                         const std::function<void()> &shown) {
  if (FStarted)
    return;
  FStarted = true;
  FWorker.start([this] {
    try {
      FLog.SetExpandMessages(true);
      // Writing SourceName performs the complete refresh (RefreshData with every scan object),
      // so the log is read once; calling RefreshData after it would only read it again.
      FLog.SetSourceName(FLogName);
    } catch (...) {
      FReadFailure = std::current_exception();
    }
    FStream.finish();
  });

  try {
    EventSlicer slicer(kEventSliceMs);
    std::vector<RecordStream::Batch> batches;
    for (;;) {
      if (cancelled())
        FStream.close(); // the read stops at its next record; the rows listed so far stay
      const bool done = FStream.finished(); // read before taking, so no last batch is missed
      batches.clear();
      if (!FStream.take(batches)) {
        if (done)
          break;
        // Asleep until the next batch or the end arrives; the window is served meanwhile.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        continue;
      }
      for (RecordStream::Batch &batch : batches) {
        for (const TLogRecord &record : batch) {
          if (cancelled())
            break;
          list(record);
          if ((++FRecordsListed & 63) == 0 && slicer.due())
            slicer.processEvents();
        }
        FStream.recycle(std::move(batch));
        if (shown)
          shown();
        if (slicer.due())
          slicer.processEvents();
      }
    }
  } catch (...) {
    // The listing failed: the read must not go on pushing into the stream.
    stop();
    throw;
  }
  FWorker.finish();
  // The batches listed last go back to the worker to be freed there.
  FWorker.run([this] { FStream.releaseBatches(); });
  FEnded = true;
  if (FReadFailure)
    std::rethrow_exception(FReadFailure);
}

} // namespace quillmark
