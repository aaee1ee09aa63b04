// Regional formats of the Windows user: GetLocaleInfoEx for pictures and names.
#include "platform/win32/Win32RegionalFormats.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace quillmark {

namespace {

// The length returned counts the NUL, so 0 (failure, including a text longer than 128 characters)
// and 1 (an empty text) both take the fallback, and fromWideBuffer stops at the NUL.
std::u16string localeText(LCTYPE type, const char16_t *fallback) {
  wchar_t buffer[128];
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
  if (length <= 1)
    return fallback;
  return win32::fromWideBuffer(buffer, static_cast<std::size_t>(length));
}

// The Gregorian era name of the user's locale, or "A.D." when the system gives none.
std::u16string eraName() {
  wchar_t buffer[64];
  const int length = GetCalendarInfoEx(LOCALE_NAME_USER_DEFAULT, CAL_GREGORIAN, nullptr,
                                       CAL_SERASTRING, buffer, 64, nullptr);
  return length > 1 ? win32::fromWideBuffer(buffer, static_cast<std::size_t>(length))
                    : std::u16string(u"A.D.");
}

LocaleNames userLocaleNames() {
  static const LCTYPE months[12] = {LOCALE_SMONTHNAME1,  LOCALE_SMONTHNAME2,  LOCALE_SMONTHNAME3,
                                    LOCALE_SMONTHNAME4,  LOCALE_SMONTHNAME5,  LOCALE_SMONTHNAME6,
                                    LOCALE_SMONTHNAME7,  LOCALE_SMONTHNAME8,  LOCALE_SMONTHNAME9,
                                    LOCALE_SMONTHNAME10, LOCALE_SMONTHNAME11, LOCALE_SMONTHNAME12};
  static const LCTYPE shortMonths[12] = {
      LOCALE_SABBREVMONTHNAME1,  LOCALE_SABBREVMONTHNAME2,  LOCALE_SABBREVMONTHNAME3,
      LOCALE_SABBREVMONTHNAME4,  LOCALE_SABBREVMONTHNAME5,  LOCALE_SABBREVMONTHNAME6,
      LOCALE_SABBREVMONTHNAME7,  LOCALE_SABBREVMONTHNAME8,  LOCALE_SABBREVMONTHNAME9,
      LOCALE_SABBREVMONTHNAME10, LOCALE_SABBREVMONTHNAME11, LOCALE_SABBREVMONTHNAME12};
  // The locale numbers its weekdays from Monday (1) to Sunday (7).
  static const LCTYPE days[7] = {LOCALE_SDAYNAME7, LOCALE_SDAYNAME1, LOCALE_SDAYNAME2,
                                 LOCALE_SDAYNAME3, LOCALE_SDAYNAME4, LOCALE_SDAYNAME5,
                                 LOCALE_SDAYNAME6};
  // Same order as days, so index 0 holds Sunday's abbreviation and index 1 Monday's.
  static const LCTYPE shortDays[7] = {LOCALE_SABBREVDAYNAME7, LOCALE_SABBREVDAYNAME1,
                                      LOCALE_SABBREVDAYNAME2, LOCALE_SABBREVDAYNAME3,
                                      LOCALE_SABBREVDAYNAME4, LOCALE_SABBREVDAYNAME5,
                                      LOCALE_SABBREVDAYNAME6};
  // Names the locale lacks stay empty with no English fallback; only the two pictures and the era
  // name have fallbacks.
  LocaleNames names;
  for (std::size_t i = 0; i < 12; ++i) {
    names.monthNames[i] = localeText(months[i], u"");
    names.abbreviatedMonthNames[i] = localeText(shortMonths[i], u"");
  }
  for (std::size_t i = 0; i < 7; ++i) {
    names.dayNames[i] = localeText(days[i], u"");
    names.abbreviatedDayNames[i] = localeText(shortDays[i], u"");
  }
  // LOCALE_S1159 and LOCALE_S2359 give the AM and PM designators.
  names.amDesignator = localeText(LOCALE_S1159, u"");
  names.pmDesignator = localeText(LOCALE_S2359, u"");
  names.eraName = eraName();
  return names;
}

} // namespace

// The user's settings are read once, here; later changes to them are not seen by this object. The
// fallback pictures apply only when the locale gives an empty or unreadable text.
Win32RegionalFormats::Win32RegionalFormats()
    : shortDatePicture_(localeText(LOCALE_SSHORTDATE, u"M/d/yyyy")),
      longTimePicture_(localeText(LOCALE_STIMEFORMAT, u"h:mm:ss tt")),
      formatter_(userLocaleNames()) {}

// Both methods only format, using the pictures and names fixed at construction, so they query the
// system no further.
std::u16string Win32RegionalFormats::shortDate(const CivilDateTime &value) const {
  return formatter_.formatDate(shortDatePicture_, value);
}

std::u16string Win32RegionalFormats::longTime(const CivilDateTime &value) const {
  return formatter_.formatTime(longTimePicture_, value);
}

// Each call builds a new object and so reads the user's current settings.
std::shared_ptr<const RegionalFormats> makeUserRegionalFormats() {
  return std::make_shared<Win32RegionalFormats>();
}

} // namespace quillmark
