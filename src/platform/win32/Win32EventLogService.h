// The event log service of Windows (advapi32).
#pragma once

#include "platform/EventLogService.h"

namespace quillmark {

// OpenEventLogW, OpenBackupEventLogW, ReadEventLogW and CloseEventLog as they are; lastError()
// is GetLastError() right after each call, 0 after a call that succeeded. OpenEventLogW opens
// only the logs the registry lists (any other name opens Application), so the service lists no
// channel logs and names no files: the registered logs are all the classic interface serves.
class Win32EventLogService : public EventLogService {
public:
  EventLogHandle open(const std::u16string &machine, const std::u16string &logName) override;
  EventLogHandle openBackup(const std::u16string &path) override;
  bool read(EventLogHandle log, std::uint32_t flags, std::uint32_t recordOffset, void *buffer,
            std::uint32_t bufferSize, std::uint32_t &bytesRead,
            std::uint32_t &bytesNeeded) override;
  bool close(EventLogHandle log) override;
  std::uint32_t lastError() const override { return lastError_; }

private:
  std::uint32_t lastError_ = 0;
};

} // namespace quillmark
