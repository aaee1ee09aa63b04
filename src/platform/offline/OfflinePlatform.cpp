// The default platform on every OS but Windows: the offline system root.
#include "platform/Platform.h"
#include "platform/offline/OfflineSystem.h"
#include "platform/offline/SystemRoot.h"
#include "platform/posix/OfflineTimeZoneService.h"

namespace quillmark {

Platform &defaultPlatform() {
  static OfflineSystem system(offlineSystemRoot());
  static OfflineTimeZoneService timeZone;
  static Platform platform = [] {
    Platform p;
    system.install(p);
    p.timeZone = &timeZone;
    return p;
  }();
  return platform;
}

} // namespace quillmark
