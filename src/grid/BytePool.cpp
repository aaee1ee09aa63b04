// Byte strings packed into a text pool.
#include "grid/BytePool.h"

namespace quillmark {

std::uint32_t BytePool::intern(std::span<const std::uint8_t> bytes) {
  // Empty data is id 0 and never reaches the pool.
  if (bytes.empty())
    return 0;
  const std::size_t n = bytes.size();
  // One header unit plus half the bytes rounded up; for example, 3 bytes need 3 units, with a
  // header of 1.
  packed_.assign(1 + (n + 1) / 2, u'\0');
  packed_[0] = static_cast<char16_t>(n & 1);
  for (std::size_t i = 0; i < n; ++i) {
    char16_t &unit = packed_[1 + i / 2];
    // An even-index byte goes into the high half and the next byte into the low half.
    unit = static_cast<char16_t>(unit | (i % 2 == 0 ? bytes[i] << 8 : bytes[i]));
  }
  return units_.intern(packed_);
}

std::vector<std::uint8_t> BytePool::bytes(std::uint32_t id) const {
  const std::u16string_view packed = units_.view(id);
  if (packed.empty())
    return {};
  // The size is twice the data units, less one when the header is odd; for example, 3 units with
  // header 1 give 3 bytes.
  const std::size_t n = 2 * (packed.size() - 1) - (packed[0] != 0 ? 1 : 0);
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t unit = packed[1 + i / 2];
    out[i] = static_cast<std::uint8_t>(i % 2 == 0 ? unit >> 8 : unit & 0xFF);
  }
  return out;
}

} // namespace quillmark
