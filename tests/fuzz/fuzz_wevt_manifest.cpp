// Feeds arbitrary bytes to the manifest reader and looks up what a description would need.
#include "platform/offline/messages/WevtManifest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const auto manifest = quillmark::WevtManifest::parse(std::span<const std::uint8_t>(data, size));
  if (!manifest) {
    return 0;
  }
  for (const auto &provider : manifest->providers()) {
    (void)manifest->findProvider(provider.guid);
    (void)quillmark::guidText(provider.guid);
    for (const auto &event : provider.events) {
      const auto *found = provider.findEvent(event.id, event.version);
      if (found == nullptr || found->id != event.id) {
        __builtin_trap();
      }
      (void)provider.findTask(event.task);
    }
  }
  return 0;
}
