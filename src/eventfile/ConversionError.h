// The integer conversion error: a text that a cell cannot take as an integer.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmark {

// Carries the message "'%s' is not a valid integer value". The message quotes at most 80
// characters of the offending text, control characters escaped and "…" after a cut; text()
// keeps all of it.
class ConversionError : public std::runtime_error {
public:
  explicit ConversionError(std::u16string_view text);

  // The text that did not convert.
  const std::u16string &text() const { return text_; }
  // The message as UTF-16 (what() gives it as UTF-8).
  std::u16string message() const;

private:
  std::u16string text_;
};

} // namespace quillmark
