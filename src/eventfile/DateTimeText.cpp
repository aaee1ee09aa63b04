// Date-time texts in the regional formats.
#include "eventfile/DateTimeText.h"

#include "platform/CivilTime.h"

#include <cmath>

namespace quillmark {

namespace {

// The day counts of the first representable day and of the day just past the last, both counted
// from 30 December 1899.
constexpr double kFirstDay = -693593.0;    // 0001-01-01
constexpr double kPastLastDay = 2958466.0; // 10000-01-01

} // namespace

std::optional<CivilDateTime> decodeDateTime(DayCount value) {
  // The range is tested before any cast, so NaN and huge values never reach the integer
  // conversions. Values just above kFirstDay - 1 pass because truncation toward zero takes them to
  // day kFirstDay.
  if (!std::isfinite(value) || value <= kFirstDay - 1.0 || value >= kPastLastDay)
    return std::nullopt;
  const double whole = std::trunc(value);
  auto days = static_cast<std::int64_t>(whole);
  auto milliseconds = static_cast<std::int64_t>(
      std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay)));
  // Rounding can reach a whole day. For example, a fraction of 0.9999999999 rounds to 86,400,000
  // ms, which becomes midnight of the next day. The second range check then catches a roll past
  // the last day.
  if (milliseconds >= kMsPerDay) {
    milliseconds -= kMsPerDay;
    ++days;
  }
  if (days < static_cast<std::int64_t>(kFirstDay) ||
      days >= static_cast<std::int64_t>(kPastLastDay))
    return std::nullopt;

  CivilDateTime out;
  // The civil-time helpers take days relative to kUnixEpochDateTime, so that offset is removed
  // here; the parser adds it back.
  const std::int64_t unixDays = days - static_cast<std::int64_t>(kUnixEpochDateTime);
  const CivilDate date = civilFromDays(unixDays);
  out.year = static_cast<int>(date.year);
  out.month = static_cast<int>(date.month);
  out.day = static_cast<int>(date.day);
  out.dayOfWeek = static_cast<int>(weekdayFromDays(unixDays));
  out.hour = static_cast<int>(milliseconds / 3600000);
  out.minute = static_cast<int>(milliseconds / 60000 % 60);
  out.second = static_cast<int>(milliseconds / 1000 % 60);
  out.millisecond = static_cast<int>(milliseconds % 1000);
  return out;
}

std::u16string dateTimeToText(DayCount value, const RegionalFormats &formats) {
  const auto parts = decodeDateTime(value);
  if (!parts)
    return {};
  std::u16string text = formats.shortDate(*parts);
  // Example: 2033-11-22 at 00:00:00.000 gives only the short date, while 00:00:00.001 adds a blank
  // and the long time.
  if (parts->hour != 0 || parts->minute != 0 || parts->second != 0 || parts->millisecond != 0) {
    text += u' ';
    text += formats.longTime(*parts);
  }
  return text;
}

} // namespace quillmark
