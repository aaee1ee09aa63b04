// Distinct texts of one text column, stored once each and addressed by a 32-bit id.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quillmark {

// Texts are copied into large blocks that never move, so a view stays valid until clear().
// Equal texts get the same id: event logs repeat sources, users, computers and messages a lot.
// Id 0 is always the empty text. Ids of texts no cell uses any more are kept until clear().
class StringPool {
public:
  StringPool();
  StringPool(const StringPool &) = delete;
  StringPool &operator=(const StringPool &) = delete;

  std::uint32_t intern(std::u16string_view text);
  std::u16string_view view(std::uint32_t id) const {
    const Entry &entry = FEntries[id];
    return {entry.data, entry.length};
  }
  std::size_t size() const { return FEntries.size(); }
  void clear();
  // Bytes held for texts, entries and the lookup table.
  std::size_t memoryUsage() const;

private:
  struct Entry {
    const char16_t *data;
    std::uint32_t length;
    std::uint32_t hash;
  };

  const char16_t *store(std::u16string_view text);
  void grow();

  std::vector<Entry> FEntries;
  std::vector<std::uint32_t> FSlots; // id + 1 per used slot, 0 for a free slot
  std::vector<std::unique_ptr<char16_t[]>> FBlocks;
  std::size_t FBlockUsed = 0;
  std::size_t FBlockSize = 0;
  std::size_t FReservedUnits = 0;
};

} // namespace quillmark
