// The retrieval's read on the worker thread and its listing on the window's thread.
#include "app/retrieval/EventRetrieval.h"

#include "platform/ScopeExit.h"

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
  explicit EventSlicer(int sliceMs) : sliceMs_(sliceMs) { clock_.start(); }

  bool due() const { return clock_.elapsed() >= sliceMs_; }
  void processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    clock_.restart();
  }

private:
  int sliceMs_;
  QElapsedTimer clock_;
};

} // namespace

EventRetrieval::EventRetrieval(TDoZoR_EventLog &log, BackgroundWorker &worker,
                               std::u16string logName)
    : log_(log), worker_(worker), logName_(std::move(logName)), stream_(wakeThisThread()),
      keptRecords_(log.keepsRecords()) {
  log_.setKeepRecords(false);
  // Raised on the reading thread for every record read: hands it to the window's thread, and
  // stops the read when asked.
  log_.SetOnReadEventLog([this](TEventLog *, const TLogRecord &record, bool &Cancel) {
    if (cancelled_.load(std::memory_order_relaxed)) {
      Cancel = true;
      return;
    }
    recordsRead_.fetch_add(1, std::memory_order_relaxed);
    stream_.push(record);
  });
}

EventRetrieval::~EventRetrieval() {
  stop();
  log_.SetOnReadEventLog(nullptr);
  log_.setKeepRecords(keptRecords_);
}

void EventRetrieval::stop() noexcept {
  if (!started_ || ended_)
    return;
  cancel();
  stream_.close(); // a push waiting for room returns, later ones drop their record
  worker_.join();
  ended_ = true;
  stream_.releaseBatches();
}

void EventRetrieval::run(const std::function<void(const TLogRecord &)> &list,
                         const std::function<void()> &shown) {
  if (started_)
    return;
  started_ = true;
  worker_.start([this] {
    try {
      log_.SetExpandMessages(true);
      // Writing SourceName performs the complete refresh (RefreshData with every scan object),
      // so the log is read once; calling RefreshData after it would only read it again.
      log_.SetSourceName(logName_);
    } catch (...) {
      readFailure_ = std::current_exception();
    }
    stream_.finish();
  });

  {
    // When the listing fails the read must not go on pushing into the stream.
    ScopeExit stopOnFailure([this] { stop(); });
    EventSlicer slicer(kEventSliceMs);
    std::vector<RecordStream::Batch> batches;
    for (;;) {
      if (cancelled())
        stream_.close(); // the read stops at its next record; the rows listed so far stay
      const bool done = stream_.finished(); // read before taking, so no last batch is missed
      batches.clear();
      if (!stream_.take(batches)) {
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
          if ((++recordsListed_ & 63) == 0 && slicer.due())
            slicer.processEvents();
        }
        stream_.recycle(std::move(batch));
        if (shown)
          shown();
        if (slicer.due())
          slicer.processEvents();
      }
    }
    stopOnFailure.release();
  }
  worker_.finish();
  // The batches listed last go back to the worker to be freed there.
  worker_.run([this] { stream_.releaseBatches(); });
  ended_ = true;
  if (readFailure_)
    std::rethrow_exception(readFailure_);
}

} // namespace quillmark
