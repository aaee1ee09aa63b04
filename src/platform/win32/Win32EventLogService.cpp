// Classic event logs through advapi32.
#include "platform/win32/Win32EventLogService.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace quillmark {

namespace {

// EventLogHandle carries the HANDLE value unchanged, so the null returned by a failed open stays
// null.
HANDLE toHandle(EventLogHandle log) {
  return reinterpret_cast<HANDLE>(log);
}

EventLogHandle fromHandle(HANDLE log) {
  return reinterpret_cast<EventLogHandle>(log);
}

} // namespace

EventLogHandle Win32EventLogService::open(const std::u16string &machine,
                                          const std::u16string &logName) {
  HANDLE log = OpenEventLogW(win32::wideOrNull(machine), win32::wide(logName));
  // lastError_ is set on every call, so it only describes the most recent one.
  lastError_ = log ? 0 : GetLastError();
  return fromHandle(log);
}

EventLogHandle Win32EventLogService::openBackup(const std::u16string &path) {
  // Backup files are opened on the local computer only.
  HANDLE log = OpenBackupEventLogW(nullptr, win32::wide(path));
  lastError_ = log ? 0 : GetLastError();
  return fromHandle(log);
}

bool Win32EventLogService::read(EventLogHandle log, std::uint32_t flags, std::uint32_t recordOffset,
                                void *buffer, std::uint32_t bufferSize, std::uint32_t &bytesRead,
                                std::uint32_t &bytesNeeded) {
  DWORD read = 0;
  DWORD needed = 0;
  const BOOL ok =
      ReadEventLogW(toHandle(log), flags, recordOffset, buffer, bufferSize, &read, &needed);
  lastError_ = ok ? 0 : GetLastError();
  // A failed call delivers nothing, whatever the service left in the count.
  bytesRead = ok ? read : 0;
  // bytesNeeded is passed on even after a failure, where ERROR_INSUFFICIENT_BUFFER leaves in it
  // the size of the next record.
  bytesNeeded = needed;
  return ok != FALSE;
}

bool Win32EventLogService::close(EventLogHandle log) {
  const BOOL ok = CloseEventLog(toHandle(log));
  lastError_ = ok ? 0 : GetLastError();
  return ok != FALSE;
}

} // namespace quillmark
