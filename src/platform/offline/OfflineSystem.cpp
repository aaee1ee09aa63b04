// Every offline service of one system root, ready to be put into a platform bundle.
#include "platform/offline/OfflineSystem.h"

namespace quillmark {

OfflineSystem::OfflineSystem(const std::filesystem::path &root)
    : paths_(root), registry_(paths_), environment_(paths_.windowsDirectory()), files_(paths_),
      messageModules_(paths_, std::nullopt, &registry_),
      eventLog_(root, &registry_, &environment_) {}

void OfflineSystem::install(Platform &platform) {
  platform.eventLog = &eventLog_;
  platform.registry = &registry_;
  platform.messageModules = &messageModules_;
  platform.environment = &environment_;
  platform.fileSystem = &files_;
  platform.accounts = &accounts_;
}

} // namespace quillmark
