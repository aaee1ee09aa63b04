// JSON text for the dump tool.
#include "JsonWriter.h"

#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmark {

namespace {

// Units converted per piece of a long string: the output of one piece (at most 6 bytes a unit)
// fits the buffer without growing it.
constexpr std::size_t kPieceUnits = 16384;

bool isHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

char *escapeUnit(char *d, unsigned unit) {
  static constexpr char hex[] = "0123456789abcdef";
  *d++ = '\\';
  *d++ = 'u';
  for (int shift = 12; shift >= 0; shift -= 4)
    *d++ = hex[(unit >> shift) & 0xF];
  return d;
}

// The JSON form of each unit below U+0100: at most 6 bytes, copied 8 at a time.
struct ByteForm {
  char text[7];
  std::uint8_t length;
};
static_assert(sizeof(ByteForm) == 8);
struct ByteForms {
  ByteForm forms[256];
  constexpr ByteForms() : forms() {
    constexpr char hex[] = "0123456789abcdef";
    for (unsigned c = 0; c < 256; ++c) {
      ByteForm &f = forms[c];
      for (char &k : f.text)
        k = 0;
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        for (int k = 0; k < 6; ++k)
          f.text[k] = escaped[k];
        f.length = 6;
      } else if (c == '"' || c == '\\') {
        f.text[0] = '\\';
        f.text[1] = static_cast<char>(c);
        f.length = 2;
      } else if (c < 0x80) {
        f.text[0] = static_cast<char>(c);
        f.length = 1;
      } else {
        f.text[0] = static_cast<char>(0xC0 | (c >> 6));
        f.text[1] = static_cast<char>(0x80 | (c & 0x3F));
        f.length = 2;
      }
    }
  }
};
constexpr ByteForms byteForms;

// Writes the JSON form of the unit at s[i] (with s[i + 1] when the two make a surrogate pair,
// i + 1 < n) to d and returns the index of the next unit.
inline std::size_t encodeUnit(char *&d, const char16_t *s, std::size_t i, std::size_t n) {
  const char16_t c = s[i];
  if (c < 0x100) {
    const ByteForm &f = byteForms.forms[c];
    std::memcpy(d, &f, sizeof f); // the whole form, its length byte after the text
    d += f.length;
  } else if (c < 0x800) {
    *d++ = static_cast<char>(0xC0 | (c >> 6));
    *d++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (isHighSurrogate(c) && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
    const std::uint32_t cp = 0x10000 + ((c - 0xD800u) << 10) + (s[i + 1] - 0xDC00u);
    *d++ = static_cast<char>(0xF0 | (cp >> 18));
    *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    return i + 2;
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    d = escapeUnit(d, c);
  } else {
    *d++ = static_cast<char>(0xE0 | (c >> 12));
    *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *d++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return i + 1;
}

// The JSON form of s[0, n) (without quotes) at d, which has room for 6 * n + 8 bytes; a high
// surrogate pairs only with a unit inside the range. Returns the end of what was written.
char *encode(char *d, const char16_t *s, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Blocks of eight units that are all printable ASCII other than " and \, the common case,
  // are written at once; in other blocks the units before the first special one are, and the
  // next block starts after that unit (texts with line breaks every few words stay fast).
  const __m128i below = _mm_set1_epi16(0x20);
  const __m128i above = _mm_set1_epi16(0x7E);
  const __m128i quote = _mm_set1_epi16(u'"');
  const __m128i backslash = _mm_set1_epi16(u'\\');
  while (i + 8 <= n) {
    __m128i block;
    std::memcpy(&block, s + i, sizeof block);
    // Units of 0x8000 and above are negative as signed and fall below 0x20.
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi16(block, below), _mm_cmpgt_epi16(block, above)),
        _mm_or_si128(_mm_cmpeq_epi16(block, quote), _mm_cmpeq_epi16(block, backslash)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    // All eight bytes are stored; d moves past the plain ones only. Each unit has room for 6
    // bytes, so the 8 written at d stay inside the room for the units from i on.
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(block, block));
    if (mask == 0) {
      d += 8;
      i += 8;
      continue;
    }
    const auto plain = static_cast<std::size_t>(std::countr_zero(mask) / 2);
    d += plain;
    i = encodeUnit(d, s, i + plain, n);
  }
#endif
  while (i < n)
    i = encodeUnit(d, s, i, n);
  return d;
}

} // namespace

void appendJsonString(OutputBuffer &out, std::u16string_view text) {
  const std::size_t n = text.size();
  if (n <= kPieceUnits) {
    char *d = out.room(6 * n + 10);
    *d++ = '"';
    d = encode(d, text.data(), n);
    *d++ = '"';
    out.commit(d);
    return;
  }
  out.append("\"");
  for (std::size_t i = 0; i < n;) {
    std::size_t end = std::min(n, i + kPieceUnits);
    // A surrogate pair is never cut between two pieces.
    if (end < n && isHighSurrogate(text[end - 1]))
      --end;
    char *d = out.room(6 * (end - i) + 8);
    out.commit(encode(d, text.data() + i, end - i));
    i = end;
  }
  out.append("\"");
}

void appendJsonNumber(OutputBuffer &out, double value) {
  char *d = out.room(32);
  out.commit(std::to_chars(d, d + 32, value).ptr);
}

void appendJsonNumber(OutputBuffer &out, std::uint64_t value) {
  char *d = out.room(24);
  out.commit(std::to_chars(d, d + 24, value).ptr);
}

void appendRecordJson(OutputBuffer &out, const TLogRecord &r) {
  out.append("{\"EventType\":");
  appendJsonNumber(out, static_cast<std::uint64_t>(r.EventType));
  out.append(",\"DateTime\":");
  appendJsonNumber(out, r.DateTime);
  out.append(",\"Source\":");
  appendJsonString(out, r.Source);
  out.append(",\"Category\":");
  appendJsonString(out, r.Category);
  out.append(",\"EventID\":");
  appendJsonNumber(out, static_cast<std::uint64_t>(r.EventID));
  out.append(",\"Username\":");
  appendJsonString(out, r.Username);
  out.append(",\"Domain\":");
  appendJsonString(out, r.Domain);
  out.append(",\"Computer\":");
  appendJsonString(out, r.Computer);
  out.append(",\"Description\":");
  appendJsonString(out, r.Description);
  out.append(",\"BinaryData\":");
  appendJsonString(out, r.BinaryData);
  out.append(",\"CharData\":");
  appendJsonString(out, r.CharData);
  out.append("}\n");
}

} // namespace quillmark
