// The hand-over of records between the reading thread and the window's thread.
#include "app/RecordStream.h"

namespace quillmark {

RecordStream::RecordStream(std::function<void()> wake, std::size_t batchSize, std::size_t maxQueued)
    : FWake(std::move(wake)), FBatchSize(batchSize == 0 ? 1 : batchSize),
      FMaxQueued(maxQueued == 0 ? 1 : maxQueued) {
  // At most FMaxQueued batches wait plus the last one finish() adds; one more is being filled
  // and one being listed.
  FQueue.reserve(FMaxQueued + 1);
  FSpare.reserve(FMaxQueued + 3);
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
  if (FFilled == FPending.size()) {
    if (FPending.capacity() == 0)
      FPending.reserve(FBatchSize);
    FPending.emplace_back();
  }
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
  Batch unused;
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FClosed && !FPending.empty())
      FQueue.push_back(std::move(FPending));
    unused.swap(FPending);
    FFilled = 0;
    FFinished = true;
    spare = takeSpares();
  }
  // spare and unused are freed here, on the reading thread.
  if (FWake)
    FWake();
}

void RecordStream::releaseBatches() {
  std::vector<Batch> spare;
  std::lock_guard<std::mutex> lock(FLock);
  spare = takeSpares();
}

std::vector<RecordStream::Batch> RecordStream::takeSpares() {
  std::vector<Batch> spare;
  spare.reserve(FSpare.size());
  for (Batch &batch : FSpare)
    spare.push_back(std::move(batch));
  FSpare.clear(); // keeps its room
  return spare;
}

void RecordStream::handOver(std::unique_lock<std::mutex> &lock) {
  FQueue.push_back(std::move(FPending));
  startBatch();
  lock.unlock();
  if (FWake)
    FWake();
}

void RecordStream::startBatch() {
  FFilled = 0;
  if (!FSpare.empty()) {
    FPending = std::move(FSpare.back());
    FSpare.pop_back();
  } else {
    FPending = Batch();
  }
}

bool RecordStream::take(std::vector<Batch> &out) {
  std::lock_guard<std::mutex> lock(FLock);
  if (FQueue.empty())
    return false;
  for (Batch &batch : FQueue)
    out.push_back(std::move(batch));
  FQueue.clear(); // keeps its room
  FRoom.notify_all();
  return true;
}

void RecordStream::recycle(Batch &&batch) {
  std::lock_guard<std::mutex> lock(FLock);
  FSpare.push_back(std::move(batch));
}

bool RecordStream::finished() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FFinished;
}

void RecordStream::close() {
  std::lock_guard<std::mutex> lock(FLock);
  FClosed = true;
  // Batches waiting to be listed go back unlisted, to be freed on the reading side.
  for (Batch &batch : FQueue)
    FSpare.push_back(std::move(batch));
  FQueue.clear();
  FRoom.notify_all();
}

} // namespace quillmark
