// Little-endian integer reads from byte buffers: the one byte reader every parser of outside bytes
// uses, so that offset arithmetic is done in 64 bits and checked in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quillmark::le {

// True when size bytes starting at offset lie inside a buffer of total bytes. Written so that no
// addition can wrap, whatever the offset.
constexpr bool fits(std::uint64_t total, std::uint64_t offset, std::uint64_t size) {
  return offset <= total && size <= total - offset;
}

// Unchecked reads: the caller has already established that the bytes are there.
inline std::uint16_t u16(const std::uint8_t *p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t u32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t u64(const std::uint8_t *p) {
  return static_cast<std::uint64_t>(u32(p)) | static_cast<std::uint64_t>(u32(p + 4)) << 32;
}

// Checked reads: nothing when the value does not lie wholly inside the bytes.
inline std::optional<std::uint16_t> u16(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  if (!fits(bytes.size(), offset, 2))
    return std::nullopt;
  return u16(bytes.data() + offset);
}
inline std::optional<std::uint32_t> u32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  if (!fits(bytes.size(), offset, 4))
    return std::nullopt;
  return u32(bytes.data() + offset);
}
inline std::optional<std::uint64_t> u64(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  if (!fits(bytes.size(), offset, 8))
    return std::nullopt;
  return u64(bytes.data() + offset);
}

} // namespace quillmark::le
