// UTF-16 texts of the library as the wide-character texts of the Windows API, and back.
#pragma once

#include <cwchar>
#include <string>
#include <string_view>

namespace quillmark::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

inline const wchar_t *wide(const std::u16string &text) {
  return reinterpret_cast<const wchar_t *>(text.c_str());
}

// Null for an empty text: the API's way of saying "this computer" or "no name".
inline const wchar_t *wideOrNull(const std::u16string &text) {
  return text.empty() ? nullptr : wide(text);
}

inline std::u16string fromWide(const wchar_t *text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t *>(text), length);
}

// The text up to the first NUL, reading no further than capacity characters.
inline std::u16string fromWideBuffer(const wchar_t *buffer, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && buffer[length] != L'\0')
    ++length;
  return fromWide(buffer, length);
}

} // namespace quillmark::win32
