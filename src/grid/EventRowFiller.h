// Fills event grid rows from event records, as the retrieval command does.
#pragma once

#include "eventlog/LogRecord.h"
#include "grid/EventGrid.h"

namespace quillmark {

// Fills the eight cells of the row from the record: the type's ordinal and the event number
// through AsInteger, the time through AsDateTime (in the process's regional formats), the texts
// through AsString. The row also keeps the time as its time key, and the record number, the
// qualifiers and the data bytes (read back from BinaryData) as its record details.
void fillEventRow(TEventGrid &grid, int row, const TLogRecord &record);

// Appends one row (AddRow(1)) and fills it; returns its index.
int appendEventRow(TEventGrid &grid, const TLogRecord &record);

} // namespace quillmark
