// The retrieval's read on the worker thread and its listing on the window's thread.
#include "app/retrieval/EventRetrieval.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace quillmark {

EventRetrieval::EventRetrieval(TDoZoR_EventLog &log, BackgroundWorker &worker,
                               std::u16string logName, QObject *parent)
    : QObject(parent), log_(log), worker_(worker), logName_(std::move(logName)),
      stream_(std::make_shared<RecordStream>([this] { wake(); })),
      keptRecords_(log.keepsRecords()) {
  log_.setKeepRecords(false);
  // A cancel also stops the loading of a large log the read opens.
  log_.setCancelFlag(&cancelled_);
  // Raised on the reading thread for every record read: hands it to the window's thread, and
  // stops the read when asked.
  log_.SetOnReadEventLog([this](TEventLog *, const TLogRecord &record, bool &Cancel) {
    if (cancelled_.load(std::memory_order_relaxed)) {
      Cancel = true;
      return;
    }
    recordsRead_.fetch_add(1, std::memory_order_relaxed);
    stream_->push(record);
  });
}

EventRetrieval::~EventRetrieval() {
  stop();
  log_.SetOnReadEventLog(nullptr);
  log_.setCancelFlag(nullptr);
  log_.setKeepRecords(keptRecords_);
}

void EventRetrieval::wake() {
  // One queued call at a time: the reading thread hands over a batch every few hundred records,
  // and a call already waiting lists them all.
  if (!wakePending_.exchange(true, std::memory_order_acq_rel))
    QMetaObject::invokeMethod(this, &EventRetrieval::listArrived, Qt::QueuedConnection);
}

void EventRetrieval::start(std::function<void(const TLogRecord &)> list,
                           std::function<void()> shown) {
  if (started_)
    return;
  started_ = true;
  list_ = std::move(list);
  shown_ = std::move(shown);
  worker_.start([this] {
    try {
      log_.SetExpandMessages(true);
      // Writing SourceName performs the complete refresh (RefreshData with every scan object),
      // so the log is read once; calling RefreshData after it would only read it again.
      log_.SetSourceName(logName_);
      outcome_ = log_.readOutcome();
      skipped_ = log_.skippedRecords();
    } catch (...) {
      readFailure_ = std::current_exception();
    }
    // Last: the window's thread reads what was set above once it sees the stream finished.
    stream_->finish();
  });
}

void EventRetrieval::recycleTaken() {
  for (; nextBatch_ < taken_.size(); ++nextBatch_)
    stream_->recycle(std::move(taken_[nextBatch_]));
  nextRecord_ = 0;
}

void EventRetrieval::listArrived() {
  wakePending_.store(false, std::memory_order_release);
  if (ended_)
    return;
  QElapsedTimer slice;
  slice.start();
  try {
    for (;;) {
      if (cancelled()) {
        stream_->close(); // the read stops at its next record; the rows listed so far stay
        recycleTaken();
      }
      if (nextBatch_ == taken_.size()) {
        const bool done = stream_->finished(); // read before taking, so no last batch is missed
        taken_.clear();
        nextBatch_ = 0;
        if (!stream_->take(taken_)) {
          if (done)
            end();
          return; // the next arrival or the end calls again
        }
      }
      RecordStream::Batch &batch = taken_[nextBatch_];
      while (nextRecord_ < batch.size() && !cancelled()) {
        list_(batch[nextRecord_++]);
        if ((++recordsListed_ & 63) == 0 && slice.elapsed() >= kEventSliceMs) {
          wake(); // the rest after the event loop has run
          return;
        }
      }
      if (cancelled())
        continue;
      stream_->recycle(std::move(batch));
      ++nextBatch_;
      nextRecord_ = 0;
      if (shown_)
        shown_();
      if (slice.elapsed() >= kEventSliceMs) {
        wake();
        return;
      }
    }
  } catch (...) {
    // The listing failed: the read is stopped, and the retrieval ends once it has.
    if (!failure_)
      failure_ = std::current_exception();
    cancel();
    stream_->close();
    recycleTaken();
    wake();
  }
}

void EventRetrieval::end() {
  ended_ = true;
  // The read's job finished the stream as its last step; it has returned, or is about to.
  worker_.join();
  if (!failure_)
    failure_ = readFailure_;
  // The batches listed last go back to the worker to be freed there.
  worker_.start([stream = stream_] { stream->releaseBatches(); });
  emit finished();
}

void EventRetrieval::stop() noexcept {
  if (!started_ || ended_)
    return;
  cancel();
  stream_->close(); // a push waiting for room returns, later ones drop their record
  worker_.join();
  ended_ = true;
  recycleTaken();
  worker_.start([stream = stream_] { stream->releaseBatches(); });
  worker_.join();
}

} // namespace quillmark
