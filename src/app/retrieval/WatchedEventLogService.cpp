// The pass-through event log service that keeps the reason of a failed read.
#include "app/retrieval/WatchedEventLogService.h"

namespace quillmark {

EventLogHandle WatchedEventLogService::opened(EventLogHandle log) {
  openFailed_.store(log == noEventLog, std::memory_order_release);
  failure_.store(log == noEventLog ? inner_.lastError() : kErrorSuccess, std::memory_order_release);
  return log;
}

EventLogHandle WatchedEventLogService::open(const std::u16string &machine,
                                            const std::u16string &logName) {
  return opened(inner_.open(machine, logName));
}

EventLogHandle WatchedEventLogService::openBackup(const std::u16string &path) {
  return opened(inner_.openBackup(path));
}

bool WatchedEventLogService::read(EventLogHandle log, std::uint32_t flags,
                                  std::uint32_t recordOffset, void *buffer,
                                  std::uint32_t bufferSize, std::uint32_t &bytesRead,
                                  std::uint32_t &bytesNeeded) {
  const bool ok = inner_.read(log, flags, recordOffset, buffer, bufferSize, bytesRead, bytesNeeded);
  if (ok) {
    if (bytesRead > 0)
      failure_.store(kErrorSuccess, std::memory_order_release);
  } else if (const std::uint32_t code = inner_.lastError(); code != kErrorHandleEof) {
    // A buffer too small is mended by the reader's next read, a damaged spot perhaps skipped:
    // either clears this again by delivering records.
    failure_.store(code, std::memory_order_release);
  }
  return ok;
}

} // namespace quillmark
