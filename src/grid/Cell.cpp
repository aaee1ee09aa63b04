// Cell value properties, carried out by the grid that holds the cell.
#include "grid/Cell.h"

#include "eventfile/DateTimeText.h"
#include "eventfile/IntegerText.h"
#include "grid/EventGrid.h"
#include "platform/RegionalFormats.h"

namespace quillmark {

// Goes through GetCells, so an integer cell yields its decimal text and a position outside the
// grid yields the empty text.
std::u16string TCell::AsString() const {
  return grid_->GetCells(col_, row_);
}

void TCell::AsString(std::u16string_view Value) {
  grid_->SetCells(col_, row_, Value);
}

// The column index is checked before column(), which throws std::out_of_range on a bad index. A
// text column, or an index outside the grid, falls back to parsing cellText, which is empty
// outside the grid.
std::int32_t TCell::AsInteger() const {
  if (col_ >= 0 && col_ < grid_->columnCount() && grid_->column(col_).Kind == ctInteger)
    return grid_->cellInteger(col_, row_);
  return integerFromCellText(grid_->cellText(col_, row_));
}

void TCell::AsInteger(std::int32_t Value) {
  grid_->setCellInteger(col_, row_, Value);
}

void TCell::AsDateTime(DayCount Value) {
  grid_->SetCells(col_, row_, dateTimeToText(Value, *regionalFormats()));
}

std::int32_t TIntegerCell::Value() const {
  return grid_->cellInteger(col_, row_);
}

std::u16string_view TStringCell::Text() const {
  return grid_->cellText(col_, row_);
}

} // namespace quillmark
