// Whether a file is an event list at all, told by its first line, before a load replaces the
// rows listed.
#pragma once

#include "grid/EventGrid.h"

#include <string>

namespace quillmark {

// True when the file's first line reads as a row of a grid with the columns of like (an empty
// file included); false when that line already fails (text of another kind, another encoding).
// Raises FileError when the file cannot be read.
bool firstLineIsEventRow(const TEventGrid &like, const std::u16string &fileName, char16_t separator,
                         char16_t multiLineSeparator);

} // namespace quillmark
