/*
 * Converts provider identifiers between their 16 stored bytes and the braced hexadecimal text.
 * Both directions go through kOrder, which maps the i-th printed byte to its stored position and
 * so reverses the first three little-endian fields. Each field therefore reads most significant
 * byte first. Because parsing writes through the same table, the text guidText makes parses back
 * to the same bytes.
 */
#include "platform/ProviderGuid.h"

#include "platform/AsciiCase.h"

namespace quillmark {

namespace {

// Where each printed byte lies in the stored identifier.
constexpr std::size_t kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// Takes only values 0 to 15 and gives capital letters, so 0xAB prints as "AB".
char16_t hexDigit(unsigned value) {
  return static_cast<char16_t>(value < 10 ? u'0' + value : u'A' + (value - 10));
}

} // namespace

std::u16string guidText(const ProviderGuid &guid) {
  std::u16string text = u"{";
  for (std::size_t i = 0; i < 16; ++i) {
    // The dashes before printed bytes 4, 6, 8 and 10 give the 8-4-4-4-12 digit groups.
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text.push_back(u'-');
    const std::uint8_t byte = guid[kOrder[i]];
    text.push_back(hexDigit(byte >> 4));
    text.push_back(hexDigit(byte & 0xF));
  }
  text.push_back(u'}');
  return text;
}

std::optional<ProviderGuid> guidFromText(std::u16string_view text) {
  // Braces are stripped only as a pair on a 38-character text; a single brace leaves a length that
  // fails the next check.
  if (text.size() == 38 && text.front() == u'{' && text.back() == u'}')
    text = text.substr(1, 36);
  if (text.size() != 36)
    return std::nullopt;
  ProviderGuid guid{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    // The index at counts characters, dashes included, so 8, 13, 18 and 23 are the dash positions
    // of the bare 36-character form.
    if (at == 8 || at == 13 || at == 18 || at == 23) {
      if (text[at] != u'-')
        return std::nullopt;
      ++at;
    }
    unsigned byte = 0;
    for (int half = 0; half < 2; ++half, ++at) {
      const char16_t c = text[at];
      const int digit = ascii::hexDigit(c);
      if (digit < 0)
        return std::nullopt;
      byte = byte << 4 | static_cast<unsigned>(digit);
    }
    guid[kOrder[i]] = static_cast<std::uint8_t>(byte);
  }
  return guid;
}

} // namespace quillmark
