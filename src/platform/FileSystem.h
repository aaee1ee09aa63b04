// File existence tests: the plain test and the shell's description of a file.
#pragma once

#include <string>

namespace quillmark {

class FileSystem {
public:
  virtual ~FileSystem() = default;

  // True for an existing file (not a directory), following links.
  virtual bool fileExists(const std::u16string &path) = 0;

  // SHGetFileInfoW(path, 0, ..., SHGFI_TYPENAME): true when the shell can describe the path
  // (files and folders alike).
  virtual bool shellDescribes(const std::u16string &path) = 0;

  // Wow64DisableWow64FsRedirection / Wow64RevertWow64FsRedirection, looked up by name; where the
  // platform lacks them fsRedirectionAvailable is false and the two are never called.
  virtual bool fsRedirectionAvailable() = 0;
  virtual bool disableFsRedirection(void *&oldValue) = 0;
  virtual bool revertFsRedirection(void *oldValue) = 0;
};

} // namespace quillmark
