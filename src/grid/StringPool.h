// Distinct texts of one text column, stored once each and addressed by a 32-bit id.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quillmark {

// Texts are copied into large blocks that never move, so a view stays valid until clear().
// Equal texts get the same id: event logs repeat sources, users, computers and messages a lot.
// A large pool whose texts are mostly different (time stamps, messages) stops looking for equal
// texts, since the lookups would cost more than they save. Id 0 is always the empty text. Ids of
// texts no cell uses any more are kept until clear().
class StringPool {
public:
  StringPool();
  StringPool(const StringPool &) = delete;
  StringPool &operator=(const StringPool &) = delete;

  std::uint32_t intern(std::u16string_view text);
  std::u16string_view view(std::uint32_t id) const {
    const Entry &entry = entries_[id];
    return {entry.data, entry.length};
  }
  std::size_t size() const { return entries_.size(); }
  void clear();
  // Bytes held for texts, entries and the lookup table.
  std::size_t memoryUsage() const;

private:
  struct Entry {
    const char16_t *data;
    std::uint32_t length;
  };

  const char16_t *store(std::u16string_view text);
  void grow();

  std::vector<Entry> entries_;
  // The lookup table, open addressing: each slot holds the id + 1 (0 when free) and the text's
  // hash, so that a probe reaches an entry only when the hashes match.
  struct Slot {
    std::uint32_t id;
    std::uint32_t hash;
  };
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  std::size_t blockUsed_ = 0;
  std::size_t blockSize_ = 0;
  std::size_t reservedUnits_ = 0;
  bool deduplicating_ = true;
  std::size_t lookups_ = 0; // since the last check of the share of texts found again
  std::size_t found_ = 0;
};

} // namespace quillmark
