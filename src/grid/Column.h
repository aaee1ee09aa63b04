// One column of the event grid: its kind, caption, width, visibility and sort type.
#pragma once

#include <string>

namespace quillmark {

// Integer columns hold one signed 32-bit integer per row, text columns one UTF-16 text.
enum TColumnType { ctInteger, ctString };

// How a header click orders the rows by this column.
enum SortKind {
  stAlphabetic, // by the cell text
  stNumeric,    // by the integer value; texts that are no number rank above every number
  stDateTime,   // by the row's time key; rows without one rank above all others, by text
};

struct Column {
  std::u16string Name; // the column's name in the window, e.g. colStatus
  TColumnType Kind = ctString;
  std::u16string Caption;
  int Width = 64;
  bool Visible = true;
  SortKind SortType = stAlphabetic;
  // The default value the column definition names; rows added by AddRow do not take it.
  std::u16string DefaultValue;
};

} // namespace quillmark
