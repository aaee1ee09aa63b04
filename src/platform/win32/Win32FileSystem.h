// File existence through the Windows file system and shell.
#pragma once

#include "platform/FileSystem.h"

namespace quillmark {

// The redirection switches of 32-bit programs on 64-bit Windows are looked up in kernel32 by
// name when the object is made; systems without them leave them unavailable.
class Win32FileSystem : public FileSystem {
public:
  Win32FileSystem();

  bool fileExists(const std::u16string &path) override;
  bool shellDescribes(const std::u16string &path) override;
  bool fsRedirectionAvailable() override;
  bool disableFsRedirection(void *&oldValue) override;
  bool revertFsRedirection(void *oldValue) override;

private:
  void *disable_ = nullptr;
  void *revert_ = nullptr;
};

} // namespace quillmark
