// Feeds arbitrary bytes to the registry export file reader and walks what it made of them.
#include "platform/offline/registry/RegExportFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::uint32_t error = 0;
  const auto file =
      quillmark::RegExportFile::parse(std::span<const std::uint8_t>(data, size), error);
  if (!file) {
    return 0;
  }
  std::vector<quillmark::RegistrySource::Node> pending{file->rootKey()};
  while (!pending.empty()) {
    const auto key = pending.back();
    pending.pop_back();
    file->keyName(key);
    file->value(key, u"");
    file->value(key, u"EventMessageFile");
    for (const auto child : file->subkeys(key)) {
      pending.push_back(child);
    }
  }
  return 0;
}
