// The local time zone's rules for one year, as the platform's per-year zone information gives them.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark {

// A calendar moment as the zone rules state it. With year 0 it is a recurring rule: month,
// dayOfWeek (0 Sunday) and day = occurrence of that weekday in the month (5: the last one).
// With a year it is that exact date. month 0 means "no such moment".
struct ZoneMoment {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfWeek = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;

  bool operator==(const ZoneMoment &) const = default;
};

// Biases in minutes, UTC = local time + bias (so negative east of UTC).
// Standard time holds at bias + standardBias, daylight saving time at bias + daylightBias.
// daylightStart is the local standard time at which daylight saving begins; standardStart
// the local daylight time at which it ends. Without daylight saving standardStart.month is 0.
struct TimeZoneRules {
  std::int32_t bias = 0;
  std::u16string standardName;
  ZoneMoment standardStart;
  std::int32_t standardBias = 0;
  std::u16string daylightName;
  ZoneMoment daylightStart;
  std::int32_t daylightBias = 0;

  bool operator==(const TimeZoneRules &) const = default;
};

// The local time zone.
class TimeZoneService {
public:
  virtual ~TimeZoneService() = default;

  // The rules that hold in the given year. False when the platform has none for it; rules is
  // then left as UTC without daylight saving.
  virtual bool rulesForYear(std::uint16_t year, TimeZoneRules &rules) = 0;
};

} // namespace quillmark
