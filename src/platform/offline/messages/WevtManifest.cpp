// Reads the compiled instrumentation manifest of a WEVT_TEMPLATE resource.
//
// Layout (little-endian; every offset counts from the start of the "CRIM" blob):
//   CRIM     signature, size, major and minor version, provider count, then per provider its
//            16-byte identifier and the offset of its WEVT block
//   WEVT     signature, size, message identifier, element count, a second count, then per
//            element its offset and a value of unknown use; the element's signature says what
//            it holds
//   CHAN     signature, size, count, per channel: id, name offset, a value, message identifier
//   EVNT     signature, size, count, a value, per event 48 bytes: id (16 bits), version,
//            channel, level, opcode (8 bits each), task (16), keywords (64), message identifier,
//            then offsets of its template, opcode, level and task and three values
//   KEYW     signature, size, count, per keyword: mask (64 bits), message identifier, name offset
//   LEVL     signature, size, count, per level: id, message identifier, name offset
//   OPCO     as LEVL
//   TASK     signature, size, count, per task: id, message identifier, a GUID, name offset
//   A name:  its size in bytes (itself included), then UTF-16 text ending in NUL
#include "platform/offline/messages/WevtManifest.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <unordered_set>

namespace quillmark {

namespace {

constexpr std::uint32_t fourCc(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

constexpr std::uint32_t kCrim = fourCc("CRIM");
constexpr std::uint32_t kWevt = fourCc("WEVT");
constexpr std::uint32_t kChannels = fourCc("CHAN");
constexpr std::uint32_t kEvents = fourCc("EVNT");
constexpr std::uint32_t kKeywords = fourCc("KEYW");
constexpr std::uint32_t kLevels = fourCc("LEVL");
constexpr std::uint32_t kOpcodes = fourCc("OPCO");
constexpr std::uint32_t kTasks = fourCc("TASK");

constexpr std::size_t kEventSize = 48;

// Reads one manifest; every entry read is charged to a budget the size of the bytes, so
// elements that overlap or repeat cannot make the work grow faster than the manifest.
class Reader {
public:
  explicit Reader(std::span<const std::uint8_t> bytes)
      : bytes_(bytes), budget_(bytes.size() / 8 + 16) {}

  bool provider(std::uint64_t at, WevtManifest::Provider &out);

private:
  // The count of an element's entries of entrySize after a header of headerSize at at; nullopt
  // when they do not fit in the bytes or exceed the budget.
  std::optional<std::uint32_t> entries(std::uint64_t at, std::uint64_t headerSize,
                                       std::uint64_t entrySize);
  std::u16string name(std::uint64_t at) const;
  bool definitions(std::uint64_t at, std::uint64_t entrySize, std::uint64_t idSize,
                   std::uint64_t messageAt, std::uint64_t nameAt,
                   std::vector<WevtManifest::Definition> &out);
  bool events(std::uint64_t at, std::vector<WevtManifest::Event> &out);

  std::span<const std::uint8_t> bytes_;
  std::uint64_t budget_;
  std::unordered_set<std::uint64_t> seen_;
};

std::optional<std::uint32_t> Reader::entries(std::uint64_t at, std::uint64_t headerSize,
                                             std::uint64_t entrySize) {
  const auto count = le::u32(bytes_, at + 8);
  if (!count || at + headerSize > bytes_.size() ||
      *count > (bytes_.size() - at - headerSize) / entrySize || *count > budget_) {
    return std::nullopt;
  }
  budget_ -= *count;
  return count;
}

std::u16string Reader::name(std::uint64_t at) const {
  std::u16string text;
  const auto size = le::u32(bytes_, at);
  if (at == 0 || !size || *size < 4) {
    return text;
  }
  const std::uint64_t end = std::min<std::uint64_t>(at + *size, bytes_.size());
  for (std::uint64_t p = at + 4; p + 2 <= end && text.size() < WevtManifest::kMaxNameUnits;
       p += 2) {
    const auto unit = static_cast<char16_t>(le::u16(bytes_.data() + p));
    if (unit == 0) {
      break;
    }
    text.push_back(unit);
  }
  return text;
}

bool Reader::definitions(std::uint64_t at, std::uint64_t entrySize, std::uint64_t idSize,
                         std::uint64_t messageAt, std::uint64_t nameAt,
                         std::vector<WevtManifest::Definition> &out) {
  const auto count = entries(at, 12, entrySize);
  if (!count) {
    return false;
  }
  out.reserve(out.size() + *count);
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::uint8_t *entry = bytes_.data() + at + 12 + i * entrySize;
    WevtManifest::Definition definition;
    definition.id = idSize == 8 ? le::u64(entry) : le::u32(entry);
    definition.messageId = le::u32(entry + messageAt);
    definition.name = name(le::u32(entry + nameAt));
    out.push_back(std::move(definition));
  }
  return true;
}

bool Reader::events(std::uint64_t at, std::vector<WevtManifest::Event> &out) {
  const auto count = entries(at, 16, kEventSize);
  if (!count) {
    return false;
  }
  out.reserve(out.size() + *count);
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::uint8_t *entry = bytes_.data() + at + 16 + i * kEventSize;
    WevtManifest::Event event;
    event.id = le::u16(entry);
    event.version = entry[2];
    event.channel = entry[3];
    event.level = entry[4];
    event.opcode = entry[5];
    event.task = le::u16(entry + 6);
    event.keywords = le::u64(entry + 8);
    event.messageId = le::u32(entry + 16);
    out.push_back(event);
  }
  return true;
}

bool Reader::provider(std::uint64_t at, WevtManifest::Provider &out) {
  const auto signature = le::u32(bytes_, at);
  const auto messageId = le::u32(bytes_, at + 8);
  if (!signature || *signature != kWevt || !messageId || !seen_.insert(at).second) {
    return false;
  }
  out.messageId = *messageId;
  const auto count = le::u32(bytes_, at + 12);
  if (!count || at + 20 > bytes_.size() || *count > (bytes_.size() - at - 20) / 8) {
    return false;
  }
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::uint32_t element = le::u32(bytes_.data() + at + 20 + 8 * i);
    const auto kind = le::u32(bytes_, element);
    // An element named twice is read once; one the format does not need is passed over.
    if (!kind || !seen_.insert(element).second) {
      if (!kind)
        return false;
      continue;
    }
    bool read = true;
    switch (*kind) {
    case kChannels:
      read = definitions(element, 16, 4, 12, 4, out.channels);
      break;
    case kEvents:
      read = events(element, out.events);
      break;
    case kKeywords:
      read = definitions(element, 16, 8, 8, 12, out.keywords);
      break;
    case kLevels:
      read = definitions(element, 12, 4, 4, 8, out.levels);
      break;
    case kOpcodes:
      read = definitions(element, 12, 4, 4, 8, out.opcodes);
      break;
    case kTasks:
      read = definitions(element, 28, 4, 4, 24, out.tasks);
      break;
    default:
      break;
    }
    if (!read) {
      return false;
    }
  }
  std::stable_sort(out.events.begin(), out.events.end(), [](const auto &a, const auto &b) {
    return a.id != b.id ? a.id < b.id : a.version < b.version;
  });
  return true;
}

} // namespace

std::optional<WevtManifest> WevtManifest::parse(std::span<const std::uint8_t> bytes) {
  const auto signature = le::u32(bytes, 0);
  const auto count = le::u32(bytes, 12);
  if (!signature || *signature != kCrim || !count || *count > (bytes.size() - 16) / 20) {
    return std::nullopt;
  }
  Reader reader(bytes);
  WevtManifest manifest;
  manifest.providers_.reserve(*count);
  for (std::uint64_t i = 0; i < *count; ++i) {
    Provider provider;
    std::copy_n(bytes.data() + 16 + 20 * i, 16, provider.guid.begin());
    if (!reader.provider(le::u32(bytes.data() + 16 + 20 * i + 16), provider)) {
      return std::nullopt;
    }
    manifest.providers_.push_back(std::move(provider));
  }
  return manifest;
}

const WevtManifest::Provider *WevtManifest::findProvider(const ProviderGuid &guid) const {
  for (const Provider &provider : providers_) {
    if (provider.guid == guid)
      return &provider;
  }
  return nullptr;
}

const WevtManifest::Event *WevtManifest::Provider::findEvent(std::uint16_t id,
                                                             std::uint8_t version) const {
  const auto it = std::lower_bound(events.begin(), events.end(), std::pair{id, version},
                                   [](const Event &event, const auto &key) {
                                     return event.id != key.first ? event.id < key.first
                                                                  : event.version < key.second;
                                   });
  return it != events.end() && it->id == id && it->version == version ? &*it : nullptr;
}

const WevtManifest::Definition *WevtManifest::Provider::findTask(std::uint64_t id) const {
  for (const Definition &task : tasks) {
    if (task.id == id)
      return &task;
  }
  return nullptr;
}

} // namespace quillmark
