// The default platform on Windows: the system's own services, or an offline system folder's
// when QUILLMARK_SYSTEM_ROOT names one.
#include "platform/Platform.h"
#include "platform/offline/OfflineSystem.h"
#include "platform/win32/Win32AccountLookup.h"
#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32EventLogService.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32MessageModules.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32TimeZoneService.h"

#include <filesystem>
#include <memory>
#include <windows.h>

namespace quillmark {

Platform &defaultPlatform() {
  static Win32EventLogService eventLog;
  static Win32TimeZoneService timeZone;
  static Win32Registry registry;
  static Win32MessageModules messageModules;
  static Win32Environment environment;
  static Win32FileSystem fileSystem;
  static Win32AccountLookup accounts;
  static std::unique_ptr<OfflineSystem> offline;
  static Platform platform = [] {
    Platform p{&eventLog,    &timeZone,   &registry, &messageModules,
               &environment, &fileSystem, &accounts};
    // The folder's registry export, logs and message modules; local times keep following the
    // system's zone, as on other systems they follow the process's. Read as UTF-16, so that a
    // folder with any name is found.
    wchar_t root[32768];
    const DWORD length = GetEnvironmentVariableW(L"QUILLMARK_SYSTEM_ROOT", root, 32768);
    if (length > 0 && length < 32768) {
      offline = std::make_unique<OfflineSystem>(std::filesystem::path(root, root + length));
      offline->install(p);
    }
    return p;
  }();
  return platform;
}

} // namespace quillmark
