// File existence on an offline system: Windows paths tested inside its root.
#pragma once

#include "platform/FileSystem.h"
#include "platform/offline/files/WindowsPathMapper.h"

namespace quillmark {

// There is no 32-bit file-system redirection offline, so fsRedirectionAvailable is false.
class OfflineFileSystem : public FileSystem {
public:
  explicit OfflineFileSystem(WindowsPathMapper paths) : paths_(std::move(paths)) {}

  bool fileExists(const std::u16string &path) override;
  bool shellDescribes(const std::u16string &path) override;
  bool fsRedirectionAvailable() override { return false; }
  bool disableFsRedirection(void *&oldValue) override;
  bool revertFsRedirection(void *oldValue) override;

private:
  WindowsPathMapper paths_;
};

} // namespace quillmark
