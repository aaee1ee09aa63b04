// The eight columns of the window's event grid, in definition order.
#pragma once

#include "grid/Column.h"

#include <vector>

namespace quillmark {

// Column indexes, through which every cell of an event row is addressed.
enum EventColumn : int {
  colStatus = 0, // the event type's picture, an integer cell
  colDate = 1,
  colCategory = 2,
  colSource = 3,
  colEvent = 4,
  colUser = 5,
  colMachine = 6,
  colDetails = 7, // hidden: the full message text
};

constexpr int kEventColumnCount = 8;

std::vector<Column> eventGridColumns();

} // namespace quillmark
