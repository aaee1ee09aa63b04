// Regional formats from fixed strftime patterns in the "C" locale, as the tests pin them.
#pragma once

#include "platform/RegionalFormats.h"

#ifndef _WIN32
#include "platform/posix/LocaleRegionalFormats.h"
#endif

#include <string>

namespace quillmark::test {

#ifdef _WIN32
// Fixed strftime patterns in the "C" locale, which the Windows C library does not offer: the
// elements the tests use (%a %A %b %B %d %e %j %m %y %Y %H %I %l %M %S %p), every other
// character as it stands.
class StrftimeFormats : public RegionalFormats {
public:
  // Both patterns are kept as given and read again on every call, so one instance serves any
  // number of dates and times.
  StrftimeFormats(std::string datePattern, std::string timePattern)
      : datePattern_(std::move(datePattern)), timePattern_(std::move(timePattern)) {}
  std::u16string shortDate(const CivilDateTime &value) const override {
    return format(datePattern_, value);
  }
  std::u16string longTime(const CivilDateTime &value) const override {
    return format(timePattern_, value);
  }

private:
  // Walks the pattern once. A % followed by a known letter becomes that element, and a % that ends
  // the pattern is written as it is. A % before any other character writes only that character, so
  // "%%" gives "%".
  static std::u16string format(const std::string &pattern, const CivilDateTime &value) {
    std::string out;
    static const char *const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
    static const char *const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    // Days before the 1st of each month in a common year, indexed 0 for January: March is index 2,
    // so 59.
    static const int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // Always two digits; the tens digit is taken mod 10, so only the last two digits of a larger
    // number appear.
    auto two = [&out](int n) {
      out += static_cast<char>('0' + n / 10 % 10);
      out += static_cast<char>('0' + n % 10);
    };
    // Like two, but a value under 10 gets a leading space instead of a zero: 7 gives " 7".
    auto spaced = [&out](int n) {
      out += n < 10 ? ' ' : static_cast<char>('0' + n / 10 % 10);
      out += static_cast<char>('0' + n % 10);
    };
    // Midnight and noon map to 12, so hour 0 gives 12 and hour 13 gives 1.
    const int hour12 = value.hour % 12 == 0 ? 12 : value.hour % 12;
    // Gregorian rule: 2000 is leap, 1900 is not.
    const bool leap = (value.year % 4 == 0 && value.year % 100 != 0) || value.year % 400 == 0;
    // (month + 11) % 12 turns months 1..12 into indices 0..11. For 14 March 2020 this gives 59 +
    // 14 + 1 = 74.
    const int dayOfYear =
        daysBefore[(value.month + 11) % 12] + value.day + (leap && value.month > 2 ? 1 : 0);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] != '%' || i + 1 == pattern.size()) {
        out += pattern[i];
        continue;
      }
      switch (pattern[++i]) {
      case 'd':
        two(value.day);
        break;
      case 'm':
        two(value.month);
        break;
      case 'Y':
        out += std::to_string(value.year);
        break;
      case 'H':
        two(value.hour);
        break;
      case 'I':
        two(hour12);
        break;
      case 'l':
        spaced(hour12);
        break;
      case 'e':
        spaced(value.day);
        break;
      case 'y':
        two(value.year % 100);
        break;
      case 'j':
        // Three digits: the hundreds digit, then two for the rest, so 74 gives "074" and 366 gives
        // "366".
        out += static_cast<char>('0' + dayOfYear / 100);
        two(dayOfYear % 100);
        break;
      case 'a':
        // The table starts at Sunday, so dayOfWeek is read as 0 = Sunday; % 7 keeps non-negative
        // values inside the table.
        out += std::string(days[value.dayOfWeek % 7]).substr(0, 3);
        break;
      case 'A':
        out += days[value.dayOfWeek % 7];
        break;
      case 'b':
        out += std::string(months[(value.month + 11) % 12]).substr(0, 3);
        break;
      case 'B':
        out += months[(value.month + 11) % 12];
        break;
      case 'M':
        two(value.minute);
        break;
      case 'S':
        two(value.second);
        break;
      case 'p':
        // Hour 12 gives PM and hour 0 gives AM.
        out += value.hour < 12 ? "AM" : "PM";
        break;
      default:
        out += pattern[i];
        break;
      }
    }
    // Each byte becomes one UTF-16 unit, which keeps the ASCII text produced here unchanged.
    return std::u16string(out.begin(), out.end());
  }

  std::string datePattern_;
  std::string timePattern_;
};
#else
using StrftimeFormats = LocaleRegionalFormats;
#endif

} // namespace quillmark::test
