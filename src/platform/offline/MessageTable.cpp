/*
 * Finds the text of a numbered message in a little-endian byte image held in data_. The image
 * starts with a 32-bit block count and that many 12-byte block headers, each giving a lowest id, a
 * highest id and the byte offset of the block's first entry. Each entry has a 16-bit length,
 * 16-bit flags and then text. find picks the block whose range holds the id, steps through its
 * entries and decodes the chosen text by its flags. A read past the end of the bytes gives no
 * result.
 */
#include "MessageTable.h"

#include "TextEncoding.h"

namespace quillmark {

namespace {

// Returns nothing when fewer than four bytes remain at the offset; the offset is 64-bit, so at + 4
// cannot wrap.
std::optional<std::uint32_t> read32(std::span<const std::uint8_t> b, std::uint64_t at) {
  if (at + 4 > b.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::optional<std::uint16_t> read16(std::span<const std::uint8_t> b, std::uint64_t at) {
  if (at + 2 > b.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

} // namespace

std::optional<std::u16string> MessageTable::find(std::uint32_t id) const {
  const auto blockCount = read32(data_, 0);
  if (!blockCount) {
    return std::nullopt;
  }
  for (std::uint64_t block = 0; block < *blockCount; ++block) {
    // Headers follow the count; for example, block 2 starts at 4 + 2 * 12 = 28.
    const std::uint64_t at = 4 + block * 12;
    const auto low = read32(data_, at);
    const auto high = read32(data_, at + 4);
    const auto entries = read32(data_, at + 8);
    if (!low || !high || !entries) {
      return std::nullopt;
    }
    if (id < *low || id > *high) {
      continue;
    }
    // Entries follow one another; each length includes its four-byte head and is at least that,
    // so the walk ends at the end of the bytes at the latest.
    std::uint64_t entry = *entries;
    // Entries hold consecutive ids from low, so id 5 in a block starting at 3 skips two entries.
    for (std::uint32_t current = *low;; ++current) {
      const auto length = read16(data_, entry);
      const auto flags = read16(data_, entry + 2);
      if (!length || !flags || *length < 4 || entry + *length > data_.size()) {
        return std::nullopt;
      }
      if (current == id) {
        const auto text = data_.subspan(entry + 4, *length - 4u);
        if (*flags & 0x0001) {
          std::u16string result = utf16LeToText(text);
          // Cuts at the first NUL; when there is none, find gives npos and min keeps the whole
          // text.
          result.resize(std::min(result.find(u'\0'), result.size()));
          return result;
        }
        // Single-byte text ends at its first zero byte or at the end of the entry.
        std::size_t end = 0;
        while (end < text.size() && text[end] != 0) {
          ++end;
        }
        if (*flags & 0x0002) {
          return utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(text.data()), end));
        }
        return cp1252ToUtf16(text.first(end));
      }
      entry += *length;
    }
  }
  return std::nullopt;
}

} // namespace quillmark
