// The fields of one event row of the grid as the filter and the CSV writer take them.
#pragma once

#include "eventlog/EventFields.h"
#include "grid/EventGrid.h"

namespace quillmark {

// The row's fields as views into the grid's texts, valid until its rows are cleared or the
// cells are set again. The type is the status picture's index, the time the row's time key
// (0 when the row has none), the event number the Event column's digits (0 when they are not a
// number).
EventFields eventRowFields(const TEventGrid &grid, int row);

} // namespace quillmark
