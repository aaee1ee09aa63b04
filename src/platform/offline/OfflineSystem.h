// Every offline service of one system root, ready to be put into a platform bundle.
#pragma once

#include "platform/Platform.h"
#include "platform/offline/OfflineAccountLookup.h"
#include "platform/offline/OfflineEnvironment.h"
#include "platform/offline/evt/OfflineEventLogService.h"
#include "platform/offline/files/OfflineFileSystem.h"
#include "platform/offline/messages/OfflineMessageModules.h"
#include "platform/offline/registry/OfflineRegistry.h"

#include <filesystem>

namespace quillmark {

// The root is the offline system's Windows folder, known to its programs as C:\WINDOWS.
class OfflineSystem {
public:
  explicit OfflineSystem(const std::filesystem::path &root);
  OfflineSystem(const OfflineSystem &) = delete;
  OfflineSystem &operator=(const OfflineSystem &) = delete;

  // Puts every service but the time zone into platform.
  void install(Platform &platform);

  OfflineEventLogService &eventLog() { return eventLog_; }
  OfflineRegistry &registry() { return registry_; }

private:
  WindowsPathMapper paths_;
  OfflineRegistry registry_;
  OfflineEnvironment environment_;
  OfflineFileSystem files_;
  OfflineMessageModules messageModules_;
  OfflineAccountLookup accounts_;
  OfflineEventLogService eventLog_;
};

} // namespace quillmark
