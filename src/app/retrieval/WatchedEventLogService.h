// An event log service that passes every call on to another and keeps why the latest read of a
// log fell short: the event log component drops the reader's error codes, and the window must
// tell a failed read from an empty log.
#pragma once

#include "platform/EventLogService.h"

#include <atomic>

namespace quillmark {

class WatchedEventLogService : public EventLogService {
public:
  explicit WatchedEventLogService(EventLogService &inner) : inner_(inner) {}

  // The error of the latest open that failed, or of a read that failed and was not followed by
  // one that delivered records; 0 when the latest log opened and read to its end. The end of
  // the log (38) is no failure.
  std::uint32_t failure() const { return failure_.load(std::memory_order_acquire); }
  // Whether that failure was the open's.
  bool openFailed() const { return openFailed_.load(std::memory_order_acquire); }

  EventLogHandle open(const std::u16string &machine, const std::u16string &logName) override;
  EventLogHandle openBackup(const std::u16string &path) override;
  bool read(EventLogHandle log, std::uint32_t flags, std::uint32_t recordOffset, void *buffer,
            std::uint32_t bufferSize, std::uint32_t &bytesRead,
            std::uint32_t &bytesNeeded) override;
  bool close(EventLogHandle log) override { return inner_.close(log); }
  std::uint32_t lastError() const override { return inner_.lastError(); }
  std::uint64_t skippedRecords(EventLogHandle log) const override {
    return inner_.skippedRecords(log);
  }

private:
  EventLogHandle opened(EventLogHandle log);

  EventLogService &inner_;
  std::atomic<std::uint32_t> failure_{0};
  std::atomic<bool> openFailed_{false};
};

} // namespace quillmark
