// Cell value properties, carried out by the grid that holds the cell.
#include "eventfile/Cell.h"

#include "eventfile/DateTimeText.h"
#include "eventfile/EventGrid.h"
#include "eventfile/IntegerText.h"
#include "platform/RegionalFormats.h"

namespace quillmark {

// Reads the cell's text through the grid, which holds all cell storage; the cell keeps only its
// grid, column and row.
std::u16string TCell::AsString() const {
  return FGrid->GetCells(FCol, FRow);
}

void TCell::AsString(std::u16string_view Value) {
  FGrid->SetCells(FCol, FRow, Value);
}

// Integer columns give back their stored integer. Any other column, or a column index outside the
// grid, has its text converted by integerFromCellText.
std::int32_t TCell::AsInteger() const {
  if (FCol >= 0 && FCol < FGrid->columnCount() && FGrid->Columns(FCol).Kind == ctInteger)
    return FGrid->cellInteger(FCol, FRow);
  return integerFromCellText(FGrid->cellText(FCol, FRow));
}

void TCell::AsInteger(std::int32_t Value) {
  FGrid->setCellInteger(FCol, FRow, Value);
}

// Stored as text in the current regional formats, so a value at exactly midnight keeps only its
// date.
void TCell::AsDateTime(TDateTime Value) {
  FGrid->SetCells(FCol, FRow, dateTimeToText(Value, *regionalFormats()));
}

std::int32_t TIntegerCell::Value() const {
  return FGrid->cellInteger(FCol, FRow);
}

std::u16string_view TStringCell::Text() const {
  return FGrid->cellText(FCol, FRow);
}

} // namespace quillmark
