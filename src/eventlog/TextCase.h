// The reader's Unicode upper case (for its source filter) and trimming; comparisons by the
// letters a to z alone go through platform/AsciiCase.h.
#pragma once

#include <string>

namespace quillmark {

// Upper case of one UTF-16 unit by the Unicode simple mapping (Latin, Greek, Cyrillic,
// Armenian, full-width Latin); units outside those blocks stay as they are.
char16_t UnicodeUpperCase(char16_t c);
std::u16string UnicodeUpperCase(const std::u16string &text);

// The text without leading and trailing characters from U+0000 to U+0020.
std::u16string Trim(const std::u16string &text);
void TrimInPlace(std::u16string &text);

} // namespace quillmark
