// Letter-case helpers for the reader's case-blind comparisons.
#pragma once

#include <string>

namespace quillmark {

// Upper case of one UTF-16 unit by the Unicode simple mapping (Latin, Greek, Cyrillic,
// Armenian, full-width Latin); units outside those blocks stay as they are.
char16_t UnicodeUpperCase(char16_t c);
std::u16string UnicodeUpperCase(const std::u16string &text);

// Upper case of the letters a to z only.
std::u16string AsciiUpperCase(const std::u16string &text);

// Equal when the texts agree after mapping a to z to upper case.
bool SameTextAscii(const std::u16string &a, const std::u16string &b);

// The text without leading and trailing characters from U+0000 to U+0020.
std::u16string Trim(const std::u16string &text);
void TrimInPlace(std::u16string &text);

} // namespace quillmark
