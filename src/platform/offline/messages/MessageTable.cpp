/*
 * Looks up a message by id in a message table's bytes: a block count, blocks of low id, high id
 * and entry offset, then each block's run of length-prefixed entries.
 */
#include "platform/offline/messages/MessageTable.h"

#include "platform/offline/files/TextEncoding.h"

#include "platform/LittleEndian.h"

namespace quillmark {

std::optional<std::u16string> MessageTable::find(std::uint32_t id) const {
  const auto blockCount = le::u32(data_, 0);
  if (!blockCount) {
    return std::nullopt;
  }
  for (std::uint64_t block = 0; block < *blockCount; ++block) {
    // The count takes bytes 0 to 3 and each block 12 bytes, so block 1 starts at 16.
    const std::uint64_t at = 4 + block * 12;
    const auto low = le::u32(data_, at);
    const auto high = le::u32(data_, at + 4);
    const auto entries = le::u32(data_, at + 8);
    // A block or entry that cannot be read ends the whole search rather than skipping to the next
    // block.
    if (!low || !high || !entries) {
      return std::nullopt;
    }
    if (id < *low || id > *high) {
      continue;
    }
    // Entries follow one another; each length includes its four-byte head and is at least that,
    // so the walk ends at the end of the bytes at the latest.
    std::uint64_t entry = *entries;
    for (std::uint32_t current = *low;; ++current) {
      const auto length = le::u16(data_, entry);
      const auto flags = le::u16(data_, entry + 2);
      if (!length || !flags || *length < 4 || !le::fits(data_.size(), entry, *length)) {
        return std::nullopt;
      }
      if (current == id) {
        const auto text = data_.subspan(entry + 4, *length - 4u);
        // Flag 1 means UTF-16LE text, flag 2 UTF-8, neither code page 1252; each is cut at its
        // first zero.
        if (*flags & 0x0001) {
          std::u16string result = utf16LeToText(text);
          result.resize(std::min(result.find(u'\0'), result.size()));
          return result;
        }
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
