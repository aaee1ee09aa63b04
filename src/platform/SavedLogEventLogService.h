// An event log service that answers every open with one saved log file.
#pragma once

#include "platform/EventLogService.h"

namespace quillmark {

// Opens the saved log file at path (through the inner service's openBackup) whatever log and
// computer are asked for, so a reader can read one file without a system root. Reads and
// closes go to the inner service.
class SavedLogEventLogService : public EventLogService {
public:
  SavedLogEventLogService(EventLogService &inner, std::u16string path)
      : inner_(inner), path_(std::move(path)) {}

  EventLogHandle open(const std::u16string &, const std::u16string &) override {
    return inner_.openBackup(path_);
  }
  EventLogHandle openBackup(const std::u16string &path) override { return inner_.openBackup(path); }
  bool read(EventLogHandle log, std::uint32_t flags, std::uint32_t recordOffset, void *buffer,
            std::uint32_t bufferSize, std::uint32_t &bytesRead,
            std::uint32_t &bytesNeeded) override {
    return inner_.read(log, flags, recordOffset, buffer, bufferSize, bytesRead, bytesNeeded);
  }
  bool close(EventLogHandle log) override { return inner_.close(log); }
  std::uint32_t lastError() const override { return inner_.lastError(); }
  std::uint64_t skippedRecords(EventLogHandle log) const override {
    return inner_.skippedRecords(log);
  }
  std::string lastReason() const override { return inner_.lastReason(); }
  void setCancelFlag(const std::atomic<bool> *flag) override { inner_.setCancelFlag(flag); }

private:
  EventLogService &inner_;
  std::u16string path_;
};

} // namespace quillmark
