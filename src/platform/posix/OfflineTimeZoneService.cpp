// The local time zone's per-year rules from the system's time-zone database.
#include "platform/posix/OfflineTimeZoneService.h"

#include "platform/CivilTime.h"

#include <cstdlib>
#include <ctime>
#include <vector>

namespace quillmark {

namespace {

struct ZoneState {
  long offset = 0; // seconds east of UTC
  bool daylight = false;
  std::string name;

  bool sameAs(const ZoneState &o) const { return offset == o.offset && daylight == o.daylight; }
};

ZoneState stateAt(std::time_t t) {
  std::tm tm{};
  ZoneState s;
  if (localtime_r(&t, &tm) == nullptr)
    return s;
  s.offset = tm.tm_gmtoff;
  s.daylight = tm.tm_isdst > 0;
  s.name = tm.tm_zone != nullptr ? tm.tm_zone : "";
  return s;
}

struct Transition {
  std::time_t at; // first second of the new state
  ZoneState before;
  ZoneState after;
};

std::u16string widen(const std::string &text) {
  return {text.begin(), text.end()};
}

ZoneMoment momentOf(std::int64_t wallSeconds) {
  const std::int64_t days = floorDiv(wallSeconds, 86400);
  const std::int64_t second = wallSeconds - days * 86400;
  const CivilDate date = civilFromDays(days);
  ZoneMoment m;
  m.year = static_cast<std::uint16_t>(date.year);
  m.month = static_cast<std::uint16_t>(date.month);
  m.day = static_cast<std::uint16_t>(date.day);
  m.dayOfWeek = static_cast<std::uint16_t>(weekdayFromDays(days));
  m.hour = static_cast<std::uint16_t>(second / 3600);
  m.minute = static_cast<std::uint16_t>(second / 60 % 60);
  m.second = static_cast<std::uint16_t>(second % 60);
  return m;
}

// The rules of one year from the transitions the database gives around it. Standard time is
// the smaller of the year's standard and daylight offsets (so a zone whose database entry
// uses negative daylight saving comes out as the platform states it, with a positive one).
// Daylight saving starts at the year's first change from standard to daylight offset and ends
// at its last change back; a year that only starts it ends it on 31 December 23:59:59, a year
// that only ends it starts it on 1 January 00:00.
TimeZoneRules deriveRules(int year) {
  const std::int64_t yearStart = daysFromCivil(year, 1, 1) * 86400;
  const std::int64_t yearEnd = daysFromCivil(year + 1, 1, 1) * 86400;
  // Scan a day either side so that transitions near midnight in any zone are seen.
  constexpr std::int64_t step = 6 * 3600;
  std::vector<Transition> transitions;
  ZoneState previous = stateAt(static_cast<std::time_t>(yearStart - 86400));
  for (std::int64_t t = yearStart - 86400; t < yearEnd + 86400; t += step) {
    const ZoneState next = stateAt(static_cast<std::time_t>(t + step));
    if (!next.sameAs(previous)) {
      std::int64_t lo = t, hi = t + step; // state(lo) == previous, state(hi) == next
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (stateAt(static_cast<std::time_t>(mid)).sameAs(previous))
          lo = mid;
        else
          hi = mid;
      }
      const std::int64_t wall = hi + previous.offset;
      if (wall >= yearStart && wall < yearEnd)
        transitions.push_back({static_cast<std::time_t>(hi), previous, next});
    }
    previous = next;
  }

  // Standard offset: the one without daylight saving in force at the end of the year, else
  // at its start, else any met in the year.
  const ZoneState atEnd = stateAt(static_cast<std::time_t>(yearEnd - 1 - previous.offset));
  const ZoneState atStart = stateAt(static_cast<std::time_t>(yearStart));
  ZoneState standard = !atEnd.daylight ? atEnd : atStart;
  if (standard.daylight)
    for (const Transition &t : transitions)
      if (!t.after.daylight) {
        standard = t.after;
        break;
      }
  // Daylight offset: one with daylight saving met in the year next to the standard offset.
  const ZoneState *daylight = nullptr;
  for (const Transition &t : transitions) {
    if (t.after.daylight && t.before.offset == standard.offset && !t.before.daylight)
      daylight = &t.after;
    else if (t.before.daylight && t.after.offset == standard.offset && !t.after.daylight)
      daylight = &t.before;
    if (daylight != nullptr)
      break;
  }

  TimeZoneRules rules;
  if (daylight == nullptr || daylight->offset == standard.offset) {
    rules.bias = static_cast<std::int32_t>(-standard.offset / 60);
    rules.standardName = widen(standard.name);
    return rules;
  }
  const ZoneState &low = daylight->offset < standard.offset ? *daylight : standard;
  const ZoneState &high = daylight->offset < standard.offset ? standard : *daylight;
  rules.bias = static_cast<std::int32_t>(-low.offset / 60);
  rules.standardName = widen(low.name);
  rules.daylightName = widen(high.name);
  rules.daylightBias = static_cast<std::int32_t>(-(high.offset - low.offset) / 60);

  bool haveStart = false, haveEnd = false;
  for (const Transition &t : transitions) {
    if (!haveStart && t.before.offset == low.offset && t.after.offset == high.offset) {
      rules.daylightStart = momentOf(t.at + low.offset);
      haveStart = true;
    }
    if (t.before.offset == high.offset && t.after.offset == low.offset) {
      rules.standardStart = momentOf(t.at + high.offset);
      haveEnd = true;
    }
  }
  if (!haveStart && !haveEnd) {
    rules.daylightName.clear();
    rules.daylightBias = 0;
    rules.bias = static_cast<std::int32_t>(-standard.offset / 60);
    rules.standardName = widen(standard.name);
    return rules;
  }
  if (!haveStart)
    rules.daylightStart = momentOf(yearStart);
  if (!haveEnd)
    rules.standardStart = momentOf(yearEnd - 1);
  return rules;
}

} // namespace

bool OfflineTimeZoneService::rulesForYear(std::uint16_t year, TimeZoneRules &rules) {
  rules = TimeZoneRules{};
  if (year < 1 || year > 9998)
    return false;
  // "=" marks a set TZ, so that an empty TZ (UTC) and an unset one differ.
  const char *tz = std::getenv("TZ");
  const std::string zone = tz != nullptr ? std::string("=") + tz : std::string();
  if (zone != zone_ || years_.empty()) {
    tzset();
    years_.clear();
    zone_ = zone;
  }
  auto found = years_.find(year);
  if (found == years_.end())
    found = years_.emplace(year, deriveRules(year)).first;
  rules = found->second;
  return true;
}

} // namespace quillmark
