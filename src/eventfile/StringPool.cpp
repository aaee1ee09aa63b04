// Interned text storage.
#include "eventfile/StringPool.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace quillmark {

namespace {

constexpr std::size_t kFirstBlockUnits = 1024;
constexpr std::size_t kBlockUnits = std::size_t(1) << 19; // 1 MiB blocks
constexpr std::size_t kCheckEvery = 65536;
constexpr std::size_t kOwnBlockUnits = kBlockUnits / 4; // longer texts get a block of their own

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

std::uint32_t hashText(std::u16string_view text) {
  // The length enters the seed, so texts whose zero-padded tails match still start apart; four
  // units are read per 64-bit word.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (text.size() * 0xFF51AFD7ED558CCDull);
  const char16_t *p = text.data();
  std::size_t left = text.size();
  while (left >= 4) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    p += 4;
    left -= 4;
  }
  std::uint64_t tail = 0;
  if (left > 0)
    std::memcpy(&tail, p, left * sizeof(char16_t));
  h = (h ^ tail) * 0x9E3779B97F4A7C15ull;
  // Only 32 bits are kept; slots compare them before the full text.
  return static_cast<std::uint32_t>(mix(h));
}

} // namespace

StringPool::StringPool() {
  clear();
}

void StringPool::clear() {
  entries_.clear();
  entries_.shrink_to_fit();
  // Entry 0 is the empty text, so intern answers 0 for empty input and new ids start at 1.
  entries_.push_back({u"", 0});
  // The slot count stays a power of two, so hash & mask picks a slot.
  slots_.assign(64, Slot{0, 0});
  blocks_.clear();
  blockUsed_ = 0;
  blockSize_ = 0;
  reservedUnits_ = 0;
  deduplicating_ = true;
  lookups_ = 0;
  found_ = 0;
}

std::size_t StringPool::memoryUsage() const {
  // Counts whole block capacity, because space left at a block's end is never reused.
  return entries_.capacity() * sizeof(Entry) + slots_.capacity() * sizeof(Slot) +
         blocks_.capacity() * sizeof(blocks_[0]) + reservedUnits_ * sizeof(char16_t);
}

const char16_t *StringPool::store(std::u16string_view text) {
  if (text.size() >= kOwnBlockUnits) {
    auto block = std::make_unique_for_overwrite<char16_t[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size() * sizeof(char16_t));
    const char16_t *data = block.get();
    // Keep the current block last so that short texts go on filling it.
    blocks_.insert(blocks_.end() - (blocks_.empty() ? 0 : 1), std::move(block));
    reservedUnits_ += text.size();
    return data;
  }
  if (blocks_.empty() || blockUsed_ + text.size() > blockSize_) {
    // Blocks start small, so that a grid of a few rows stays small, and double up to 1 MiB.
    std::size_t units = blockSize_ == 0 ? kFirstBlockUnits : std::min(blockSize_ * 2, kBlockUnits);
    // Sizes run 1024, 2048 and so on up to 524288 units. A 5000-unit text after a full first block
    // gets 8192.
    while (units < text.size())
      units *= 2;
    blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(units));
    blockSize_ = units;
    blockUsed_ = 0;
    reservedUnits_ += units;
  }
  char16_t *data = blocks_.back().get() + blockUsed_;
  std::memcpy(data, text.data(), text.size() * sizeof(char16_t));
  blockUsed_ += text.size();
  return data;
}

void StringPool::grow() {
  // Reinserts every used slot by linear probing into twice as many slots; ids and entries are
  // untouched.
  std::vector<Slot> slots(slots_.size() * 2, Slot{0, 0});
  const std::size_t mask = slots.size() - 1;
  for (const Slot &slot : slots_) {
    if (slot.id == 0)
      continue;
    std::size_t at = slot.hash & mask;
    while (slots[at].id != 0)
      at = (at + 1) & mask;
    slots[at] = slot;
  }
  slots_.swap(slots);
}

std::uint32_t StringPool::intern(std::u16string_view text) {
  if (text.empty())
    return 0;
  if (!std::in_range<std::uint32_t>(text.size()))
    throw std::length_error("cell text too long");
  // Keeps id + 1 within the 32-bit slot field.
  if (entries_.size() >= 0xFFFFFFFEull)
    throw std::length_error("too many distinct cell texts");
  if (!deduplicating_) {
    const auto id = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({store(text), static_cast<std::uint32_t>(text.size())});
    return id;
  }
  const std::uint32_t hash = hashText(text);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  // Linear probing. The table stays at most half full, so a free slot ends each probe; units are
  // compared only when hashes match.
  while (slots_[at].id != 0) {
    if (slots_[at].hash == hash) {
      const Entry &entry = entries_[slots_[at].id - 1];
      if (entry.length == text.size() &&
          std::memcmp(entry.data, text.data(), text.size() * sizeof(char16_t)) == 0) {
        ++found_;
        ++lookups_;
        return slots_[at].id - 1;
      }
    }
    at = (at + 1) & mask;
  }
  const auto id = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back({store(text), static_cast<std::uint32_t>(text.size())});
  // The free slot that ended the probe takes the new id + 1.
  slots_[at] = Slot{id + 1, hash};
  // With 64 slots, the entry that makes 33 doubles the table to 128.
  if (entries_.size() * 2 > slots_.size())
    grow();
  // Once the table is large, a pool that finds fewer than half of its texts again gives up
  // looking; equal texts added from then on are stored once each.
  if (++lookups_ >= kCheckEvery) {
    // For example, 20000 hits in 65536 lookups is under half. The table is then freed, and
    // deduplication stays off until clear().
    if (entries_.size() >= kCheckEvery && found_ * 2 < lookups_) {
      deduplicating_ = false;
      slots_.clear();
      slots_.shrink_to_fit();
    }
    lookups_ = 0;
    found_ = 0;
  }
  return id;
}

} // namespace quillmark
