// Regional formats from fixed strftime patterns in the "C" locale, as the tests pin them.
#pragma once

#include "platform/RegionalFormats.h"

#ifndef _WIN32
#include "platform/offline/LocaleRegionalFormats.h"
#endif

#include <string>

namespace quillmark::test {

#ifdef _WIN32
// Fixed strftime patterns in the "C" locale: the elements the tests use (%d %m %Y %H %I %M %S
// %p %%), every other character as it stands.
class StrftimeFormats : public RegionalFormats {
public:
  StrftimeFormats(std::string datePattern, std::string timePattern)
      : FDatePattern(std::move(datePattern)), FTimePattern(std::move(timePattern)) {}
  std::u16string shortDate(const CivilDateTime &value) const override {
    return format(FDatePattern, value);
  }
  std::u16string longTime(const CivilDateTime &value) const override {
    return format(FTimePattern, value);
  }

private:
  static std::u16string format(const std::string &pattern, const CivilDateTime &value) {
    std::string out;
    auto two = [&out](int n) {
      out += static_cast<char>('0' + n / 10 % 10);
      out += static_cast<char>('0' + n % 10);
    };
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
        two(value.hour % 12 == 0 ? 12 : value.hour % 12);
        break;
      case 'M':
        two(value.minute);
        break;
      case 'S':
        two(value.second);
        break;
      case 'p':
        out += value.hour < 12 ? "AM" : "PM";
        break;
      default:
        out += pattern[i];
        break;
      }
    }
    return std::u16string(out.begin(), out.end());
  }

  std::string FDatePattern;
  std::string FTimePattern;
};
#else
using StrftimeFormats = LocaleRegionalFormats;
#endif

} // namespace quillmark::test
