// Feeds arbitrary bytes to the message table reader as an RT_MESSAGETABLE resource.
#include "platform/offline/messages/MessageTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const quillmark::MessageTable table(std::span<const std::uint8_t>(data, size));
  for (const std::uint32_t id : {0u, 1u, 2u, 1000u, 0x40000100u, 0xB0010001u, 0xFFFFFFFFu}) {
    table.find(id);
  }
  return 0;
}
