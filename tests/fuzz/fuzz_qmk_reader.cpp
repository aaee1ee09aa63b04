// Fuzzes the event list reader: any bytes, in any pieces, with the parameters the first byte picks.
// Loading must give the same grid whatever the pieces, and a loaded grid must survive a save and a
// second load unchanged.
#include "eventfile/ConversionError.h"
#include "eventfile/EventListReader.h"
#include "eventfile/EventListWriter.h"
#include "grid/EventGridColumns.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace quillmark;

namespace {

struct Loaded {
  std::vector<std::u16string> cells;
  int rows = 0;
  bool failed = false;
};

Loaded load(const std::uint8_t *data, std::size_t size, std::size_t piece, char16_t separator,
            char16_t multiLineSeparator, std::int32_t startRow) {
  TEventGrid grid(eventGridColumns());
  Loaded loaded;
  try {
    EventListReader reader(grid, separator, multiLineSeparator, startRow);
    for (std::size_t at = 0; at < size; at += piece)
      reader.feed(data + at, size - at < piece ? size - at : piece);
    reader.finish();
  } catch (const ConversionError &) {
    loaded.failed = true;
  }
  loaded.rows = grid.RowCount();
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.columnCount(); ++c)
      loaded.cells.push_back(grid.GetCells(c, r));
  return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1)
    return 0;
  const std::uint8_t pick = data[0];
  ++data;
  --size;
  static const char16_t separators[] = {u',', u';', u'\t', u'|'};
  static const char16_t marks[] = {u'|', u'~', u'\u2028', u'#'};
  const char16_t separator = separators[pick & 3];
  char16_t multiLineSeparator = marks[(pick >> 2) & 3];
  if (multiLineSeparator == separator)
    multiLineSeparator = u'~';
  const std::int32_t startRow = (pick >> 4) & 3;
  const std::size_t piece = 1 + ((pick >> 6) * 7);

  const Loaded whole = load(data, size, size + 1, separator, multiLineSeparator, startRow);
  const Loaded pieces = load(data, size, piece, separator, multiLineSeparator, startRow);
  if (whole.cells != pieces.cells || whole.failed != pieces.failed)
    std::abort();

  // Save what was loaded and load it again: the same rows and texts come back.
  TEventGrid grid(eventGridColumns());
  grid.AddRow(whole.rows);
  for (int r = 0; r < whole.rows; ++r)
    for (int c = 0; c < grid.columnCount(); ++c)
      grid.SetCells(c, r, whole.cells[static_cast<std::size_t>(r * grid.columnCount() + c)]);
  std::vector<std::uint8_t> saved;
  EventListWriter writer(separator, multiLineSeparator, ekUnicode);
  writer.write(grid, [&saved](const void *bytes, std::size_t count) {
    const auto *begin = static_cast<const std::uint8_t *>(bytes);
    saved.insert(saved.end(), begin, begin + count);
  });
  const Loaded again =
      load(saved.data(), saved.size(), saved.size() + 1, separator, multiLineSeparator, 0);
  if (again.failed || again.cells != whole.cells)
    std::abort();
  return 0;
}
