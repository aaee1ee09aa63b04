// The hand-over of records between the reading thread and the window's thread.
#include "app/retrieval/RecordStream.h"

namespace quillmark {

RecordStream::RecordStream(std::function<void()> wake, std::size_t batchSize, std::size_t maxQueued)
    : wake_(std::move(wake)), batchSize_(batchSize == 0 ? 1 : batchSize),
      maxQueued_(maxQueued == 0 ? 1 : maxQueued) {
  // At most maxQueued_ batches wait plus the last one finish() adds; one more is being filled
  // and one being listed.
  queue_.reserve(maxQueued_ + 1);
  spare_.reserve(maxQueued_ + 3);
}

namespace {

// The fields a listed row keeps: those it shows, and the record number, qualifiers and data for
// its details; Domain and CharData (the data again, as characters) are not copied. Assigned over
// an earlier record of a spare batch, the texts reuse their memory.
void copyListedFields(const TLogRecord &from, TLogRecord &to) {
  to.EventType = from.EventType;
  to.DateTime = from.DateTime;
  to.Source = from.Source;
  to.Category = from.Category;
  to.EventID = from.EventID;
  to.Username = from.Username;
  to.Computer = from.Computer;
  to.Description = from.Description;
  to.BinaryData = from.BinaryData;
  to.RecordNumber = from.RecordNumber;
  to.Qualifiers = from.Qualifiers;
}

} // namespace

void RecordStream::push(const TLogRecord &record) {
  if (filled_ == pending_.size()) {
    if (pending_.capacity() == 0)
      pending_.reserve(batchSize_);
    pending_.emplace_back();
  }
  copyListedFields(record, pending_[filled_]);
  if (++filled_ < batchSize_)
    return;
  std::unique_lock<std::mutex> lock(lock_);
  room_.wait(lock, [this] { return closed_ || queue_.size() < maxQueued_; });
  if (closed_) {
    filled_ = 0;
    return;
  }
  handOver(lock);
}

void RecordStream::finish() {
  pending_.resize(filled_);
  std::vector<Batch> spare;
  Batch unused;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!closed_ && !pending_.empty())
      queue_.push_back(std::move(pending_));
    unused.swap(pending_);
    filled_ = 0;
    finished_ = true;
    spare = takeSpares();
  }
  // spare and unused are freed here, on the reading thread.
  if (wake_)
    wake_();
}

void RecordStream::releaseBatches() {
  std::vector<Batch> spare;
  std::lock_guard<std::mutex> lock(lock_);
  spare = takeSpares();
}

std::vector<RecordStream::Batch> RecordStream::takeSpares() {
  std::vector<Batch> spare;
  spare.reserve(spare_.size());
  for (Batch &batch : spare_)
    spare.push_back(std::move(batch));
  spare_.clear(); // keeps its room
  return spare;
}

void RecordStream::handOver(std::unique_lock<std::mutex> &lock) {
  queue_.push_back(std::move(pending_));
  startBatch();
  lock.unlock();
  if (wake_)
    wake_();
}

void RecordStream::startBatch() {
  filled_ = 0;
  if (!spare_.empty()) {
    pending_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    pending_ = Batch();
  }
}

bool RecordStream::take(std::vector<Batch> &out) {
  std::lock_guard<std::mutex> lock(lock_);
  if (queue_.empty())
    return false;
  for (Batch &batch : queue_)
    out.push_back(std::move(batch));
  queue_.clear(); // keeps its room
  room_.notify_all();
  return true;
}

void RecordStream::recycle(Batch &&batch) {
  std::lock_guard<std::mutex> lock(lock_);
  spare_.push_back(std::move(batch));
}

bool RecordStream::finished() const {
  std::lock_guard<std::mutex> lock(lock_);
  return finished_;
}

void RecordStream::close() {
  std::lock_guard<std::mutex> lock(lock_);
  closed_ = true;
  // Batches waiting to be listed go back unlisted, to be freed on the reading side.
  for (Batch &batch : queue_)
    spare_.push_back(std::move(batch));
  queue_.clear();
  room_.notify_all();
}

} // namespace quillmark
