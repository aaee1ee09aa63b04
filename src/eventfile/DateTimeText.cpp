// Date-time texts in the regional formats.
#include "eventfile/DateTimeText.h"

#include <cmath>

namespace quillmark {

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86400000;
constexpr double kFirstDay = -693593.0;    // 0001-01-01
constexpr double kPastLastDay = 2958466.0; // 10000-01-01

// Calendar date of a day number counted from 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(std::int64_t days, CivilDateTime &out) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  out.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  out.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  out.year = static_cast<int>(yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0));
}

} // namespace

std::optional<CivilDateTime> decodeDateTime(TDateTime value) {
  if (!std::isfinite(value) || value <= kFirstDay - 1.0 || value >= kPastLastDay)
    return std::nullopt;
  const double whole = std::trunc(value);
  auto days = static_cast<std::int64_t>(whole);
  auto milliseconds = static_cast<std::int64_t>(
      std::llround(std::fabs(value - whole) * static_cast<double>(kMillisecondsPerDay)));
  if (milliseconds >= kMillisecondsPerDay) {
    milliseconds -= kMillisecondsPerDay;
    ++days;
  }
  if (days < static_cast<std::int64_t>(kFirstDay) ||
      days >= static_cast<std::int64_t>(kPastLastDay))
    return std::nullopt;

  CivilDateTime out;
  const std::int64_t unixDays = days - 25569;
  civilFromDays(unixDays, out);
  // 1970-01-01 was a Thursday.
  out.dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7);
  out.hour = static_cast<int>(milliseconds / 3600000);
  out.minute = static_cast<int>(milliseconds / 60000 % 60);
  out.second = static_cast<int>(milliseconds / 1000 % 60);
  out.millisecond = static_cast<int>(milliseconds % 1000);
  return out;
}

std::u16string dateTimeToText(TDateTime value, const RegionalFormats &formats) {
  const auto parts = decodeDateTime(value);
  if (!parts)
    return {};
  std::u16string text = formats.shortDate(*parts);
  if (parts->hour != 0 || parts->minute != 0 || parts->second != 0 || parts->millisecond != 0) {
    text += u' ';
    text += formats.longTime(*parts);
  }
  return text;
}

} // namespace quillmark
