// Fuzzes reading date column texts back: arbitrary UTF-16 texts under several regional formats.
#include "eventfile/DateTimeTextParser.h"
#include "platform/posix/LocaleRegionalFormats.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// A date format and a time format in strftime-style conversion specifiers, handed together to
// LocaleRegionalFormats.
struct Formats {
  const char *date;
  const char *time;
};

// The four pairs vary day and month order, two- and four-digit years, 12- and 24-hour clocks,
// weekday and month names, and separators.
constexpr Formats kFormats[] = {
    {"%d/%m/%Y", "%H:%M:%S"},
    {"%m/%d/%y", "%I:%M:%S %p"},
    {"%a %d %b %Y", "%H.%M"},
    {"%A, %B %e, %Y", "%l:%M:%S %p"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // Built on first use and kept across inputs, so each format set is made once; formats is
  // declared first, so it is destroyed after the parser made from it.
  static std::unique_ptr<quillmark::LocaleRegionalFormats> formats[std::size(kFormats)];
  static std::unique_ptr<quillmark::DateTimeTextParser> parsers[std::size(kFormats)];
  if (size == 0)
    return 0;
  // The first byte picks the format set; for example 6 % 4 = 2 picks "%a %d %b %Y" with "%H.%M".
  const std::size_t which = data[0] % std::size(kFormats);
  if (!parsers[which]) {
    formats[which] = std::make_unique<quillmark::LocaleRegionalFormats>(kFormats[which].date,
                                                                        kFormats[which].time);
    parsers[which] = std::make_unique<quillmark::DateTimeTextParser>(*formats[which]);
  }
  std::u16string text;
  // The remaining bytes pair up little-endian into UTF-16 units, so 0x41 0x00 gives u'A'; an odd
  // last byte is dropped.
  for (std::size_t i = 1; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  parsers[which]->parse(text);
  return 0;
}
