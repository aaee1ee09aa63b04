// Records handed from the thread that reads the log to the window's thread in batches, so that
// the window lists them while the read goes on, with a bound on how far the read runs ahead.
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
                        std::size_t maxQueued = 128);

  // Reading thread: adds a copy of the record. Waits while maxQueued batches are waiting to be
  // taken, until they are taken or the stream is closed; a closed stream drops the record.
  void push(const TLogRecord &record);
  // Reading thread: hands over the records pending and marks the end.
  void finish();

  // Window thread: moves every batch handed over so far to the end of out; false when none was.
  bool take(std::vector<Batch> &out);
  // Whether the reading thread has finished; the batches it handed over may still be waiting.
  bool finished() const;
  // No more records are wanted: a waiting push returns at once and later ones drop theirs.
  void close();

private:
  void handOver(std::unique_lock<std::mutex> &lock);

  std::function<void()> FWake;
  std::size_t FBatchSize;
  std::size_t FMaxQueued;
  mutable std::mutex FLock;
  std::condition_variable FRoom;
  std::deque<Batch> FQueue;
  Batch FPending; // touched by the reading thread only
  bool FFinished = false;
  bool FClosed = false;
};

} // namespace quillmark
