// Writes a compiled instrumentation manifest; offsets count from the start of the blob.
#include "ManifestWriter.h"

#include "ByteWriter.h"

namespace quillmark {

namespace {

// A name: its size in bytes (itself included), the text and its NUL, padded to 8 bytes.
void writeName(ByteWriter &out, const std::u16string &text) {
  // The size counts its own 4 bytes and the NUL but not the padding: u"Info" gives 4 + 10 = 14.
  out.u32(4 + 2 * (text.size() + 1));
  out.utf16(text);
  out.u16(0);
  out.align(8);
}

using Definitions = std::vector<ManifestContent::Definition>;

// An element of definitions: header, entries (laid out by entry), then the names.
template <typename Entry>
std::uint32_t definitions(ByteWriter &out, const char *tag, const Definitions &list, Entry entry) {
  // Element layout: tag, total size patched at the end, entry count, the entries, then the names.
  // Each entry lambda writes one entry and returns where its name offset lies, so that offset can
  // be filled once the names' positions are known. The return value is the element's start, for
  // the WEVT descriptor.
  const auto at = static_cast<std::uint32_t>(out.size());
  out.ascii(tag);
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(list.size()));
  std::vector<std::size_t> nameFields;
  for (const auto &definition : list)
    nameFields.push_back(entry(out, definition));
  for (std::size_t i = 0; i < list.size(); ++i) {
    out.set32(nameFields[i], static_cast<std::uint32_t>(out.size()));
    writeName(out, list[i].name);
  }
  out.set32(at + 4, static_cast<std::uint32_t>(out.size() - at));
  return at;
}

} // namespace

std::vector<std::uint8_t> writeManifest(const ManifestContent &content) {
  ByteWriter out;
  out.ascii("CRIM");
  out.u32(0);
  out.u16(3);
  out.u16(1);
  // The blob's total size at offset 4 is patched last. Each provider's 16-byte GUID is followed by
  // a placeholder for the offset of its WEVT block.
  out.u32(static_cast<std::uint32_t>(content.providers.size()));
  std::vector<std::size_t> providerFields;
  for (const auto &provider : content.providers) {
    out.append(provider.guid);
    providerFields.push_back(out.size());
    out.u32(0);
  }
  for (std::size_t p = 0; p < content.providers.size(); ++p) {
    const ManifestContent::Provider &provider = content.providers[p];
    // Each WEVT block starts on a 4-byte boundary, and its offset is patched into that provider's
    // entry in the header list.
    out.align(4);
    const auto wevt = static_cast<std::uint32_t>(out.size());
    out.set32(providerFields[p], wevt);
    std::size_t elementCount = 0;
    // These checks must follow the order of the ifs below, which push element offsets into the
    // descriptors in the same order: channels, levels, tasks, opcodes, keywords, events.
    for (const bool present :
         {!provider.channels.empty(), !provider.levels.empty(), !provider.tasks.empty(),
          !provider.opcodes.empty(), !provider.keywords.empty(), !provider.events.empty()})
      elementCount += present ? 1 : 0;
    out.ascii("WEVT");
    out.u32(0);
    out.u32(provider.messageId);
    out.u32(static_cast<std::uint32_t>(elementCount));
    out.u32(0);
    const std::size_t descriptors = out.size();
    // Eight bytes per descriptor; only the first four, the element's offset, are filled and the
    // rest stays zero.
    out.zeros(8 * elementCount);
    std::vector<std::uint32_t> elements;
    if (!provider.channels.empty())
      elements.push_back(
          definitions(out, "CHAN", provider.channels, [](ByteWriter &o, const auto &d) {
            // Channel entries put the name offset second, before a zero word and the message id,
            // unlike the other kinds.
            o.u32(static_cast<std::uint32_t>(d.id));
            const std::size_t field = o.size();
            o.u32(0);
            o.u32(0);
            o.u32(d.messageId);
            return field;
          }));
    const auto simple = [](ByteWriter &o, const ManifestContent::Definition &d) {
      o.u32(static_cast<std::uint32_t>(d.id));
      o.u32(d.messageId);
      const std::size_t field = o.size();
      o.u32(0);
      return field;
    };
    if (!provider.levels.empty())
      elements.push_back(definitions(out, "LEVL", provider.levels, simple));
    if (!provider.tasks.empty())
      elements.push_back(definitions(out, "TASK", provider.tasks, [](ByteWriter &o, const auto &d) {
        o.u32(static_cast<std::uint32_t>(d.id));
        o.u32(d.messageId);
        // Tasks carry 16 zero bytes between the message id and the name offset.
        o.zeros(16);
        const std::size_t field = o.size();
        o.u32(0);
        return field;
      }));
    if (!provider.opcodes.empty())
      elements.push_back(definitions(out, "OPCO", provider.opcodes, simple));
    if (!provider.keywords.empty())
      elements.push_back(
          definitions(out, "KEYW", provider.keywords, [](ByteWriter &o, const auto &d) {
            // Keywords take the full 64-bit mask.
            o.u64(d.id);
            o.u32(d.messageId);
            const std::size_t field = o.size();
            o.u32(0);
            return field;
          }));
    if (!provider.events.empty()) {
      const auto at = static_cast<std::uint32_t>(out.size());
      out.ascii("EVNT");
      // Events have no names, so the size is known up front: 16 header bytes plus 48 per event (8
      // bytes of small fields, 8 of keywords, 4 of message id, 28 of zeros).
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
    // The block size covers its header, the descriptors and all its elements.
    out.set32(wevt + 4, static_cast<std::uint32_t>(out.size() - wevt));
  }
  out.set32(4, static_cast<std::uint32_t>(out.size()));
  return out.take();
}

} // namespace quillmark
