// The texts of integer cells: decimal output and the signed 32-bit parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// Decimal digits with a leading "-" when negative; no plus sign, no leading zeros.
std::u16string integerToText(std::int32_t value);
// Appends the same text to out and returns the number of units appended (at most 11).
std::size_t appendIntegerText(std::int32_t value, char16_t *out);

// Leading spaces, one optional sign, then decimal digits within the signed 32-bit range, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X" whose value fits in 32 bits (taken as a
// two's-complement pattern). Nothing may follow the digits. No value when the text does not parse.
std::optional<std::int32_t> parseInteger(std::u16string_view text);

// The cell rule for setting an integer from a text: the empty text gives 0; a text that does not
// parse raises ConversionError.
std::int32_t integerFromCellText(std::u16string_view text);

} // namespace quillmark
