// Feeds arbitrary bytes to the registry export file reader and walks what it made of them; read
// in small pieces, the same bytes must give the same keys and values.
#include "platform/offline/registry/RegExportFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The names, values and subkey order of every key, as one text.
std::u16string walk(const quillmark::RegExportFile &file) {
  std::u16string out;
  std::vector<quillmark::RegistrySource::Node> pending{file.rootKey()};
  while (!pending.empty()) {
    const auto key = pending.back();
    pending.pop_back();
    out += file.keyName(key) + u'\n';
    for (const std::u16string_view name : {u"", u"EventMessageFile"}) {
      if (const auto value = file.value(key, name)) {
        out += u'=' + std::u16string(value->data.begin(), value->data.end()) + u'\n';
      }
    }
    for (const auto child : file.subkeys(key)) {
      pending.push_back(child);
    }
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::uint32_t error = 0;
  const auto file = quillmark::RegExportFile::parse(bytes, error);
  // Pieces of 1 to 8 bytes cut marks, UTF-16 units, UTF-8 sequences and line ends anywhere.
  const std::size_t piece = size == 0 ? 1 : 1 + data[size - 1] % 8;
  std::uint32_t cutError = 0;
  const auto cut = quillmark::RegExportFile::parse(bytes, cutError, u"SYSTEM", piece);
  if ((file == nullptr) != (cut == nullptr) || error != cutError) {
    std::abort();
  }
  if (!file) {
    return 0;
  }
  if (walk(*file) != walk(*cut)) {
    std::abort();
  }
  return 0;
}
