// Record time stamps to date-times, in UTC or local wall-clock time.
#include "eventlog/EventTime.h"

#include "platform/CivilTime.h"
#include "platform/TimeZoneRules.h"

#include <cmath>

namespace quillmark {

namespace {

// Wall-clock milliseconds since 1970 of a zone moment in the given year; false when the
// moment is not set.
bool momentInYear(const ZoneMoment &m, std::int64_t year, std::int64_t &ms) {
  if (m.month < 1 || m.month > 12)
    return false;
  std::int64_t days;
  if (m.year != 0) {
    days = daysFromCivil(m.year, m.month, m.day == 0 ? 1 : m.day);
  } else {
    // The day-th given weekday of the month; 5 (or any beyond the month) is the last one.
    const std::int64_t first = daysFromCivil(year, m.month, 1);
    const std::int64_t firstWeekday = weekdayFromDays(first);
    std::int64_t day = 1 + (m.dayOfWeek % 7 - firstWeekday + 7) % 7;
    const std::int64_t length = daysInMonth(year, m.month);
    const std::int64_t occurrence = m.day < 1 ? 1 : m.day;
    day += 7 * (occurrence - 1);
    while (day > length)
      day -= 7;
    days = first + day - 1;
  }
  ms = days * kMsPerDay + m.hour * 3600000LL + m.minute * 60000LL + m.second * 1000LL +
       m.milliseconds;
  return true;
}

enum class WallClock { standard, daylight, repeated, skipped };

// Classifies a local standard time under the rules of its year.
WallClock classify(std::int64_t local, const ZoneYears::YearRules &y) {
  if (!y.Daylight)
    return WallClock::standard;
  if (local >= y.Start && local < y.Start + y.Difference)
    return WallClock::skipped;
  if (local >= y.End - y.Difference && local < y.End)
    return WallClock::repeated;
  const bool inDaylight = y.Start < y.End
                              ? (local >= y.Start + y.Difference && local < y.End - y.Difference)
                              : (local >= y.Start + y.Difference || local < y.End - y.Difference);
  return inDaylight ? WallClock::daylight : WallClock::standard;
}

} // namespace

const ZoneYears::YearRules &ZoneYears::forYear(std::int64_t Year) {
  if (last_ < years_.size() && years_[last_].Year == Year)
    return years_[last_];
  for (std::size_t i = 0; i < years_.size(); ++i)
    if (years_[i].Year == Year) {
      last_ = i;
      return years_[i];
    }
  // A year the platform has no rules for is taken as UTC without daylight saving.
  TimeZoneRules rules;
  if (Year < 1 || Year > 9999 || !zone_.rulesForYear(static_cast<std::uint16_t>(Year), rules))
    rules = TimeZoneRules{};
  YearRules y;
  y.Year = Year;
  y.StandardOffset = -(static_cast<std::int64_t>(rules.bias) + rules.standardBias) * 60000LL;
  y.Difference = (static_cast<std::int64_t>(rules.standardBias) - rules.daylightBias) * 60000LL;
  y.Daylight = momentInYear(rules.daylightStart, Year, y.Start) &&
               momentInYear(rules.standardStart, Year, y.End) && y.Difference > 0 &&
               y.Start != y.End;
  years_.push_back(y);
  last_ = years_.size() - 1;
  return years_[last_];
}

DayCount EventTimeToDateTime(std::uint32_t Seconds, bool ConvertTimeToLocal, ZoneYears &Zone) {
  // Whole milliseconds since 1970; the stamp is unsigned, so the last one falls in 2106.
  const std::int64_t utc = static_cast<std::int64_t>(Seconds) * 1000;
  if (!ConvertTimeToLocal)
    return msToDateTime(utc);
  // Standard offset by the rules of UTC's year.
  std::int64_t local = utc + Zone.forYear(civilYear(utc)).StandardOffset;
  // Daylight saving by the rules of the local time's year; the repeated hour stays standard.
  const ZoneYears::YearRules &localYear = Zone.forYear(civilYear(local));
  const WallClock kind = classify(local, localYear);
  if (kind == WallClock::daylight || kind == WallClock::skipped)
    local += localYear.Difference;
  return msToDateTime(local);
}

DayCount localDateTimeToUtc(DayCount local, ZoneYears &Zone) {
  // Whole days since 30 December 1899 and the millisecond of the day; no times before it.
  const double days = std::floor(local);
  const std::int64_t wall =
      (static_cast<std::int64_t>(days) - static_cast<std::int64_t>(kUnixEpochDateTime)) *
          kMsPerDay +
      std::llround((local - days) * static_cast<double>(kMsPerDay));
  std::int64_t standard = wall;
  const ZoneYears::YearRules &wallYear = Zone.forYear(civilYear(wall));
  if (wallYear.Daylight) {
    const std::int64_t shifted = wall - wallYear.Difference;
    const WallClock kind = classify(shifted, Zone.forYear(civilYear(shifted)));
    if (kind == WallClock::daylight || kind == WallClock::skipped)
      standard = shifted;
  }
  return msToDateTime(standard - Zone.forYear(civilYear(standard)).StandardOffset);
}

DayCount EventTimeToDateTime(std::uint32_t Seconds, bool ConvertTimeToLocal,
                             TimeZoneService &Zone) {
  ZoneYears years(Zone);
  return EventTimeToDateTime(Seconds, ConvertTimeToLocal, years);
}

} // namespace quillmark
