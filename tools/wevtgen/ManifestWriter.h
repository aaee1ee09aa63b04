// Writes a compiled instrumentation manifest ("CRIM" blob) as a WEVT_TEMPLATE resource holds it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmark {

struct ManifestContent {
  struct Event {
    std::uint16_t id = 0;
    std::uint8_t version = 0;
    std::uint8_t channel = 0;
    std::uint8_t level = 0;
    std::uint8_t opcode = 0;
    std::uint16_t task = 0;
    std::uint64_t keywords = 0;
    std::uint32_t messageId = 0xFFFFFFFFu;
  };
  struct Definition {
    std::uint64_t id = 0;
    std::u16string name;
    std::uint32_t messageId = 0xFFFFFFFFu;
  };
  struct Provider {
    std::array<std::uint8_t, 16> guid{}; // as stored
    std::u16string name;
    std::uint32_t messageId = 0xFFFFFFFFu;
    std::vector<Definition> channels, levels, tasks, opcodes, keywords;
    std::vector<Event> events;
  };
  std::vector<Provider> providers;
};

// The bytes of the manifest: per provider a WEVT block with its CHAN, LEVL, TASK, OPCO, KEYW and
// EVNT elements (empty ones left out), each followed by the names its entries point to.
std::vector<std::uint8_t> writeManifest(const ManifestContent &content);

} // namespace quillmark
