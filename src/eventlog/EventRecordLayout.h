// The stored event record layout: field offsets and bounded little-endian reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quillmark::evtrecord {

inline constexpr std::size_t length = 0;
inline constexpr std::size_t reserved = 4;
inline constexpr std::size_t recordNumber = 8;
inline constexpr std::size_t timeGenerated = 12;
inline constexpr std::size_t timeWritten = 16;
inline constexpr std::size_t eventId = 20;
inline constexpr std::size_t eventType = 24;
inline constexpr std::size_t numStrings = 26;
inline constexpr std::size_t eventCategory = 28;
inline constexpr std::size_t reservedFlags = 30;
inline constexpr std::size_t closingRecordNumber = 32;
inline constexpr std::size_t stringOffset = 36;
inline constexpr std::size_t userSidLength = 40;
inline constexpr std::size_t userSidOffset = 44;
inline constexpr std::size_t dataLength = 48;
inline constexpr std::size_t dataOffset = 52;
inline constexpr std::size_t sourceName = 56;
// The fixed part before the source name.
inline constexpr std::size_t fixedSize = 56;
// "LfLe", the value of Reserved in every stored record.
inline constexpr std::uint32_t signature = 0x654C664C;

inline std::uint16_t u16(const std::uint8_t *p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t u32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The NUL-terminated UTF-16 text at byte offset at; a text without its NUL ends at the end of
// the bytes (an odd last byte is dropped). next receives the offset after the NUL.
inline std::u16string text(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t &next) {
  std::u16string result;
  if (at >= bytes.size()) {
    next = bytes.size();
    return result;
  }
  const std::uint8_t *p = bytes.data() + at;
  const std::size_t units = (bytes.size() - at) / 2;
  std::size_t n = 0;
  while (n < units && (p[2 * n] | p[2 * n + 1]) != 0)
    ++n;
  result.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    result[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  next = n < units ? at + 2 * (n + 1) : bytes.size();
  return result;
}

} // namespace quillmark::evtrecord
