/*
 * Converts between byte encodings and UTF-16 and upper-cases single UTF-16 units, which
 * equalsIgnoreCase compares pairwise. Case mapping uses the invariant locale on Windows and a
 * C.UTF-8 locale object elsewhere, so the process locale never changes the result.
 */
#include "platform/offline/files/TextEncoding.h"

#include "platform/AsciiCase.h"
#include "platform/LittleEndian.h"

#include <clocale>
#include <cwctype>
#ifdef _WIN32
#include <windows.h>
#else
#include <locale.h>
#endif

namespace quillmark {

#ifndef _WIN32
namespace {

// The case tables of the C.UTF-8 locale, independent of the process locale.
locale_t unicodeLocale() {
  // Made once on first use; when the C.UTF-8 locale is unavailable this is the null locale, and
  // upperChar then leaves non-ASCII units unchanged.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

} // namespace
#endif

std::u16string cp1252ToUtf16(std::span<const std::uint8_t> bytes) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::u16string out;
  out.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    // Only 0x80 to 0x9F differ from Latin-1 and go through the table; every other byte is the code
    // point of the same value.
    out.push_back(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

std::u16string utf16LeToText(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // The test i + 1 < size stops before an odd last byte, so five bytes give two units.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<char16_t>(le::u16(bytes.data() + i)));
  }
  return out;
}

std::string textToUtf16Le(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

char16_t upperChar(char16_t c) {
  if (c < 0x80) {
    return ascii::upper(c);
  }
  // A lone surrogate half has no case of its own, so it is returned as it is.
  if (c >= 0xD800 && c <= 0xDFFF) {
    return c;
  }
#ifdef _WIN32
  // The invariant locale's case tables, independent of the user's language.
  wchar_t upper = static_cast<wchar_t>(c);
  const wchar_t in = upper;
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &in, 1, &upper, 1, nullptr, nullptr,
                    0) != 1)
    return c;
  return static_cast<char16_t>(upper);
#else
  const locale_t locale = unicodeLocale();
  if (locale == static_cast<locale_t>(0)) {
    return c;
  }
  const wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
  // A mapping that leaves the basic plane has no single-character form here.
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
#endif
}

std::u16string upperText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t &c : out) {
    c = upperChar(c);
  }
  return out;
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Equal units skip the case lookup; comparing unit by unit is why the lengths must match
    // first.
    if (a[i] != b[i] && upperChar(a[i]) != upperChar(b[i])) {
      return false;
    }
  }
  return true;
}

} // namespace quillmark
