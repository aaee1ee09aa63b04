// Interned text storage.
#include "grid/StringPool.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace quillmark {

namespace {

constexpr std::size_t kFirstBlockUnits = 1024;
constexpr std::size_t kBlockUnits = std::size_t(1) << 19; // 1 MiB blocks
// A pool of this many texts has a lookup table beyond the nearer caches, and each lookup of a new
// text waits for memory; from then on the share of texts found again is checked every
// kCheckEvery lookups, so that a column of distinct texts is found out soon.
constexpr std::size_t kLargePool = 65536;
constexpr std::size_t kCheckEvery = 16384;
constexpr std::size_t kOwnBlockUnits = kBlockUnits / 4; // longer texts get a block of their own

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

std::uint64_t load64(const char16_t *units) {
  std::uint64_t word;
  std::memcpy(&word, units, sizeof word);
  return word;
}

// Reads every unit through whole eight-byte loads (the last one overlapping the one before), so
// that no load waits for narrower stores; a text of fewer than four units is taken as its first,
// middle and last unit, which are all of its units. Two independent lanes let the
// multiplications overlap.
std::uint32_t hashText(const char16_t *p, std::size_t n) {
  constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull;
  constexpr std::uint64_t k2 = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t a = k1 ^ (n * 0xFF51AFD7ED558CCDull);
  std::uint64_t b = k2;
  if (n < 4) {
    const std::uint64_t units =
        std::uint64_t{p[0]} | (std::uint64_t{p[n / 2]} << 16) | (std::uint64_t{p[n - 1]} << 32);
    b = (b ^ units) * k2;
  } else {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      a = (a ^ load64(p + i)) * k1;
      b = (b ^ load64(p + i + 4)) * k2;
      a ^= a >> 29;
      b ^= b >> 31;
    }
    if (n - i > 4) {
      a = (a ^ load64(p + i)) * k1;
      a ^= a >> 29;
    }
    b = (b ^ load64(p + n - 4)) * k2;
  }
  return static_cast<std::uint32_t>(mix(a ^ (b >> 7) ^ (b << 57)));
}

// Whether n units (at least one) are equal, by the same whole loads; long texts go to memcmp.
bool sameUnits(const char16_t *x, const char16_t *y, std::size_t n) {
  if (n < 4)
    return x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1];
  if (n > 32)
    return std::memcmp(x, y, n * sizeof(char16_t)) == 0;
  for (std::size_t i = 0; i + 4 < n; i += 4)
    if (load64(x + i) != load64(y + i))
      return false;
  return load64(x + n - 4) == load64(y + n - 4);
}

} // namespace

StringPool::StringPool() {
  clear();
}

void StringPool::clear() {
  entries_.clear();
  entries_.shrink_to_fit();
  entries_.push_back({u"", 0});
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
  if (entries_.size() >= 0xFFFFFFFEull)
    throw std::length_error("too many distinct cell texts");
  if (!deduplicating_) {
    const auto id = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({store(text), static_cast<std::uint32_t>(text.size())});
    return id;
  }
  const std::uint32_t hash = hashText(text.data(), text.size());
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].id != 0) {
    if (slots_[at].hash == hash) {
      const Entry &entry = entries_[slots_[at].id - 1];
      if (entry.length == text.size() && sameUnits(entry.data, text.data(), text.size())) {
        ++found_;
        ++lookups_;
        return slots_[at].id - 1;
      }
    }
    at = (at + 1) & mask;
  }
  const auto id = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back({store(text), static_cast<std::uint32_t>(text.size())});
  slots_[at] = Slot{id + 1, hash};
  if (entries_.size() * 2 > slots_.size())
    grow();
  // Once the table is large, a pool that finds fewer than half of its texts again gives up
  // looking; equal texts added from then on are stored once each.
  if (++lookups_ >= kCheckEvery) {
    if (entries_.size() >= kLargePool && found_ * 2 < lookups_) {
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
