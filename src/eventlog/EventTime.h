// Record time stamps to date-times, in UTC or local wall-clock time.
#pragma once

#include "eventlog/LogRecord.h"

#include <cstdint>
#include <vector>

namespace quillmark {

class TimeZoneService;

// The zone's rules of each year asked for, prepared for conversion. A read keeps one for its
// whole run, so the platform is asked once per year met rather than for every record.
class ZoneYears {
public:
  explicit ZoneYears(TimeZoneService &Zone) : zone_(Zone) {}

  struct YearRules {
    std::int64_t Year = 0;
    std::int64_t StandardOffset = 0; // milliseconds east of UTC outside daylight saving
    std::int64_t Difference = 0;     // daylight offset minus standard offset, milliseconds
    bool Daylight = false;           // the year has daylight saving
    std::int64_t Start = 0;          // local standard time at which daylight saving starts
    std::int64_t End = 0;            // local daylight time at which it ends
  };
  const YearRules &forYear(std::int64_t Year);

private:
  TimeZoneService &zone_;
  std::vector<YearRules> years_;
  std::size_t last_ = 0;
};

// Seconds since 1970-01-01 00:00 UTC (unsigned) to a date-time exact to the millisecond;
// converted to local time by the zone's rules of the stamp's own year when ConvertTimeToLocal.
DayCount EventTimeToDateTime(std::uint32_t Seconds, bool ConvertTimeToLocal, TimeZoneService &Zone);
DayCount EventTimeToDateTime(std::uint32_t Seconds, bool ConvertTimeToLocal, ZoneYears &Zone);

// A local wall-clock date-time back to UTC by the same rules. A time in the hour that repeats
// when daylight saving ends is taken as the earlier, daylight one.
DayCount localDateTimeToUtc(DayCount local, ZoneYears &Zone);

} // namespace quillmark
