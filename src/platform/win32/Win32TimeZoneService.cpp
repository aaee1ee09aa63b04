// Time-zone rules through kernel32.
#include "platform/win32/Win32TimeZoneService.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace quillmark {

namespace {

using ForYearFunction = BOOL(WINAPI *)(USHORT, PDYNAMIC_TIME_ZONE_INFORMATION,
                                       LPTIME_ZONE_INFORMATION);

// Every SYSTEMTIME field is copied, dayOfWeek included, because a Windows transition date with
// year 0 gives its day as an occurrence of a weekday in the month rather than as a date.
ZoneMoment toMoment(const SYSTEMTIME &time) {
  ZoneMoment moment;
  moment.year = time.wYear;
  moment.month = time.wMonth;
  moment.dayOfWeek = time.wDayOfWeek;
  moment.day = time.wDay;
  moment.hour = time.wHour;
  moment.minute = time.wMinute;
  moment.second = time.wSecond;
  moment.milliseconds = time.wMilliseconds;
  return moment;
}

// The names are read as fixed 32-character buffers, which is the size of the StandardName and
// DaylightName arrays in TIME_ZONE_INFORMATION.
TimeZoneRules toRules(const TIME_ZONE_INFORMATION &zone) {
  TimeZoneRules rules;
  rules.bias = zone.Bias;
  rules.standardName = win32::fromWideBuffer(zone.StandardName, 32);
  rules.standardStart = toMoment(zone.StandardDate);
  rules.standardBias = zone.StandardBias;
  rules.daylightName = win32::fromWideBuffer(zone.DaylightName, 32);
  rules.daylightStart = toMoment(zone.DaylightDate);
  rules.daylightBias = zone.DaylightBias;
  return rules;
}

} // namespace

// With CurrentOnly, or when kernel32 lacks the export, forYear_ stays null and every rulesForYear
// call falls back to GetTimeZoneInformation.
Win32TimeZoneService::Win32TimeZoneService(Rules rules) {
  if (rules == Rules::PerYear) {
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
      forYear_ = reinterpret_cast<void *>(GetProcAddress(kernel, "GetTimeZoneInformationForYear"));
  }
}

bool Win32TimeZoneService::rulesForYear(std::uint16_t year, TimeZoneRules &rules) {
  TIME_ZONE_INFORMATION zone{};
  bool ok;
  if (forYear_) {
    auto forYear = reinterpret_cast<ForYearFunction>(forYear_);
    // A null dynamic zone argument asks for the current zone's rules for the given year.
    ok = forYear(year, nullptr, &zone) != FALSE;
  } else {
    // This branch ignores the year: every year gets the zone's current rules.
    ok = GetTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
  }
  // On failure the caller receives default-constructed rules instead of partly filled ones.
  rules = ok ? toRules(zone) : TimeZoneRules{};
  return ok;
}

} // namespace quillmark
