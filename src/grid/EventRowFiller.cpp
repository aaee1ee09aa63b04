// Event rows from event records.
#include "grid/EventRowFiller.h"

#include "grid/EventGridColumns.h"
#include "platform/AsciiCase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// The bytes back from the record's data text (two hex digits a byte, commas between); the text
// ends where it stops reading so.
void dataBytes(std::u16string_view text, std::vector<std::uint8_t> &out) {
  out.clear();
  out.reserve((text.size() + 1) / 3);
  for (std::size_t at = 0; at + 1 < text.size(); at += 3) {
    const int high = ascii::hexDigit(text[at]);
    const int low = ascii::hexDigit(text[at + 1]);
    if (high < 0 || low < 0 || (at + 2 < text.size() && text[at + 2] != u','))
      break;
    out.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
}

} // namespace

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
  // One buffer for every row: a read fills a million of them.
  static thread_local std::vector<std::uint8_t> data;
  data.clear();
  if (!record.BinaryData.empty())
    dataBytes(record.BinaryData, data);
  grid.setRowDetails(row, record.RecordNumber, record.Qualifiers, data);
}

int appendEventRow(TEventGrid &grid, const TLogRecord &record) {
  grid.AddRow(1);
  const int row = grid.RowCount() - 1;
  fillEventRow(grid, row, record);
  return row;
}

} // namespace quillmark
