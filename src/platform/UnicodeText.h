// Conversions between UTF-16 texts and the UTF-8 byte strings of file names and messages.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::utf {

// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
// Malformed sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

} // namespace quillmark::utf
