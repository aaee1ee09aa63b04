// The hand-over of records between the reading thread and the window's thread.
#include "app/RecordStream.h"

namespace quillmark {

RecordStream::RecordStream(std::function<void()> wake, std::size_t batchSize, std::size_t maxQueued)
    : FWake(std::move(wake)), FBatchSize(batchSize == 0 ? 1 : batchSize),
      FMaxQueued(maxQueued == 0 ? 1 : maxQueued) {
  FPending.reserve(FBatchSize);
}

namespace {

// The fields a listed row shows; Domain, BinaryData and CharData are not copied. Assigned over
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
}

} // namespace

void RecordStream::push(const TLogRecord &record) {
  if (FFilled == FPending.size())
    FPending.emplace_back();
  copyListedFields(record, FPending[FFilled]);
  if (++FFilled < FBatchSize)
    return;
  std::unique_lock<std::mutex> lock(FLock);
  FRoom.wait(lock, [this] { return FClosed || FQueue.size() < FMaxQueued; });
  if (FClosed) {
    FFilled = 0;
    return;
  }
  handOver(lock);
}

void RecordStream::finish() {
  FPending.resize(FFilled);
  std::vector<Batch> spare;
  std::unique_lock<std::mutex> lock(FLock);
  if (!FClosed && !FPending.empty())
    FQueue.push_back(std::move(FPending));
  FPending = Batch();
  FFilled = 0;
  FFinished = true;
  spare.swap(FSpare);
  lock.unlock();
  spare.clear(); // freed here, on the reading thread
  if (FWake)
    FWake();
}

void RecordStream::handOver(std::unique_lock<std::mutex> &lock) {
  FQueue.push_back(std::move(FPending));
  startBatch(lock);
  lock.unlock();
  if (FWake)
    FWake();
}

void RecordStream::startBatch(std::unique_lock<std::mutex> &) {
  FFilled = 0;
  if (!FSpare.empty()) {
    FPending = std::move(FSpare.back());
    FSpare.pop_back();
  } else {
    FPending = Batch();
    FPending.reserve(FBatchSize);
  }
}

bool RecordStream::take(std::vector<Batch> &out) {
  std::lock_guard<std::mutex> lock(FLock);
  if (FQueue.empty())
    return false;
  for (Batch &batch : FQueue)
    out.push_back(std::move(batch));
  FQueue.clear();
  FRoom.notify_all();
  return true;
}

void RecordStream::recycle(Batch &&batch) {
  std::lock_guard<std::mutex> lock(FLock);
  // After the end nobody fills batches again; the caller frees it.
  if (!FFinished && FSpare.size() <= FMaxQueued)
    FSpare.push_back(std::move(batch));
}

bool RecordStream::finished() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FFinished;
}

void RecordStream::close() {
  std::unique_lock<std::mutex> lock(FLock);
  FClosed = true;
  // Batches waiting to be listed go back to the reading thread's spares, to be freed there.
  for (Batch &batch : FQueue)
    if (!FFinished)
      FSpare.push_back(std::move(batch));
  FQueue.clear();
  FRoom.notify_all();
}

} // namespace quillmark
