// The stored event record layout: field offsets and bounded reads of its UTF-16 texts.
#pragma once

#include "platform/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Length in units of the NUL-terminated UTF-16 text at byte offset at, which ends at its NUL
// or at the end of the bytes.
inline std::size_t textLength(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at >= bytes.size())
    return 0;
  const std::uint8_t *p = bytes.data() + at;
  const std::size_t units = (bytes.size() - at) / 2;
  std::size_t n = 0;
  // A zero unit is a zero 16-bit load whatever the byte order.
#if defined(__SSE2__)
  // Eight units at a time while they lie within the bytes.
  for (; n + 8 <= units; n += 8) {
    __m128i block;
    std::memcpy(&block, p + 2 * n, sizeof block);
    const int zero = _mm_movemask_epi8(_mm_cmpeq_epi16(block, _mm_setzero_si128()));
    if (zero != 0)
      return n + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(zero))) / 2;
  }
#endif
  for (std::uint16_t unit; n < units; ++n) {
    std::memcpy(&unit, p + 2 * n, 2);
    if (unit == 0)
      break;
  }
  return n;
}

// Copies n units of text from byte offset at (measured by textLength) to out.
inline void copyText(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t n,
                     char16_t *out) {
  const std::uint8_t *p = bytes.data() + at;
  if constexpr (std::endian::native == std::endian::little) {
    if (n > 0)
      std::memcpy(out, p, 2 * n);
  } else {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = static_cast<char16_t>(le::u16(p + 2 * i));
  }
}

// The NUL-terminated UTF-16 text at byte offset at; a text without its NUL ends at the end of
// the bytes (an odd last byte is dropped). next receives the offset after the NUL.
// textInto replaces out's contents with it, reusing out's room.
inline void textInto(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t &next,
                     std::u16string &out) {
  out.clear();
  if (at >= bytes.size()) {
    next = bytes.size();
    return;
  }
  const std::size_t n = textLength(bytes, at);
  out.resize(n);
  copyText(bytes, at, n, out.data());
  next = std::min(at + 2 * (n + 1), bytes.size());
}

inline std::u16string text(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t &next) {
  std::u16string result;
  textInto(bytes, at, next, result);
  return result;
}

} // namespace quillmark::evtrecord
