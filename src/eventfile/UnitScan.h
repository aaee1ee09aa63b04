// Scans of UTF-16 units for a few marked values, eight units at a time where the CPU allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmark::unitscan {

// The units among the first count (at most 64) equal to one of a, b, c, d, e, as a mask whose bit
// i stands for units[i]. A parser walks the set bits instead of testing every unit.
inline std::uint64_t maskOfAny(const char16_t *units, std::size_t count, char16_t a, char16_t b,
                               char16_t c, char16_t d, char16_t e) {
  std::uint64_t mask = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const auto narrow = [](char16_t u) { return u >= 0x01 && u <= 0xFE; };
  if (narrow(a) && narrow(b) && narrow(c) && narrow(d) && narrow(e)) {
    // Sixteen units packed to bytes with saturation: a unit above 0xFF becomes 0x00 or 0xFF,
    // which no value sought here equals, so the bytes compare as the units would.
    const __m128i ba = _mm_set1_epi8(static_cast<char>(a));
    const __m128i bb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i bc = _mm_set1_epi8(static_cast<char>(c));
    const __m128i bd = _mm_set1_epi8(static_cast<char>(d));
    const __m128i be = _mm_set1_epi8(static_cast<char>(e));
    for (; i + 16 <= count; i += 16) {
      __m128i low;
      __m128i high;
      std::memcpy(&low, units + i, sizeof low);
      std::memcpy(&high, units + i + 8, sizeof high);
      const __m128i bytes = _mm_packus_epi16(low, high);
      const __m128i hits = _mm_or_si128(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, ba), _mm_cmpeq_epi8(bytes, bb)),
                       _mm_or_si128(_mm_cmpeq_epi8(bytes, bc), _mm_cmpeq_epi8(bytes, bd))),
          _mm_cmpeq_epi8(bytes, be));
      mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << i;
    }
  }
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
  const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
  const __m128i vd = _mm_set1_epi16(static_cast<short>(d));
  const __m128i ve = _mm_set1_epi16(static_cast<short>(e));
  const auto hits = [&](const char16_t *at) {
    __m128i block;
    std::memcpy(&block, at, sizeof block);
    return _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, va), _mm_cmpeq_epi16(block, vb)),
                     _mm_or_si128(_mm_cmpeq_epi16(block, vc), _mm_cmpeq_epi16(block, vd))),
        _mm_cmpeq_epi16(block, ve));
  };
  // Two blocks of eight 16-bit results pack into sixteen bytes, one mask bit per unit.
  for (; i + 16 <= count; i += 16) {
    const __m128i packed = _mm_packs_epi16(hits(units + i), hits(units + i + 8));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(packed))) << i;
  }
  if (i + 8 <= count) {
    const __m128i packed = _mm_packs_epi16(hits(units + i), _mm_setzero_si128());
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(packed))) << i;
    i += 8;
  }
#endif
  for (; i < count; ++i) {
    const char16_t u = units[i];
    if (u == a || u == b || u == c || u == d || u == e)
      mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// Whether any unit equals a or b.
inline bool containsEither(const char16_t *units, std::size_t count, char16_t a, char16_t b) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
  __m128i any = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    __m128i block;
    std::memcpy(&block, units + i, sizeof block);
    any = _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi16(block, va), _mm_cmpeq_epi16(block, vb)));
  }
  if (_mm_movemask_epi8(any) != 0)
    return true;
#endif
  for (; i < count; ++i)
    if (units[i] == a || units[i] == b)
      return true;
  return false;
}

// Whether any unit equals a, b or c.
inline bool containsAny(const char16_t *units, std::size_t count, char16_t a, char16_t b,
                        char16_t c) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
  const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
  __m128i any = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    __m128i block;
    std::memcpy(&block, units + i, sizeof block);
    any = _mm_or_si128(
        any, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, va), _mm_cmpeq_epi16(block, vb)),
                          _mm_cmpeq_epi16(block, vc)));
  }
  if (_mm_movemask_epi8(any) != 0)
    return true;
#endif
  for (; i < count; ++i)
    if (units[i] == a || units[i] == b || units[i] == c)
      return true;
  return false;
}

} // namespace quillmark::unitscan
