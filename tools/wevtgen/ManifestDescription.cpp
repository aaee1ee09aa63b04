// Reads a readable provider description into a manifest and its message texts.
#include "ManifestDescription.h"

#include "ByteWriter.h"
#include "DescriptionLine.h"
#include "platform/Utf.h"

#include <map>
#include <sstream>
#include <stdexcept>

namespace quillmark {

namespace {

using description::failAt;

// Numbers in C notation (an octal 0 prefix too), unlike the log descriptions' decimal or 0x ones:
// the manifest descriptions have always been read so.
std::uint64_t number(int line, const std::string &text) {
  // Base 0 lets std::stoull take 0x hex, a leading-0 octal or decimal: "0x1F" and "037" both give
  // 31, "37" gives 37. Its invalid_argument and out_of_range both derive from std::logic_error, so
  // empty text and values past 64 bits end up in the catch.
  try {
    std::size_t used = 0;
    const std::uint64_t value = std::stoull(text, &used, 0);
    // Rejects trailing text that stoull stops at, such as "12abc", where used is 2.
    if (used != text.size())
      failAt(line, "not a number: " + text);
    return value;
  } catch (const std::logic_error &) {
    failAt(line, "not a number: " + text);
  }
}

std::u16string widen(const std::string &text) {
  // Names are ASCII in every description.
  return std::u16string(text.begin(), text.end());
}

// Accepts the 36-character form with or without braces. After the dashes are dropped exactly 32
// digits must remain, though where the dashes sit is not checked.
std::array<std::uint8_t, 16> guid(int line, std::string text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    text = text.substr(1, 36);
  std::string hex;
  for (const char c : text)
    if (c != '-')
      hex.push_back(c);
  if (text.size() != 36 || hex.size() != 32)
    failAt(line, "not a GUID: " + text);
  std::array<std::uint8_t, 16> bytes{};
  // Digit pair i goes to byte kOrder[i]. The first four pairs are stored reversed, the next two
  // and the two after pairwise swapped, and the last eight as written, so
  // 00112233-4455-6677-8899-... gives 33 22 11 00 55 44 77 66 88 99 ...
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  // Each pair is read as a hex number, so a non-hex digit fails here with the line's number.
  for (int i = 0; i < 16; ++i)
    bytes[static_cast<std::size_t>(kOrder[i])] = static_cast<std::uint8_t>(
        number(line, "0x" + hex.substr(2 * static_cast<std::size_t>(i), 2)));
  return bytes;
}

} // namespace

ManifestDescription parseManifestDescription(std::istream &in) {
  ManifestDescription description;
  ManifestContent::Provider *provider = nullptr;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    // Drops the CR of CRLF files so it does not stick to the last word.
    if (!text.empty() && text.back() == '\r')
      text.pop_back();
    std::istringstream words(text);
    std::string key;
    // Blank lines and lines whose first word starts with # are skipped; a # later on a line is not
    // a comment.
    if (!(words >> key) || key[0] == '#')
      continue;
    // Text lines are handled before the provider check, so they are accepted inside a provider
    // too. The rest of the line after its leading blanks is kept as is and may be empty; duplicate
    // ids are all kept here and resolved by messageTableBytes.
    if (key == "text") {
      std::string id;
      words >> id;
      std::string rest;
      std::getline(words >> std::ws, rest);
      description.texts.emplace_back(static_cast<std::uint32_t>(number(line, id)), rest);
      continue;
    }
    if (key == "provider") {
      std::string name, id;
      // Refusing a nested provider also keeps the provider pointer valid: the only emplace_back
      // into providers happens while none is open, so it cannot move the element being filled.
      if (provider != nullptr || !(words >> name >> id))
        failAt(line, "provider NAME {GUID} outside a provider");
      description.manifest.providers.emplace_back();
      provider = &description.manifest.providers.back();
      provider->name = widen(name);
      provider->guid = guid(line, id);
      continue;
    }
    if (provider == nullptr)
      failAt(line, "unknown line: " + key);
    // After end, only text lines and a new provider are accepted until the next provider opens.
    if (key == "end") {
      provider = nullptr;
    } else if (key == "message") {
      std::string id;
      words >> id;
      provider->messageId = static_cast<std::uint32_t>(number(line, id));
    } else if (key == "event") {
      std::string id, version;
      if (!(words >> id >> version))
        failAt(line, "event ID VERSION ...");
      ManifestContent::Event event;
      event.id = static_cast<std::uint16_t>(number(line, id));
      event.version = static_cast<std::uint8_t>(number(line, version));
      std::string field, value;
      // Fields come in name/value pairs in any order, and a repeated one overrides the earlier
      // one; a lone trailing word stops the loop unread. The casts keep the low bits, so level 256
      // becomes 0.
      while (words >> field >> value) {
        const std::uint64_t n = number(line, value);
        if (field == "message")
          event.messageId = static_cast<std::uint32_t>(n);
        else if (field == "level")
          event.level = static_cast<std::uint8_t>(n);
        else if (field == "task")
          event.task = static_cast<std::uint16_t>(n);
        else if (field == "opcode")
          event.opcode = static_cast<std::uint8_t>(n);
        else if (field == "keywords")
          event.keywords = n;
        else if (field == "channel")
          event.channel = static_cast<std::uint8_t>(n);
        else
          failAt(line, "unknown event field: " + field);
      }
      provider->events.push_back(event);
    } else {
      // keyword takes a 64-bit mask as its id, the others a smaller number, all stored in the same
      // Definition.
      std::vector<ManifestContent::Definition> *list = key == "channel"   ? &provider->channels
                                                       : key == "level"   ? &provider->levels
                                                       : key == "task"    ? &provider->tasks
                                                       : key == "opcode"  ? &provider->opcodes
                                                       : key == "keyword" ? &provider->keywords
                                                                          : nullptr;
      std::string id, name, word, message;
      if (list == nullptr || !(words >> id >> name))
        failAt(line, "unknown line: " + key);
      ManifestContent::Definition definition;
      definition.id = number(line, id);
      definition.name = widen(name);
      // A third word other than message, or message with nothing after it, is ignored rather than
      // rejected.
      if (words >> word >> message && word == "message")
        definition.messageId = static_cast<std::uint32_t>(number(line, message));
      list->push_back(std::move(definition));
    }
  }
  // Input that ends inside a provider fails, reported with the last line's number.
  if (provider != nullptr)
    failAt(line, "provider without end");
  return description;
}

std::vector<std::uint8_t> messageTableBytes(const ManifestDescription &description) {
  // The map sorts by id, and for a duplicate id the last text wins.
  std::map<std::uint32_t, std::u16string> texts;
  for (const auto &[id, text] : description.texts)
    texts[id] = utf8ToUtf16(text) + u"\r\n";
  // Blocks of consecutive identifiers: low, high and the offset of the first entry.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
  // Ids 1, 2, 3 and 7 make the blocks (1,3) and (7,7).
  for (const auto &entry : texts) {
    if (blocks.empty() || blocks.back().second + 1 != entry.first)
      blocks.emplace_back(entry.first, entry.first);
    else
      blocks.back().second = entry.first;
  }
  ByteWriter out;
  // Layout: the block count, then 12 bytes per block (low, high, offset of its first entry from
  // the start of the table), then the entries block after block.
  out.u32(blocks.size());
  out.zeros(12 * blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    out.set32(4 + 12 * b, blocks[b].first);
    out.set32(8 + 12 * b, blocks[b].second);
    out.set32(12 + 12 * b, static_cast<std::uint32_t>(out.size()));
    // Breaking at the high id instead of testing id <= high keeps the loop finite when a block
    // ends at 0xFFFFFFFF.
    for (std::uint32_t id = blocks[b].first;; ++id) {
      const std::u16string &text = texts[id];
      // Entry size is 4 header bytes plus the UTF-16 text and its NUL, rounded up to 4: "Hi\r\n"
      // gives 4 + 10 = 14, stored as 16 with the padding zeroed.
      const std::size_t length = (4 + 2 * (text.size() + 1) + 3) & ~std::size_t{3};
      const std::size_t end = out.size() + length;
      out.u16(length);
      out.u16(1); // UTF-16
      out.utf16(text);
      out.zeros(end - out.size());
      if (id == blocks[b].second)
        break;
    }
  }
  return out.take();
}

std::vector<std::uint8_t> languageNeutralConfiguration() {
  constexpr std::uint32_t kHeaderSize = 132;
  ByteWriter out;
  // The header is zeroed first, so every field left unset reads 0. The total size at offset 4 can
  // only be set once the list and the name are appended.
  out.zeros(kHeaderSize);
  out.set32(0, 0xFECDFECDu);
  out.set32(8, 0x10000);
  out.set32(16, 0x11);
  out.set32(24, 1);
  // The types kept in the language file: one, RT_MESSAGETABLE.
  out.set32(108, kHeaderSize);
  // Offsets 108 and 112 hold the offset and byte size of the type list, which starts right after
  // the header and holds one 32-bit type.
  out.set32(112, 4);
  out.u32(11);
  // The fallback language's name, UTF-16 with its NUL.
  const std::u16string language = u"en-US";
  const auto languageAt = static_cast<std::uint32_t>(out.size());
  out.utf16(language);
  out.u16(0);
  out.set32(124, languageAt);
  // The size counts the NUL: 2 * (5 + 1) = 12 bytes. The whole configuration is 132 + 4 + 12 = 148
  // bytes, padded to 152.
  out.set32(128, static_cast<std::uint32_t>(2 * (language.size() + 1)));
  out.align(8);
  out.set32(4, static_cast<std::uint32_t>(out.size()));
  return out.take();
}

} // namespace quillmark
