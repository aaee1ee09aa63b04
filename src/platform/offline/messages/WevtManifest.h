// An instrumentation manifest as compiled into a module's WEVT_TEMPLATE resource (a "CRIM" blob).
#pragma once

#include "platform/ProviderGuid.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

// The providers a manifest describes, each with its events and the channels, levels, tasks,
// opcodes and keywords they refer to. Only what message texts need is kept: templates and maps
// are passed over. Every offset is checked against the bytes, every count against the room it
// needs, and an element reached twice is read once, so a damaged manifest costs time linear in
// its size and yields nothing rather than a read outside it.
class WevtManifest {
public:
  struct Event {
    std::uint16_t id = 0;
    std::uint8_t version = 0;
    std::uint8_t channel = 0;
    std::uint8_t level = 0;
    std::uint8_t opcode = 0;
    std::uint16_t task = 0;
    std::uint64_t keywords = 0;
    std::uint32_t messageId = kNoMessage;
  };
  // A channel, level, task, opcode or keyword (whose identifier is its bit mask).
  struct Definition {
    std::uint64_t id = 0;
    std::uint32_t messageId = kNoMessage;
    std::u16string name;
  };
  struct Provider {
    ProviderGuid guid{};
    std::uint32_t messageId = kNoMessage;
    std::vector<Event> events; // by identifier, then version
    std::vector<Definition> channels;
    std::vector<Definition> levels;
    std::vector<Definition> tasks;
    std::vector<Definition> opcodes;
    std::vector<Definition> keywords;

    const Event *findEvent(std::uint16_t id, std::uint8_t version) const;
    const Definition *findTask(std::uint64_t id) const;
  };

  // The message identifier a definition has when it names no message.
  static constexpr std::uint32_t kNoMessage = 0xFFFFFFFFu;
  // Longest name kept, in UTF-16 units; a longer one is cut.
  static constexpr std::size_t kMaxNameUnits = 512;

  // nullopt when the bytes are not a manifest or are damaged.
  static std::optional<WevtManifest> parse(std::span<const std::uint8_t> bytes);

  const std::vector<Provider> &providers() const { return providers_; }
  const Provider *findProvider(const ProviderGuid &guid) const;

private:
  std::vector<Provider> providers_;
};

} // namespace quillmark
