// The default platform on every OS but Windows: the offline system root.
#include "platform/Platform.h"
#include "platform/offline/OfflineEventLogService.h"
#include "platform/offline/OfflineTimeZoneService.h"
#include "platform/offline/SystemRoot.h"

namespace quillmark {

Platform &defaultPlatform() {
  static OfflineEventLogService eventLog(offlineSystemRoot());
  static OfflineTimeZoneService timeZone;
  static Platform platform{&eventLog, &timeZone};
  return platform;
}

} // namespace quillmark
