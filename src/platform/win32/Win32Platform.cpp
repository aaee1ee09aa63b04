// The default platform on Windows: the system's own services.
#include "platform/Platform.h"
#include "platform/win32/Win32AccountLookup.h"
#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32EventLogService.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32MessageModules.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32TimeZoneService.h"

namespace quillmark {

Platform &defaultPlatform() {
  static Win32EventLogService eventLog;
  static Win32TimeZoneService timeZone;
  static Win32Registry registry;
  static Win32MessageModules messageModules;
  static Win32Environment environment;
  static Win32FileSystem fileSystem;
  static Win32AccountLookup accounts;
  static Platform platform{&eventLog,    &timeZone,   &registry, &messageModules,
                           &environment, &fileSystem, &accounts};
  return platform;
}

} // namespace quillmark
