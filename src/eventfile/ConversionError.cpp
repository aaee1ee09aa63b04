// Message of the integer conversion error.
#include "eventfile/ConversionError.h"

#include "platform/Utf.h"

namespace quillmark {

namespace {

std::string messageFor(std::u16string_view text) {
  std::string message(1, '\'');
  message += utf16ToUtf8(text);
  message += "' is not a valid integer value";
  return message;
}

} // namespace

ConversionError::ConversionError(std::u16string_view text)
    : std::runtime_error(messageFor(text)), FText(text) {}

std::u16string ConversionError::message() const {
  return u"'" + FText + u"' is not a valid integer value";
}

} // namespace quillmark
