// Regional formats from a C library locale (every platform but Windows).
#include "platform/offline/LocaleRegionalFormats.h"

#include <cstring>
#include <ctime>
#include <cwchar>
#include <langinfo.h>
#include <vector>

namespace quillmark {

namespace {

locale_t openLocale(const char *name) {
  // LC_CTYPE is opened as well because format decodes the strftime bytes with this locale's
  // character set.
  locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, nullptr);
  // A locale name that cannot be opened falls back to the C locale.
  if (!locale)
    locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", nullptr);
  return locale;
}

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Gives the 0-based tm_yday; for March 1 of a leap year it is 59 + 0 + 1 = 60. A month outside 1
// to 12 counts as January.
int dayOfYear(const CivilDateTime &value) {
  static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int month = value.month >= 1 && value.month <= 12 ? value.month : 1;
  return before[month - 1] + value.day - 1 + (month > 2 && isLeapYear(value.year) ? 1 : 0);
}

void appendCodePoint(std::u16string &out, char32_t c) {
  // Code points above the BMP become a surrogate pair; U+1F600 leaves 0xF600, giving 0xD83D and
  // 0xDE00.
  if (c >= 0x10000 && c <= 0x10FFFF) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // Values beyond U+10FFFF have no UTF-16 form and become U+FFFD.
    out.push_back(u'\uFFFD');
  }
}

} // namespace

// The empty name makes newlocale take the process environment's locale settings.
LocaleRegionalFormats::LocaleRegionalFormats() : FLocale(openLocale("")) {
  FDatePattern = nl_langinfo_l(D_FMT, FLocale);
  FTimePattern = nl_langinfo_l(T_FMT, FLocale);
}

LocaleRegionalFormats::LocaleRegionalFormats(std::string datePattern, std::string timePattern,
                                             const char *localeName)
    : FLocale(openLocale(localeName)), FDatePattern(std::move(datePattern)),
      FTimePattern(std::move(timePattern)) {}

LocaleRegionalFormats::~LocaleRegionalFormats() {
  if (FLocale)
    freelocale(FLocale);
}

std::u16string LocaleRegionalFormats::shortDate(const CivilDateTime &value) const {
  return format(FDatePattern, value);
}

std::u16string LocaleRegionalFormats::longTime(const CivilDateTime &value) const {
  return format(FTimePattern, value);
}

std::u16string LocaleRegionalFormats::format(const std::string &pattern,
                                             const CivilDateTime &value) const {
  std::tm parts{};
  parts.tm_year = value.year - 1900;
  parts.tm_mon = value.month - 1;
  parts.tm_mday = value.day;
  parts.tm_wday = value.dayOfWeek;
  parts.tm_yday = dayOfYear(value);
  parts.tm_hour = value.hour;
  parts.tm_min = value.minute;
  parts.tm_sec = value.second;
  // A value of -1 says whether daylight saving holds is unknown.
  parts.tm_isdst = -1;

  // strftime gives 0 both for an empty result and for a buffer too small, so a trailing
  // blank that is cut off afterwards tells the two apart.
  const std::string marked = pattern + " ";
  // The buffer starts at 64 bytes plus 8 per pattern byte; the loop quadruples it until strftime
  // fits or the size passes 1 MiB, and then the result is empty.
  std::vector<char> buffer(64 + marked.size() * 8);
  std::size_t length = 0;
  for (;;) {
    length = strftime_l(buffer.data(), buffer.size(), marked.c_str(), &parts, FLocale);
    if (length > 0 || buffer.size() > (1u << 20))
      break;
    buffer.resize(buffer.size() * 4);
  }
  // Drops the marker blank, so an empty pattern gives an empty text.
  if (length > 0)
    --length;

  // The bytes are in the locale's character set; decode them in that locale.
  std::u16string out;
  out.reserve(length);
  locale_t previous = uselocale(FLocale);
  std::mbstate_t state{};
  const char *next = buffer.data();
  std::size_t left = length;
  while (left > 0) {
    wchar_t wide = 0;
    std::size_t used = std::mbrtowc(&wide, next, left, &state);
    // An invalid or incomplete sequence gives U+FFFD, resets the shift state and skips one byte,
    // so decoding always moves forward.
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      out.push_back(u'\uFFFD');
      state = std::mbstate_t{};
      used = 1;
    } else {
      // A decoded NUL reports 0 bytes used, so it is advanced by one byte to avoid an endless
      // loop.
      if (used == 0)
        used = 1;
      appendCodePoint(out, static_cast<char32_t>(wide));
    }
    next += used;
    left -= used;
  }
  uselocale(previous);
  return out;
}

std::shared_ptr<const RegionalFormats> makeUserRegionalFormats() {
  // Each call builds a new object from the process locale; regionalFormats keeps the one it first
  // gets.
  return std::make_shared<LocaleRegionalFormats>();
}

} // namespace quillmark
