// One retrieval of a log's records: the read on the worker thread and the stream that hands its
// records to the window's thread, which lists them. Whatever way the retrieval ends (completed,
// cancelled, or unwound by an error of the read or of the listing), the stream is closed and
// the read waited for before either goes away.
#pragma once

#include "app/retrieval/BackgroundWorker.h"
#include "app/retrieval/RecordStream.h"
#include "eventlog/EventLogComponent.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace quillmark {

class EventRetrieval {
public:
  // Reads logName through the component on the worker's thread. The component's per-record
  // handler belongs to this retrieval while it lives, and the component keeps no records
  // meanwhile: each one goes to the stream only, so a large log is not held twice.
  EventRetrieval(TDoZoR_EventLog &log, BackgroundWorker &worker, std::u16string logName);
  // Stops the read if it still runs and waits for it; never raises.
  ~EventRetrieval();
  EventRetrieval(const EventRetrieval &) = delete;
  EventRetrieval &operator=(const EventRetrieval &) = delete;

  // Runs the read and hands every record it delivers to list, on this thread, between passes of
  // the event loop, while the read goes on. Returns when the read has ended and its records are
  // listed, or soon after cancel(). An error raised by the read or by list is raised here, after
  // the read has stopped.
  // shown, when given, is called after each batch of records listed, between two of them, so
  // that the caller can let the view show the rows listed so far.
  void run(const std::function<void(const TLogRecord &)> &list,
           const std::function<void()> &shown = {});
  // Stops the retrieval: the read ends at its next record, records not yet listed are dropped.
  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // Records the read has delivered so far (any thread may ask).
  std::int64_t recordsRead() const { return recordsRead_.load(std::memory_order_relaxed); }
  // Records handed to list so far.
  std::int64_t recordsListed() const { return recordsListed_; }

  // The longest stretch of listing between two passes of the event loop, in milliseconds.
  static constexpr int kEventSliceMs = 10;

private:
  // Closes the stream and waits for the read without serving events; the batches go here.
  void stop() noexcept;

  TDoZoR_EventLog &log_;
  BackgroundWorker &worker_;
  std::u16string logName_;
  RecordStream stream_;
  bool keptRecords_; // the component's setting before this retrieval
  bool started_ = false;
  bool ended_ = false;
  std::exception_ptr readFailure_; // set on the worker's thread, read after it ended
  // Looked at by the reading thread for every record: kept apart from what this thread changes
  // for every record, so that the two threads do not take the same cache line from each other.
  alignas(64) std::atomic<bool> cancelled_{false};
  alignas(64) std::atomic<std::int64_t> recordsRead_{0};
  alignas(64) std::int64_t recordsListed_ = 0;
};

} // namespace quillmark
