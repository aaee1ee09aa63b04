// Where the offline system folder lives.
#include "platform/offline/SystemRoot.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace quillmark {

namespace fs = std::filesystem;

namespace {
fs::path executableDir() {
  std::error_code ec;
  // Reads the Linux /proc link to the running executable; on failure the result is empty and only
  // the build-time candidate is tried.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}
} // namespace

fs::path bundledSampleRoot() {
  std::error_code ec;
  std::vector<fs::path> candidates;
  if (const fs::path dir = executableDir(); !dir.empty()) {
    candidates.push_back(dir / "sample" / "root");
    candidates.push_back(dir.parent_path() / "sample" / "root");
  }
#ifdef QM_SAMPLE_ROOT
  candidates.emplace_back(QM_SAMPLE_ROOT);
#endif
  // The first existing directory wins, in the order added.
  for (const fs::path &candidate : candidates)
    if (fs::is_directory(candidate, ec))
      return candidate;
  return {};
}

fs::path offlineSystemRoot() {
  const char *root = std::getenv("QUILLMARK_SYSTEM_ROOT");
  // A set but empty variable counts as unset.
  if (root != nullptr && *root != '\0')
    return fs::path(root);
  return bundledSampleRoot();
}

} // namespace quillmark
