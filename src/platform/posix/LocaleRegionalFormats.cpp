// Regional formats from a C library locale (every platform but Windows).
#include "platform/posix/LocaleRegionalFormats.h"

#include <cstring>
#include <ctime>
#include <cwchar>
#include <langinfo.h>
#include <vector>

namespace quillmark {

namespace {

// Only the time and character-type categories are taken. If even "C" cannot be opened, locale_
// stays null, and prepare and the destructor check for that.
locale_t openLocale(const char *name) {
  locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, nullptr);
  if (!locale)
    locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", nullptr);
  return locale;
}

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int dayOfYear(const CivilDateTime &value) {
  static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // A month out of range counts as January; the day is not checked.
  int month = value.month >= 1 && value.month <= 12 ? value.month : 1;
  // Gives the zero-based tm_yday: 1 March 2024 is 59 + 1 - 1 + 1 (leap) = 60.
  return before[month - 1] + value.day - 1 + (month > 2 && isLeapYear(value.year) ? 1 : 0);
}

void appendCodePoint(std::u16string &out, char32_t c) {
  // A supplementary code point becomes a surrogate pair; a value above 0x10FFFF becomes U+FFFD.
  if (c >= 0x10000 && c <= 0x10FFFF) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(u'\uFFFD');
  }
}

} // namespace

// The empty name makes newlocale take the locale from the environment. The patterns are read only
// once, here.
LocaleRegionalFormats::LocaleRegionalFormats() : locale_(openLocale("")) {
  datePattern_ = nl_langinfo_l(D_FMT, locale_);
  timePattern_ = nl_langinfo_l(T_FMT, locale_);
  prepare();
}

LocaleRegionalFormats::LocaleRegionalFormats(std::string datePattern, std::string timePattern,
                                             const char *localeName)
    : locale_(openLocale(localeName)), datePattern_(std::move(datePattern)),
      timePattern_(std::move(timePattern)) {
  prepare();
}

void LocaleRegionalFormats::prepare() {
  // strftime gives 0 both for an empty result and for a buffer too small, so a trailing
  // blank that is cut off afterwards tells the two apart.
  dateMarked_ = datePattern_ + " ";
  timeMarked_ = timePattern_ + " ";
  // A null locale gives an empty codeset, so the decoding path is always taken.
  const std::string codeset = locale_ ? nl_langinfo_l(CODESET, locale_) : "";
  asciiCompatible_ = codeset == "UTF-8" || codeset == "ANSI_X3.4-1968" ||
                     codeset.starts_with("ISO-8859-") || codeset.starts_with("KOI8-") ||
                     codeset.starts_with("CP125");
}

LocaleRegionalFormats::~LocaleRegionalFormats() {
  if (locale_)
    freelocale(locale_);
}

std::u16string LocaleRegionalFormats::shortDate(const CivilDateTime &value) const {
  return format(dateMarked_, value);
}

std::u16string LocaleRegionalFormats::longTime(const CivilDateTime &value) const {
  return format(timeMarked_, value);
}

std::u16string LocaleRegionalFormats::format(const std::string &marked,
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
  parts.tm_isdst = -1;

  // Every row listed formats its date, so the usual short texts take no memory of their own.
  char local[256];
  std::vector<char> grown;
  const char *text = local;
  // Because of the marking blank, 0 here can only mean the buffer was too small. Retries start at
  // 1024 plus 8 bytes per pattern byte and grow fourfold until the text fits or the size passes 1
  // MiB, which gives an empty result.
  std::size_t length = strftime_l(local, sizeof local, marked.c_str(), &parts, locale_);
  if (length == 0) {
    grown.resize(4 * sizeof local + marked.size() * 8);
    for (;;) {
      length = strftime_l(grown.data(), grown.size(), marked.c_str(), &parts, locale_);
      if (length > 0 || grown.size() > (1u << 20))
        break;
      grown.resize(grown.size() * 4);
    }
    text = grown.data();
  }
  // Drops the trailing blank so the text matches the pattern's own output.
  if (length > 0)
    --length; // the marking blank

  std::u16string out;
  out.reserve(length);
  std::size_t at = 0;
  // In an ASCII-compatible set, leading bytes below 0x80 are copied directly; only the rest is
  // decoded.
  if (asciiCompatible_)
    for (; at < length && static_cast<unsigned char>(text[at]) < 0x80; ++at)
      out.push_back(static_cast<char16_t>(text[at]));
  if (at == length)
    return out;

  // The other bytes are in the locale's character set; decode them in that locale.
  locale_t previous = uselocale(locale_);
  std::mbstate_t state{};
  const char *next = text + at;
  std::size_t left = length - at;
  while (left > 0) {
    wchar_t wide = 0;
    std::size_t used = std::mbrtowc(&wide, next, left, &state);
    // An invalid or cut-off sequence gives one U+FFFD per byte, resets the shift state and moves
    // on by one byte.
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      out.push_back(u'\uFFFD');
      state = std::mbstate_t{};
      used = 1;
    } else {
      // A decoded null character reports 0 bytes used; stepping one byte keeps the loop moving.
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

// The user's formats come from the environment's locale through the default constructor.
std::shared_ptr<const RegionalFormats> makeUserRegionalFormats() {
  return std::make_shared<LocaleRegionalFormats>();
}

} // namespace quillmark
