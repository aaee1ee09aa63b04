// Turns the rows of an event grid into the bytes of an event list file.
#pragma once

#include "grid/EventGrid.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// One line per row, the fields in column definition order separated by the separator, every line
// ending in CR LF, after the byte order mark. A field is its cell's text with every double quote
// doubled and every line break (CR LF, a lone CR or a lone LF) written as the multi-line
// separator, enclosed in double quotes when the text holds the separator or a double quote.
class EventListWriter {
public:
  using Sink = std::function<void(const void *data, std::size_t size)>;

  // Raises std::invalid_argument for ekAnsi.
  EventListWriter(char16_t separator, char16_t multiLineSeparator, TEncodingKind encoding);

  // Hands the whole file to sink in pieces, in order: every row, or the rows listed in rows
  // (grid row numbers, in the order given) when it is not null.
  void write(const TEventGrid &grid, const Sink &sink, const std::vector<int> *rows = nullptr);

  // Appends the field for text to out.
  static void appendField(std::u16string &out, std::u16string_view text, char16_t separator,
                          char16_t multiLineSeparator);

private:
  void flush(const Sink &sink);
  void reserve(std::size_t units, const Sink &sink);
  void putText(std::u16string_view text);

  char16_t separator_;
  char16_t multiLineSeparator_;
  TEncodingKind encoding_;
  std::vector<char16_t> buffer_;
  std::size_t used_ = 0;
};

} // namespace quillmark
