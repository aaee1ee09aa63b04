// Case-blind text by the letters a to z alone: the one fold for names that are compared without
// regard to the case of those letters only (computer, variable, account and file names).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark::ascii {

// c with a to z made upper case; every other unit stays as it is.
constexpr char16_t upper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}
constexpr char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The value of the hexadecimal digit c (0 to 9, a to f in either case), or -1 when it is none.
constexpr int hexDigit(char16_t c) {
  const char16_t u = upper(c);
  if (u >= u'0' && u <= u'9')
    return u - u'0';
  if (u >= u'A' && u <= u'F')
    return u - u'A' + 10;
  return -1;
}

inline std::u16string upperCase(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t &c : result)
    c = upper(c);
  return result;
}

// Equal when the texts agree after a to z are made upper case.
template <typename Char>
bool sameText(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i]))
      return false;
  return true;
}
inline bool sameText(std::u16string_view a, std::u16string_view b) {
  return sameText<char16_t>(a, b);
}
inline bool sameText(std::string_view a, std::string_view b) {
  return sameText<char>(a, b);
}

} // namespace quillmark::ascii
