// Writes a compiled instrumentation manifest; offsets count from the start of the blob.
#include "ManifestWriter.h"

#include <cstring>

namespace quillmark {

namespace {

class Out {
public:
  std::vector<std::uint8_t> b;
  std::size_t size() const { return b.size(); }
  void u8(std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(std::uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void tag(const char *four) { b.insert(b.end(), four, four + 4); }
  void set32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void align(std::size_t to) {
    while (b.size() % to != 0)
      u8(0);
  }
  // A name: its size in bytes (itself included), the text and its NUL, padded to 8 bytes.
  void name(const std::u16string &text) {
    u32(static_cast<std::uint32_t>(4 + 2 * (text.size() + 1)));
    for (const char16_t c : text)
      u16(c);
    u16(0);
    align(8);
  }
};

using Definitions = std::vector<ManifestContent::Definition>;

// An element of definitions: header, entries (laid out by entry), then the names.
template <typename Entry>
std::uint32_t definitions(Out &out, const char *tag, const Definitions &list, Entry entry) {
  const auto at = static_cast<std::uint32_t>(out.size());
  out.tag(tag);
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(list.size()));
  std::vector<std::size_t> nameFields;
  for (const auto &definition : list)
    nameFields.push_back(entry(out, definition));
  for (std::size_t i = 0; i < list.size(); ++i) {
    out.set32(nameFields[i], static_cast<std::uint32_t>(out.size()));
    out.name(list[i].name);
  }
  out.set32(at + 4, static_cast<std::uint32_t>(out.size() - at));
  return at;
}

} // namespace

std::vector<std::uint8_t> writeManifest(const ManifestContent &content) {
  Out out;
  out.tag("CRIM");
  out.u32(0);
  out.u16(3);
  out.u16(1);
  out.u32(static_cast<std::uint32_t>(content.providers.size()));
  std::vector<std::size_t> providerFields;
  for (const auto &provider : content.providers) {
    out.b.insert(out.b.end(), provider.guid.begin(), provider.guid.end());
    providerFields.push_back(out.size());
    out.u32(0);
  }
  for (std::size_t p = 0; p < content.providers.size(); ++p) {
    const ManifestContent::Provider &provider = content.providers[p];
    out.align(4);
    const auto wevt = static_cast<std::uint32_t>(out.size());
    out.set32(providerFields[p], wevt);
    std::size_t elementCount = 0;
    for (const bool present :
         {!provider.channels.empty(), !provider.levels.empty(), !provider.tasks.empty(),
          !provider.opcodes.empty(), !provider.keywords.empty(), !provider.events.empty()})
      elementCount += present ? 1 : 0;
    out.tag("WEVT");
    out.u32(0);
    out.u32(provider.messageId);
    out.u32(static_cast<std::uint32_t>(elementCount));
    out.u32(0);
    const std::size_t descriptors = out.size();
    out.b.resize(out.size() + 8 * elementCount, 0);
    std::vector<std::uint32_t> elements;
    if (!provider.channels.empty())
      elements.push_back(definitions(out, "CHAN", provider.channels, [](Out &o, const auto &d) {
        o.u32(static_cast<std::uint32_t>(d.id));
        const std::size_t field = o.size();
        o.u32(0);
        o.u32(0);
        o.u32(d.messageId);
        return field;
      }));
    const auto simple = [](Out &o, const ManifestContent::Definition &d) {
      o.u32(static_cast<std::uint32_t>(d.id));
      o.u32(d.messageId);
      const std::size_t field = o.size();
      o.u32(0);
      return field;
    };
    if (!provider.levels.empty())
      elements.push_back(definitions(out, "LEVL", provider.levels, simple));
    if (!provider.tasks.empty())
      elements.push_back(definitions(out, "TASK", provider.tasks, [](Out &o, const auto &d) {
        o.u32(static_cast<std::uint32_t>(d.id));
        o.u32(d.messageId);
        o.b.resize(o.size() + 16, 0);
        const std::size_t field = o.size();
        o.u32(0);
        return field;
      }));
    if (!provider.opcodes.empty())
      elements.push_back(definitions(out, "OPCO", provider.opcodes, simple));
    if (!provider.keywords.empty())
      elements.push_back(definitions(out, "KEYW", provider.keywords, [](Out &o, const auto &d) {
        o.u64(d.id);
        o.u32(d.messageId);
        const std::size_t field = o.size();
        o.u32(0);
        return field;
      }));
    if (!provider.events.empty()) {
      const auto at = static_cast<std::uint32_t>(out.size());
      out.tag("EVNT");
      out.u32(static_cast<std::uint32_t>(16 + 48 * provider.events.size()));
      out.u32(static_cast<std::uint32_t>(provider.events.size()));
      out.u32(0);
      for (const auto &event : provider.events) {
        out.u16(event.id);
        out.u8(event.version);
        out.u8(event.channel);
        out.u8(event.level);
        out.u8(event.opcode);
        out.u16(event.task);
        out.u64(event.keywords);
        out.u32(event.messageId);
        for (int i = 0; i < 7; ++i)
          out.u32(0);
      }
      elements.push_back(at);
    }
    for (std::size_t i = 0; i < elements.size(); ++i)
      out.set32(descriptors + 8 * i, elements[i]);
    out.set32(wevt + 4, static_cast<std::uint32_t>(out.size() - wevt));
  }
  out.set32(4, static_cast<std::uint32_t>(out.size()));
  return out.b;
}

} // namespace quillmark
