// Feeds arbitrary bytes to the PE reader as a message module and formats what it finds; a
// manifest it holds is read too.
#include "platform/offline/messages/MessageFormatter.h"
#include "platform/offline/messages/MessageTable.h"
#include "platform/offline/messages/PeImage.h"
#include "platform/offline/messages/WevtManifest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const auto image = quillmark::PeImage::parse(std::span<const std::uint8_t>(data, size));
  if (!image) {
    return 0;
  }
  std::uint32_t error = 0;
  for (const auto &table : image->resources(quillmark::kResourceTypeMessageTable, 1, error)) {
    for (const std::uint32_t id : {1u, 0x40000100u, 0xC0000101u}) {
      if (const auto text = quillmark::MessageTable(table.data).find(id)) {
        std::u16string out;
        quillmark::formatIgnoringInserts(*text, 0, out);
      }
    }
  }
  for (const auto &manifest : image->resources(u"WEVT_TEMPLATE", 1, error)) {
    (void)quillmark::WevtManifest::parse(manifest.data);
  }
  return 0;
}
