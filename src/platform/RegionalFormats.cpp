// The process-wide choice of regional formats.
#include "platform/RegionalFormats.h"

#include <mutex>

namespace quillmark {

namespace {

// Function-local statics, so the lock and the pointer exist from the first call on, whatever order
// statics start in.
std::mutex &formatsLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const RegionalFormats> &currentFormats() {
  static std::shared_ptr<const RegionalFormats> formats;
  return formats;
}

} // namespace

std::shared_ptr<const RegionalFormats> regionalFormats() {
  std::lock_guard guard(formatsLock());
  auto &formats = currentFormats();
  // Built under the lock, so concurrent first calls build the user formats once; after
  // setRegionalFormats(nullptr) the next call builds them again.
  if (!formats)
    formats = makeUserRegionalFormats();
  // The caller shares ownership, so formats it holds stay alive even after they are replaced.
  return formats;
}

void setRegionalFormats(std::shared_ptr<const RegionalFormats> formats) {
  std::lock_guard guard(formatsLock());
  currentFormats() = std::move(formats);
}

} // namespace quillmark
