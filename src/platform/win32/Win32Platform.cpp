// The default platform on Windows: the system's own services.
#include "platform/Platform.h"
#include "platform/win32/Win32EventLogService.h"
#include "platform/win32/Win32TimeZoneService.h"

namespace quillmark {

Platform &defaultPlatform() {
  static Win32EventLogService eventLog;
  static Win32TimeZoneService timeZone;
  static Platform platform{&eventLog, &timeZone};
  return platform;
}

} // namespace quillmark
