// The hand-over of records between the reading thread and the window's thread.
#include "app/RecordStream.h"

namespace quillmark {

RecordStream::RecordStream(std::function<void()> wake, std::size_t batchSize, std::size_t maxQueued)
    : FWake(std::move(wake)), FBatchSize(batchSize == 0 ? 1 : batchSize),
      FMaxQueued(maxQueued == 0 ? 1 : maxQueued) {
  FPending.reserve(FBatchSize);
}

void RecordStream::push(const TLogRecord &record) {
  FPending.push_back(record);
  if (FPending.size() < FBatchSize)
    return;
  std::unique_lock<std::mutex> lock(FLock);
  FRoom.wait(lock, [this] { return FClosed || FQueue.size() < FMaxQueued; });
  if (FClosed) {
    FPending.clear();
    return;
  }
  handOver(lock);
}

void RecordStream::finish() {
  std::unique_lock<std::mutex> lock(FLock);
  if (!FClosed && !FPending.empty())
    FQueue.push_back(std::move(FPending));
  FPending = Batch();
  FFinished = true;
  lock.unlock();
  if (FWake)
    FWake();
}

void RecordStream::handOver(std::unique_lock<std::mutex> &lock) {
  FQueue.push_back(std::move(FPending));
  FPending = Batch();
  FPending.reserve(FBatchSize);
  lock.unlock();
  if (FWake)
    FWake();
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

bool RecordStream::finished() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FFinished;
}

void RecordStream::close() {
  std::lock_guard<std::mutex> lock(FLock);
  FClosed = true;
  FQueue.clear();
  FRoom.notify_all();
}

} // namespace quillmark
