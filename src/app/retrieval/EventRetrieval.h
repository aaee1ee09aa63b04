// One retrieval of a log's records: the read on the worker thread, and the listing of what it
// reads on the window's thread as the batches arrive, each arrival a queued call; finished()
// tells the window's thread that it is over. Whatever way the retrieval ends (completed,
// cancelled, or stopped by an error of the read or of the listing), the stream is closed and the
// read has ended before the retrieval reports its end or goes away.
#pragma once

#include "app/retrieval/BackgroundWorker.h"
#include "app/retrieval/RecordStream.h"
#include "eventlog/EventLogComponent.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillmark {

class EventRetrieval : public QObject {
  Q_OBJECT

public:
  // Reads logName through the component on the worker's thread. The component's per-record
  // handler belongs to this retrieval while it lives, and the component keeps no records
  // meanwhile: each one goes to the stream only, so a large log is not held twice.
  EventRetrieval(TDoZoR_EventLog &log, BackgroundWorker &worker, std::u16string logName,
                 QObject *parent = nullptr);
  // Stops the read if it still runs and waits for it, without serving events; never raises.
  ~EventRetrieval() override;
  EventRetrieval(const EventRetrieval &) = delete;
  EventRetrieval &operator=(const EventRetrieval &) = delete;

  // Starts the read and returns. Every record it delivers is handed to list on this thread, in
  // the order read, a batch at a time as the batches arrive, never for longer than
  // kEventSliceMs at a stretch before the event loop runs again. shown, when given, is called
  // after each batch listed so that the caller can let the view show the rows listed so far.
  // An error raised by list stops the read; it is kept for failure().
  void start(std::function<void(const TLogRecord &)> list, std::function<void()> shown = {});
  // Stops the retrieval: the read ends at its next record, records not yet listed are dropped.
  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // Whether finished() has been emitted.
  bool hasEnded() const { return ended_; }

  // Records the read has delivered so far (any thread may ask).
  std::int64_t recordsRead() const { return recordsRead_.load(std::memory_order_relaxed); }
  // Records handed to list so far.
  std::int64_t recordsListed() const { return recordsListed_; }

  // Once ended: why the read stopped, the damaged records it passed over, and the error that
  // stopped the retrieval (the listing's, else the read's), if any.
  const ReadOutcome &outcome() const { return outcome_; }
  std::uint64_t skippedRecords() const { return skipped_; }
  std::exception_ptr failure() const { return failure_; }

  // The longest stretch of listing between two passes of the event loop, in milliseconds.
  static constexpr int kEventSliceMs = 10;

signals:
  // The read has ended and every record it handed over is listed or dropped; emitted once.
  void finished();

private:
  // On this thread, for each arrival and to go on after a slice: lists what has arrived.
  void listArrived();
  // Asks for listArrived() to run on this thread once the event loop runs again; callable from
  // either thread.
  void wake();
  // Gives back every batch taken and not listed.
  void recycleTaken();
  void end();
  // Closes the stream and waits for the read without serving events.
  void stop() noexcept;

  TDoZoR_EventLog &log_;
  BackgroundWorker &worker_;
  std::u16string logName_;
  // Shared with the worker's jobs, so that the last of its batches is freed there.
  std::shared_ptr<RecordStream> stream_;
  std::function<void(const TLogRecord &)> list_;
  std::function<void()> shown_;
  bool keptRecords_; // the component's setting before this retrieval
  bool started_ = false;
  bool ended_ = false;
  // Batches taken from the stream; those before nextBatch_ are given back, nextRecord_ records
  // of the next one listed.
  std::vector<RecordStream::Batch> taken_;
  std::size_t nextBatch_ = 0;
  std::size_t nextRecord_ = 0;
  // Set on the worker's thread before the stream is finished, read here after.
  ReadOutcome outcome_;
  std::uint64_t skipped_ = 0;
  std::exception_ptr readFailure_;
  std::exception_ptr failure_;
  // Whether a listArrived() call is queued and not yet begun.
  std::atomic<bool> wakePending_{false};
  // Looked at by the reading thread for every record: kept apart from what this thread changes
  // for every record, so that the two threads do not take the same cache line from each other.
  alignas(64) std::atomic<bool> cancelled_{false};
  alignas(64) std::atomic<std::int64_t> recordsRead_{0};
  alignas(64) std::int64_t recordsListed_ = 0;
};

} // namespace quillmark
