// Message of the integer conversion error.
#include "eventfile/ConversionError.h"

#include "platform/UnicodeText.h"

namespace quillmark {

ConversionError::ConversionError(std::u16string_view text)
    : std::runtime_error("'" + utf::utf16ToUtf8(text) + "' is not a valid integer value"),
      FText(text) {}

std::u16string ConversionError::message() const {
  return u"'" + FText + u"' is not a valid integer value";
}

} // namespace quillmark
