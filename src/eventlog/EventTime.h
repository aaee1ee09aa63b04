// Record time stamps to date-times, in UTC or local wall-clock time.
#pragma once

#include "eventlog/LogRecord.h"

#include <cstdint>

namespace quillmark {

class TimeZoneService;

// Seconds since 1970-01-01 00:00 UTC (unsigned) to a date-time exact to the millisecond;
// converted to local time by the zone's rules of the stamp's own year when ConvertTimeToLocal.
TDateTime EventTimeToDateTime(std::uint32_t Seconds, bool ConvertTimeToLocal,
                              TimeZoneService &Zone);

} // namespace quillmark
