// Reads an event list file until its first line has ended, into a grid of its own.
#include "grid/EventListProbe.h"

#include "eventfile/ConversionError.h"
#include "eventfile/EventListReader.h"
#include "platform/SequentialFileReader.h"

#include <vector>

namespace quillmark {

bool firstLineIsEventRow(const TEventGrid &like, const std::u16string &fileName, char16_t separator,
                         char16_t multiLineSeparator) {
  TEventGrid scratch;
  for (int col = 0; col < like.columnCount(); ++col)
    scratch.addColumn(like.column(col));
  SequentialFileReader file(fileName);
  EventListReader reader(scratch, separator, multiLineSeparator, 0);
  std::vector<char16_t> buffer(std::size_t(1) << 15);
  try {
    // A second row starts once the first line has ended.
    while (scratch.RowCount() < 2) {
      const std::size_t got = file.read(buffer.data(), buffer.size() * sizeof(char16_t));
      if (got == 0) {
        reader.finish();
        break;
      }
      reader.feed(buffer.data(), got);
    }
  } catch (const ConversionError &) {
    return scratch.RowCount() > 1;
  } catch (const EventListReader::LineTooLong &) {
    return scratch.RowCount() > 1;
  }
  return true;
}

} // namespace quillmark
