// The reader's Unicode upper case and trimming.
#include "eventlog/TextCase.h"

#include "platform/AsciiCase.h"

namespace quillmark {

// Checks ranges in ascending order of code unit; each branch either subtracts the fixed distance
// from a lower-case unit to its upper case or returns the unit unchanged.
char16_t UnicodeUpperCase(char16_t c) {
  if (c < 0x80)
    return ascii::upper(c);
  if (c < 0x100) {
    if (c == 0xB5)
      return 0x039C; // micro sign
    if (c == 0xFF)
      return 0x0178;
    // Latin-1 lower case sits 0x20 above its upper case, so 0xE9 becomes 0xC9; 0xF7 in the middle
    // of the run is excluded.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
      return static_cast<char16_t>(c - 0x20);
    return c;
  }
  if (c < 0x180) {
    if (c == 0x0131)
      return u'I';
    if (c == 0x017F)
      return u'S';
    // Pairs upper/lower; the two runs below start their pairs on an odd code.
    const bool oddPairs = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    // 0x0149 is odd and outside both shifted runs, so without this test the default rule would
    // turn it into 0x0148.
    if (c == 0x0138 || c == 0x0149)
      return c;
    // In the shifted runs the lower case is even, so 0x013A becomes 0x0139; elsewhere in the block
    // it is odd, so 0x0101 becomes 0x0100.
    if (oddPairs)
      return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  }
  if (c >= 0x03B1 && c <= 0x03CB)
    return c == 0x03C2 ? 0x03A3 : static_cast<char16_t>(c - 0x20);
  if (c == 0x03AC)
    return 0x0386;
  if (c >= 0x03AD && c <= 0x03AF)
    return static_cast<char16_t>(c - 0x25);
  if (c == 0x03CC)
    return 0x038C;
  if (c == 0x03CD || c == 0x03CE)
    return static_cast<char16_t>(c - 0x3F);
  if (c >= 0x0430 && c <= 0x044F)
    return static_cast<char16_t>(c - 0x20);
  if (c >= 0x0450 && c <= 0x045F)
    return static_cast<char16_t>(c - 0x50);
  if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F))
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  if (c >= 0x04C1 && c <= 0x04CE)
    return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
  if (c == 0x04CF)
    return 0x04C0;
  if (c >= 0x0561 && c <= 0x0586)
    return static_cast<char16_t>(c - 0x30);
  // Same odd-lower pairing as above, with 0x1E96 to 0x1E9F left unchanged.
  if (c >= 0x1E00 && c <= 0x1EFF && c != 0x1E96 && !(c >= 0x1E97 && c <= 0x1E9F))
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  if (c >= 0xFF41 && c <= 0xFF5A)
    return static_cast<char16_t>(c - 0x20);
  return c;
}

// Maps unit by unit, so the result always has the input's length; surrogate units fall outside
// every range and stay unchanged.
std::u16string UnicodeUpperCase(const std::u16string &text) {
  std::u16string result(text);
  for (char16_t &c : result)
    c = UnicodeUpperCase(c);
  return result;
}

std::u16string Trim(const std::u16string &text) {
  std::size_t first = 0, last = text.size();
  // An empty or all-blank text ends with first equal to last, giving an empty string.
  while (first < last && text[first] <= 0x20)
    ++first;
  while (last > first && text[last - 1] <= 0x20)
    --last;
  return text.substr(first, last - first);
}

void TrimInPlace(std::u16string &text) {
  std::size_t last = text.size();
  // The tail is trimmed first so the head scan stops at the new end; an all-blank text becomes
  // empty through resize(0).
  while (last > 0 && text[last - 1] <= 0x20)
    --last;
  text.resize(last);
  std::size_t first = 0;
  while (first < last && text[first] <= 0x20)
    ++first;
  text.erase(0, first);
}

} // namespace quillmark
