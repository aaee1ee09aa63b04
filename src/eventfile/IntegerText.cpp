// Integer cell texts.
#include "eventfile/IntegerText.h"

#include "eventfile/ConversionError.h"
#include "platform/AsciiCase.h"

namespace quillmark {

std::size_t appendIntegerText(std::int32_t value, char16_t *out) {
  char16_t digits[12];
  std::size_t count = 0;
  // Negating in unsigned arithmetic avoids overflow: -2147483648 gives the magnitude 2147483648.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Digits come out least significant first and are reversed below; for -120 the array holds 0, 2,
  // 1 and out gets "-120". The do-while yields "0" for zero.
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (value < 0)
    out[length++] = u'-';
  while (count > 0)
    out[length++] = digits[--count];
  return length;
}

std::u16string integerToText(std::int32_t value) {
  char16_t buffer[12];
  return std::u16string(buffer, appendIntegerText(value, buffer));
}

std::optional<std::int32_t> parseInteger(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }

  std::size_t digitsStart = i;
  bool hex = false;
  if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    digitsStart = i + 1;
  } else if (i + 1 < text.size() && text[i] == u'0' &&
             (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    digitsStart = i + 2;
  }
  // Empty text, a lone sign or a bare prefix such as "0x" has no digits and fails.
  if (digitsStart >= text.size())
    return std::nullopt;

  std::uint64_t value = 0;
  if (hex) {
    for (std::size_t k = digitsStart; k < text.size(); ++k) {
      const int digit = ascii::hexDigit(text[k]);
      if (digit < 0)
        return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
      if (value > 0xFFFFFFFFull)
        return std::nullopt;
    }
    const auto pattern = static_cast<std::uint32_t>(value);
    // The sign negates the bit pattern: "-$1" and "$FFFFFFFF" both give -1.
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
  }

  // A negative value may reach one more than a positive one, so "-2147483648" parses but
  // "2147483648" fails.
  const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  for (std::size_t k = digitsStart; k < text.size(); ++k) {
    const char16_t c = text[k];
    // Any other unit fails the text, including a trailing space.
    if (c < u'0' || c > u'9')
      return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - u'0');
    if (value > limit)
      return std::nullopt;
  }
  const auto magnitude = static_cast<std::uint32_t>(value);
  return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

std::int32_t integerFromCellText(std::u16string_view text) {
  // Only the truly empty text gives 0; all spaces fails in parseInteger and raises.
  if (text.empty())
    return 0;
  if (auto value = parseInteger(text))
    return *value;
  throw ConversionError(text);
}

} // namespace quillmark
