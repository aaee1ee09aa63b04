// Records handed from the thread that reads the log to the window's thread in batches, so that
// the window lists them while the read goes on, with a bound on how far the read runs ahead.
//
// Every batch and every text in it is allocated and freed by the reading thread (or the worker
// that ran the read) and never by the window's thread: listed batches go back to be filled
// again, and those left at the end are released by releaseBatches() on the reading side. The
// memory allocator keeps one lock per thread's arena, and a thread that frees memory another
// thread allocated takes that thread's lock; the reading thread holds its lock for long
// stretches while it gathers or frees the memory of a large log, and the window would stall
// behind it.
#pragma once

#include "eventlog/LogRecord.h"

#include <condition_variable>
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

  // Reading thread: adds a copy of the fields a row keeps (all but Domain and CharData, which
  // no row needs). Waits while maxQueued batches are waiting to be taken, until
  // they are taken or the stream is closed; a closed stream drops the record.
  void push(const TLogRecord &record);
  // Reading thread: hands over the records pending and marks the end; frees the batches given
  // back so far.
  void finish();
  // Reading side, after finish() and once the window's thread has given back what it took:
  // frees the batches given back since.
  void releaseBatches();

  // Window thread: moves every batch handed over so far to the end of out; false when none was.
  bool take(std::vector<Batch> &out);
  // Window thread: gives back a batch whose records were listed, to be filled again or
  // released on the reading side.
  void recycle(Batch &&batch);
  // Whether the reading thread has finished; the batches it handed over may still be waiting.
  bool finished() const;
  // No more records are wanted: a waiting push returns at once and later ones drop theirs.
  void close();

private:
  void handOver(std::unique_lock<std::mutex> &lock);
  void startBatch();
  // Moves the given-back batches out, to be freed by the caller once the lock is released.
  std::vector<Batch> takeSpares();

  std::function<void()> wake_;
  std::size_t batchSize_;
  std::size_t maxQueued_;
  mutable std::mutex lock_;
  std::condition_variable room_;
  // Both lists have room reserved for every batch there can be, so that neither the reading
  // thread nor the window's thread changes their memory while the stream is in use.
  std::vector<Batch> queue_; // handed over, waiting to be taken
  std::vector<Batch> spare_; // given back
  Batch pending_;            // touched by the reading thread only
  std::size_t filled_ = 0;   // records of pending_ filled in this round
  bool finished_ = false;
  bool closed_ = false;
};

} // namespace quillmark
