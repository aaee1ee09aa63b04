// The text form of a security identifier.
#include "eventlog/SidText.h"

#include "platform/Sid.h"

namespace quillmark {

namespace {
void appendDecimal(std::u16string &text, std::uint64_t value) {
  char16_t digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0)
    text.push_back(digits[--n]);
}
} // namespace

std::u16string SidToText(std::span<const std::uint8_t> Sid) {
  if (!isValidSid(Sid))
    return {};
  // "S-1-", the 48-bit identifier authority, then every sub-authority, unsigned.
  std::u16string text;
  text.reserve(4 + 15 + 11 * std::size_t{sidSubAuthorityCount(Sid)});
  text = u"S-1-";
  appendDecimal(text, sidIdentifierAuthority(Sid));
  const std::uint8_t count = sidSubAuthorityCount(Sid);
  for (std::uint32_t i = 0; i < count; ++i) {
    text.push_back(u'-');
    appendDecimal(text, sidSubAuthority(Sid, i));
  }
  return text;
}

} // namespace quillmark
