// The text of a date-time as the grid shows it: the general date-time format.
#pragma once

#include "eventlog/LogRecord.h"
#include "platform/RegionalFormats.h"

#include <optional>
#include <string>

namespace quillmark {

// Splits a day count into calendar date and time of day. The whole days count from
// 30 December 1899 and the fraction's magnitude is the time of day, rounded to the millisecond.
// No value for NaN, infinities and counts beyond year 9999 or before year 1.
std::optional<CivilDateTime> decodeDateTime(DayCount value);

// The short date, then, unless the time of day is exactly midnight (to the millisecond), a blank
// and the long time. A value that cannot be decoded gives the empty text.
std::u16string dateTimeToText(DayCount value, const RegionalFormats &formats);

} // namespace quillmark
