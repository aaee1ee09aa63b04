// Event rows from event records.
#include "grid/EventRowFiller.h"

#include "grid/EventGridColumns.h"

#include <string>

namespace quillmark {

void fillEventRow(TEventGrid &grid, int row, const TLogRecord &record) {
  grid.Cell(colStatus, row).AsInteger(static_cast<std::int32_t>(record.EventType));
  grid.Cell(colDate, row).AsDateTime(record.DateTime);
  grid.Cell(colCategory, row).AsString(record.Category);
  grid.Cell(colSource, row).AsString(record.Source);
  // Event numbers are 16-bit; a larger one still shows unsigned, as the column promises.
  if (record.EventID <= 0x7FFFFFFFu) {
    grid.Cell(colEvent, row).AsInteger(static_cast<std::int32_t>(record.EventID));
  } else {
    const std::string digits = std::to_string(record.EventID);
    grid.Cell(colEvent, row).AsString(std::u16string(digits.begin(), digits.end()));
  }
  grid.Cell(colUser, row).AsString(record.Username);
  grid.Cell(colMachine, row).AsString(record.Computer);
  grid.Cell(colDetails, row).AsString(record.Description);
  grid.setRowTimeKey(row, record.DateTime);
}

int appendEventRow(TEventGrid &grid, const TLogRecord &record) {
  grid.AddRow(1);
  const int row = grid.RowCount() - 1;
  fillEventRow(grid, row, record);
  return row;
}

} // namespace quillmark
