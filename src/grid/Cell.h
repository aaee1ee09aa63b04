// A cell of the event grid, addressed by column and row, with its value properties.
#pragma once

#include "eventlog/LogRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

class TEventGrid;

// A handle on one cell; its class follows the column's kind. Handles outside the grid read as
// empty and ignore setters, as the grid's cell access does.
class TCell {
public:
  TCell(TEventGrid &grid, int ACol, int ARow) : grid_(&grid), col_(ACol), row_(ARow) {}

  int Col() const { return col_; }
  int Row() const { return row_; }

  // An integer cell's decimal text, a text cell's stored text.
  std::u16string AsString() const;
  // A text cell stores the text; an integer cell takes 0 for the empty text, otherwise the
  // parsed value, or raises ConversionError and keeps its value.
  void AsString(std::u16string_view Value);
  // An integer cell's value; a text cell's text parsed like an integer cell's AsString.
  std::int32_t AsInteger() const;
  // An integer cell stores the value; a text cell stores its decimal text.
  void AsInteger(std::int32_t Value);
  // Sets the cell from the date-time's text in the user's regional formats (as AsString does, so
  // an integer cell raises ConversionError).
  void AsDateTime(DayCount Value);

protected:
  TEventGrid *grid_;
  int col_;
  int row_;
};

// A cell of an integer column: one signed 32-bit integer.
class TIntegerCell : public TCell {
public:
  using TCell::TCell;
  std::int32_t Value() const;
};

// A cell of a text column: one UTF-16 text of any length.
class TStringCell : public TCell {
public:
  using TCell::TCell;
  // Valid until the grid's rows are cleared or this cell is set again.
  std::u16string_view Text() const;
};

} // namespace quillmark
