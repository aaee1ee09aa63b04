// Calendar arithmetic on milliseconds since 1970-01-01 00:00 (proleptic Gregorian).
#pragma once

#include <cstdint>

namespace quillmark {

// Days are counted in these milliseconds, so the date-times built from them carry no time zone or
// leap seconds.
inline constexpr std::int64_t kMsPerDay = 86400000;
// 1970-01-01 00:00 as a date-time.
inline constexpr double kUnixEpochDateTime = 25569.0;

// Rounds toward minus infinity, where plain division would round toward zero: floorDiv(-1,
// kMsPerDay) is -1, so the last millisecond before 1970 falls on 1969-12-31 and not on day 0.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a civil date.
constexpr std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Years are counted from March, so that a leap day ends its year; January and February belong to
  // the year before.
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 traces to y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080
  // is 719468, so that date gives 0.
  return era * 146097 + doe - 719468;
}

struct CivilDate {
  std::int64_t year;
  std::int64_t month;
  std::int64_t day;
};

constexpr CivilDate civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February, and the year goes up by
  // one below.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (m <= 2), m, d};
}

// 0 Sunday ... 6 Saturday.
constexpr std::int64_t weekdayFromDays(std::int64_t z) {
  // Day 0 gives (0 + 11) % 7 = 4, Thursday; a negative z has a remainder of -6 to 0, and the 11
  // lifts it above zero before the last modulo.
  return (z % 7 + 11) % 7;
}

constexpr bool isLeapYear(std::int64_t y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

constexpr std::int64_t daysInMonth(std::int64_t y, std::int64_t m) {
  constexpr std::int64_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12, since lengths is indexed by m - 1.
  return m == 2 && isLeapYear(y) ? 29 : lengths[m - 1];
}

constexpr std::int64_t civilYear(std::int64_t ms) {
  return civilFromDays(floorDiv(ms, kMsPerDay)).year;
}

// Days since 30 December 1899 as a date-time: whole days plus the millisecond of the day as a
// fraction, added once.
constexpr double msToDateTime(std::int64_t ms) {
  const std::int64_t days = floorDiv(ms, kMsPerDay);
  const std::int64_t ofDay = ms - days * kMsPerDay;
  // ms -1 gives days -1 and ofDay 86399999, so 25568 plus a fraction just below 1.
  return (kUnixEpochDateTime + static_cast<double>(days)) +
         static_cast<double>(ofDay) / static_cast<double>(kMsPerDay);
}

} // namespace quillmark
