/*
 * Answers existence questions for Windows paths by mapping them into the offline root; the
 * redirection calls only report that no redirection exists.
 */
#include "platform/offline/files/OfflineFileSystem.h"

namespace quillmark {

bool OfflineFileSystem::fileExists(const std::u16string &path) {
  const auto file = paths_.map(path);
  std::error_code ec;
  return file && std::filesystem::is_regular_file(*file, ec);
}

// Any existing entry counts here, a folder too.
bool OfflineFileSystem::shellDescribes(const std::u16string &path) {
  return paths_.map(path).has_value();
}

bool OfflineFileSystem::disableFsRedirection(void *&oldValue) {
  oldValue = nullptr;
  return false;
}

bool OfflineFileSystem::revertFsRedirection(void *) {
  return false;
}

} // namespace quillmark
