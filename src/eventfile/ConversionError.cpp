// Message of the integer conversion error.
#include "eventfile/ConversionError.h"

#include "platform/Utf.h"

#include <algorithm>

namespace quillmark {

namespace {

// How much of the offending text a message quotes: a whole file may have gone into one cell.
constexpr std::size_t kQuotedUnits = 80;

// The text as the message quotes it: at most kQuotedUnits units, never half a surrogate pair,
// control characters written as escapes so that none reaches a terminal, then "…" when cut.
std::u16string quoted(std::u16string_view text) {
  std::size_t take = std::min(text.size(), kQuotedUnits);
  if (take < text.size() && take > 0 && text[take - 1] >= 0xD800 && text[take - 1] <= 0xDBFF)
    --take;
  std::u16string result;
  for (const char16_t c : text.substr(0, take)) {
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) {
      result.push_back(c);
      continue;
    }
    switch (c) {
    case u'\r':
      result += u"\\r";
      break;
    case u'\n':
      result += u"\\n";
      break;
    case u'\t':
      result += u"\\t";
      break;
    default: { // every other control lies below U+00A0: two digits
      const char *digits = "0123456789ABCDEF";
      result += u"\\x";
      result.push_back(static_cast<char16_t>(digits[(c >> 4) & 0xF]));
      result.push_back(static_cast<char16_t>(digits[c & 0xF]));
    }
    }
  }
  if (take < text.size())
    result += u"\u2026";
  return result;
}

// The message about the text. Built by appending: GCC 12 at -O3 takes a literal prepended to a
// temporary string (u"'" + quoted(text)) for an overlapping copy of gigabytes (-Wrestrict).
std::u16string messageAbout(std::u16string_view text) {
  std::u16string message = u"'";
  message += quoted(text);
  message += u"' is not a valid integer value";
  return message;
}

} // namespace

ConversionError::ConversionError(std::u16string_view text)
    : std::runtime_error(utf16ToUtf8(messageAbout(text))), text_(text) {}

std::u16string ConversionError::message() const {
  return messageAbout(text_);
}

} // namespace quillmark
