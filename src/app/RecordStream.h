// Records handed from the thread that reads the log to the window's thread in batches, so that
// the window lists them while the read goes on, with a bound on how far the read runs ahead.
// Listed batches go back to the reading thread to be filled again: the records' memory is then
// allocated and freed by the reading thread alone, and the window's thread never waits for the
// memory allocator while the reading thread frees or gathers large amounts of memory.
#pragma once

#include "eventlog/LogRecord.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace quillmark {

class RecordStream {
public:
  using Batch = std::vector<TLogRecord>;

  // wake is called on the reading thread whenever a batch or the end was handed over.
  explicit RecordStream(std::function<void()> wake, std::size_t batchSize = 512,
                        std::size_t maxQueued = 8);

  // Reading thread: adds a copy of the record's listed fields (all but Domain, BinaryData and
  // CharData, which no row shows). Waits while maxQueued batches are waiting to be taken, until
  // they are taken or the stream is closed; a closed stream drops the record.
  void push(const TLogRecord &record);
  // Reading thread: hands over the records pending and marks the end.
  void finish();

  // Window thread: moves every batch handed over so far to the end of out; false when none was.
  bool take(std::vector<Batch> &out);
  // Window thread: gives back a batch whose records were listed, to be filled again.
  void recycle(Batch &&batch);
  // Whether the reading thread has finished; the batches it handed over may still be waiting.
  bool finished() const;
  // No more records are wanted: a waiting push returns at once and later ones drop theirs.
  void close();

private:
  void handOver(std::unique_lock<std::mutex> &lock);
  void startBatch(std::unique_lock<std::mutex> &lock);

  std::function<void()> FWake;
  std::size_t FBatchSize;
  std::size_t FMaxQueued;
  mutable std::mutex FLock;
  std::condition_variable FRoom;
  std::deque<Batch> FQueue;
  std::vector<Batch> FSpare; // listed batches, to be filled again
  Batch FPending;            // touched by the reading thread only
  std::size_t FFilled = 0;   // records of FPending filled in this round
  bool FFinished = false;
  bool FClosed = false;
};

} // namespace quillmark
