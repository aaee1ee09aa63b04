// Conversions between UTF-8 (file names, command lines) and the library's UTF-16 texts.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// Malformed UTF-8 sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

// Lone surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

} // namespace quillmark
