// Record time stamps to date-times, in UTC or local wall-clock time.
#include "eventlog/EventTime.h"

#include "platform/CivilTime.h"
#include "platform/TimeZoneRules.h"

namespace quillmark {

namespace {

enum class WallClock { standard, daylight, repeated, skipped };

// Wall-clock milliseconds since 1970 of a zone moment in the given year, or -1 when none.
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
  ms = days * msPerDay + m.hour * 3600000LL + m.minute * 60000LL + m.second * 1000LL +
       m.milliseconds;
  return true;
}

// Classifies a local standard time under the rules of its year.
WallClock classify(std::int64_t local, const TimeZoneRules &rules) {
  const std::int64_t year = civilYear(local);
  std::int64_t start, end;
  if (!momentInYear(rules.daylightStart, year, start) ||
      !momentInYear(rules.standardStart, year, end))
    return WallClock::standard;
  const std::int64_t diff =
      (static_cast<std::int64_t>(rules.standardBias) - rules.daylightBias) * 60000LL;
  if (diff <= 0 || start == end)
    return WallClock::standard;
  if (local >= start && local < start + diff)
    return WallClock::skipped;
  if (local >= end - diff && local < end)
    return WallClock::repeated;
  const bool inDaylight = start < end ? (local >= start + diff && local < end - diff)
                                      : (local >= start + diff || local < end - diff);
  return inDaylight ? WallClock::daylight : WallClock::standard;
}

TimeZoneRules rulesFor(TimeZoneService &zone, std::int64_t ms) {
  TimeZoneRules rules;
  const std::int64_t year = civilYear(ms);
  if (year < 1 || year > 9999 || !zone.rulesForYear(static_cast<std::uint16_t>(year), rules))
    rules = TimeZoneRules{};
  return rules;
}

} // namespace

TDateTime EventTimeToDateTime(std::uint32_t Seconds, bool ConvertTimeToLocal,
                              TimeZoneService &Zone) {
  // 1. Whole milliseconds since 1970; the stamp is unsigned, so the last one falls in 2106.
  const std::int64_t utc = static_cast<std::int64_t>(Seconds) * 1000;
  // 2. UTC wanted.
  if (!ConvertTimeToLocal)
    return msToDateTime(utc);
  // 3. Standard offset by the rules of UTC's year (bias is minutes west of UTC).
  const TimeZoneRules utcRules = rulesFor(Zone, utc);
  std::int64_t local =
      utc - (static_cast<std::int64_t>(utcRules.bias) + utcRules.standardBias) * 60000LL;
  // 4. Daylight saving by the rules of the local time's year; the repeated hour stays standard.
  const TimeZoneRules localRules = rulesFor(Zone, local);
  const WallClock kind = classify(local, localRules);
  if (kind == WallClock::daylight || kind == WallClock::skipped)
    local +=
        (static_cast<std::int64_t>(localRules.standardBias) - localRules.daylightBias) * 60000LL;
  // 5.
  return msToDateTime(local);
}

} // namespace quillmark
