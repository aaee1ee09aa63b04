// Fuzzes reading the filter box's text: arbitrary UTF-16 texts read into a query and tried on a
// few events; a query that failed must still let every event through.
#include "filter/FilterParser.h"
#include "platform/posix/LocaleRegionalFormats.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const quillmark::LocaleRegionalFormats formats("%d/%m/%Y", "%I:%M:%S %p");
  static const quillmark::EventFields events[] = {
      {},
      {quillmark::etAuditFailure, 46357.25, u"Application Error", u"None", 4625, u"S-1-5-18",
       u"QM-ONE", u"Logon \u00C9CHEC \"quoted\"\r\n"},
      {quillmark::etWarning, -1.75, u"", u"", 0xFFFFFFFFu, u"", u"", u""},
      {quillmark::etInformation, std::numeric_limits<double>::quiet_NaN(), u" ", u" ", 1, u" ",
       u" ", u" "},
  };
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const quillmark::FilterQuery query = quillmark::parseFilter(text, formats);
  for (const quillmark::EventFields &event : events)
    if (!query.matches(event) && query.failed())
      __builtin_trap();
  return 0;
}
