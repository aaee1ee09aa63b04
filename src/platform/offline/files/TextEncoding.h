// Text conversions and case-blind comparison used by the offline platform.
#pragma once

#include "platform/Utf.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillmark {

// Windows code page 1252 to UTF-16 (undefined bytes map to the C1 control of the same value).
std::u16string cp1252ToUtf16(std::span<const std::uint8_t> bytes);
// Little-endian UTF-16 bytes to text; an odd last byte is dropped.
std::u16string utf16LeToText(std::span<const std::uint8_t> bytes);
// Text to little-endian UTF-16 bytes.
std::string textToUtf16Le(std::u16string_view text);

// Upper case with the Unicode simple mapping for characters of the basic plane.
char16_t upperChar(char16_t c);
std::u16string upperText(std::u16string_view text);
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

} // namespace quillmark
