// Record time stamps to date-times: UTC, and local time by the rules of the stamp's own year.
#include "eventlog/EventTime.h"

#include "TestSupport.h"
#include "platform/CivilTime.h"
#include "platform/TimeZoneRules.h"
#ifndef _WIN32
#include "platform/posix/OfflineTimeZoneService.h"
#endif

#include <gtest/gtest.h>

#include <map>

namespace quillmark {
namespace {

std::int64_t utcSeconds(int y, int mo, int d, int h, int mi, int s) {
  return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}
std::uint32_t stamp(int y, int mo, int d, int h, int mi, int s = 0) {
  return static_cast<std::uint32_t>(utcSeconds(y, mo, d, h, mi, s));
}
DayCount wall(int y, int mo, int d, int h, int mi, int s = 0) {
  return msToDateTime(utcSeconds(y, mo, d, h, mi, s) * 1000);
}

// Rules given per year by the test; years without an entry have none.
class ScriptedZone : public TimeZoneService {
public:
  std::map<int, TimeZoneRules> years;
  bool rulesForYear(std::uint16_t year, TimeZoneRules &rules) override {
    const auto found = years.find(year);
    rules = found == years.end() ? TimeZoneRules{} : found->second;
    return found != years.end();
  }
};

ZoneMoment lastSunday(int month, int hour) {
  ZoneMoment m;
  m.month = static_cast<std::uint16_t>(month);
  m.dayOfWeek = 0;
  m.day = 5;
  m.hour = static_cast<std::uint16_t>(hour);
  return m;
}

// One hour east of UTC with one hour of daylight saving from the last Sunday of March to the
// last Sunday of October.
TimeZoneRules centralEuropean() {
  TimeZoneRules rules;
  rules.bias = -60;
  rules.daylightBias = -60;
  rules.daylightStart = lastSunday(3, 2);
  rules.standardStart = lastSunday(10, 3);
  return rules;
}

TEST(EventTimeTest, UtcIsExactToTheMillisecond) {
  ScriptedZone zone;
  EXPECT_EQ(EventTimeToDateTime(0, false, zone), 25569.0);
  EXPECT_EQ(EventTimeToDateTime(86399, false, zone), 25569.0 + 86399.0 / 86400.0);
  EXPECT_EQ(EventTimeToDateTime(86400, false, zone), 25570.0);
  // The stamp is unsigned: the last one falls in 2106, not before 1970.
  EXPECT_EQ(EventTimeToDateTime(0xFFFFFFFFu, false, zone), wall(2106, 2, 7, 6, 28, 15));
  EXPECT_EQ(EventTimeToDateTime(0x80000E0Fu, false, zone), wall(2038, 1, 19, 4, 14, 7));
}

TEST(EventTimeTest, RecurringRulesGiveWinterAndSummerOffsets) {
  ScriptedZone zone;
  zone.years[2010] = zone.years[2011] = centralEuropean();
  struct Case {
    std::uint32_t utc;
    DayCount local;
  } cases[] = {
      {stamp(2010, 1, 15, 12, 0), wall(2010, 1, 15, 13, 0)},
      {stamp(2010, 7, 15, 12, 0), wall(2010, 7, 15, 14, 0)},
      // The last Sundays differ between the years.
      {stamp(2010, 3, 28, 1, 30), wall(2010, 3, 28, 3, 30)},
      {stamp(2011, 3, 27, 0, 30), wall(2011, 3, 27, 1, 30)},
      {stamp(2011, 3, 27, 1, 30), wall(2011, 3, 27, 3, 30)},
      {stamp(2011, 10, 30, 0, 30), wall(2011, 10, 30, 2, 30)},
      {stamp(2011, 10, 30, 1, 30), wall(2011, 10, 30, 2, 30)},
  };
  for (const Case &c : cases)
    EXPECT_EQ(EventTimeToDateTime(c.utc, true, zone), c.local) << c.utc;
}

TEST(EventTimeTest, EachStampFollowsTheRulesOfItsOwnYear) {
  ScriptedZone zone;
  TimeZoneRules noSaving;
  noSaving.bias = -60;
  zone.years[2006] = noSaving;
  zone.years[2010] = centralEuropean();
  EXPECT_EQ(EventTimeToDateTime(stamp(2006, 7, 1, 12, 0), true, zone), wall(2006, 7, 1, 13, 0));
  EXPECT_EQ(EventTimeToDateTime(stamp(2010, 7, 1, 12, 0), true, zone), wall(2010, 7, 1, 14, 0));
  // A year the platform has no rules for stays UTC.
  EXPECT_EQ(EventTimeToDateTime(stamp(2008, 7, 1, 12, 0), true, zone), wall(2008, 7, 1, 12, 0));
}

// The time-zone database of the offline layer, switched by TZ within the process. The Windows
// build checks the system's rules instead, one zone per run (Win32TimeZoneServiceTest).
#ifndef _WIN32
using test::ScopedEnv;

struct ZoneCase {
  const char *zone;
  std::uint32_t utc;
  DayCount local;
  const char *what;
};

TEST(EventTimeTest, LocalTimeFromTheTimeZoneDatabase) {
  const ZoneCase cases[] = {
      {"UTC", stamp(2010, 7, 1, 12, 0), wall(2010, 7, 1, 12, 0), "no offset"},
      {"Asia/Kolkata", stamp(2010, 7, 1, 12, 0), wall(2010, 7, 1, 17, 30), "half hour"},
      {"Europe/Berlin", stamp(2010, 1, 15, 12, 0), wall(2010, 1, 15, 13, 0), "winter"},
      {"Europe/Berlin", stamp(2010, 7, 15, 12, 0), wall(2010, 7, 15, 14, 0), "summer"},
      // United States: 2006 under the old rules, 2010 under the new ones.
      {"America/New_York", stamp(2006, 3, 20, 12, 0), wall(2006, 3, 20, 7, 0), "2006 March"},
      {"America/New_York", stamp(2010, 3, 20, 12, 0), wall(2010, 3, 20, 8, 0), "2010 March"},
      {"America/New_York", stamp(2006, 11, 1, 12, 0), wall(2006, 11, 1, 7, 0), "2006 Nov"},
      {"America/New_York", stamp(2010, 11, 1, 12, 0), wall(2010, 11, 1, 8, 0), "2010 Nov"},
      // Southern hemisphere: summer time across the new year.
      {"Australia/Sydney", stamp(2009, 12, 31, 13, 30), wall(2010, 1, 1, 0, 30), "new year"},
      {"Australia/Sydney", stamp(2010, 7, 15, 0, 0), wall(2010, 7, 15, 10, 0), "winter"},
      {"Australia/Sydney", stamp(2010, 4, 3, 15, 30), wall(2010, 4, 4, 2, 30), "before end"},
      {"Australia/Sydney", stamp(2010, 4, 3, 16, 30), wall(2010, 4, 4, 2, 30), "repeated"},
      {"Australia/Sydney", stamp(2010, 10, 2, 16, 30), wall(2010, 10, 3, 3, 30), "skipped"},
  };
  OfflineTimeZoneService service;
  for (const ZoneCase &c : cases) {
    ScopedEnv tz("TZ", c.zone);
    EXPECT_EQ(EventTimeToDateTime(c.utc, true, service), c.local) << c.zone << " " << c.what;
  }
}

TEST(EventTimeTest, RepeatedAndSkippedHours) {
  const ZoneCase cases[] = {
      // Berlin, end of summer time 2010-10-31 03:00 CEST: both UTC hours show 02:xx.
      {"Europe/Berlin", stamp(2010, 10, 31, 0, 30), wall(2010, 10, 31, 2, 30), "first 02:30"},
      {"Europe/Berlin", stamp(2010, 10, 31, 0, 59, 59), wall(2010, 10, 31, 2, 59, 59), ""},
      {"Europe/Berlin", stamp(2010, 10, 31, 1, 0), wall(2010, 10, 31, 2, 0), "repeat starts"},
      {"Europe/Berlin", stamp(2010, 10, 31, 1, 30), wall(2010, 10, 31, 2, 30), "second 02:30"},
      {"Europe/Berlin", stamp(2010, 10, 31, 2, 0), wall(2010, 10, 31, 3, 0), "after"},
      // Berlin, start of summer time 2010-03-28 02:00 CET: 02:xx never shows.
      {"Europe/Berlin", stamp(2010, 3, 28, 0, 59, 59), wall(2010, 3, 28, 1, 59, 59), "before"},
      {"Europe/Berlin", stamp(2010, 3, 28, 1, 0), wall(2010, 3, 28, 3, 0), "jump"},
      {"Europe/Berlin", stamp(2010, 3, 28, 1, 30), wall(2010, 3, 28, 3, 30), "in"},
      // New York 2010: starts 03-14 02:00 EST, ends 11-07 02:00 EDT.
      {"America/New_York", stamp(2010, 3, 14, 7, 30), wall(2010, 3, 14, 3, 30), "skipped"},
      {"America/New_York", stamp(2010, 11, 7, 5, 30), wall(2010, 11, 7, 1, 30), "first"},
      {"America/New_York", stamp(2010, 11, 7, 6, 30), wall(2010, 11, 7, 1, 30), "second"},
  };
  OfflineTimeZoneService service;
  for (const ZoneCase &c : cases) {
    ScopedEnv tz("TZ", c.zone);
    EXPECT_EQ(EventTimeToDateTime(c.utc, true, service), c.local) << c.zone << " " << c.what;
  }
}

// Local times back to UTC: every local time that one UTC moment gives leads back to it; a time
// of the repeated hour leads to the earlier of its two moments.
TEST(EventTimeTest, LocalTimesBackToUtc) {
  struct Case {
    const char *zone;
    std::uint32_t utc;
    std::uint32_t back; // the moment the local time leads back to
  };
  const Case cases[] = {
      {"Europe/Berlin", stamp(2020, 1, 20, 8, 0), stamp(2020, 1, 20, 8, 0)},
      {"Europe/Berlin", stamp(2021, 6, 1, 23, 59, 59), stamp(2021, 6, 1, 23, 59, 59)},
      {"Europe/Berlin", stamp(2010, 3, 28, 0, 59, 59), stamp(2010, 3, 28, 0, 59, 59)},
      {"Europe/Berlin", stamp(2010, 3, 28, 1, 0), stamp(2010, 3, 28, 1, 0)},
      {"Europe/Berlin", stamp(2010, 10, 31, 0, 30), stamp(2010, 10, 31, 0, 30)},
      {"Europe/Berlin", stamp(2010, 10, 31, 1, 30), stamp(2010, 10, 31, 0, 30)},
      {"Europe/Berlin", stamp(2010, 10, 31, 2, 0), stamp(2010, 10, 31, 2, 0)},
      {"Europe/Berlin", stamp(2020, 12, 31, 23, 30), stamp(2020, 12, 31, 23, 30)},
      {"America/New_York", stamp(2010, 3, 14, 7, 30), stamp(2010, 3, 14, 7, 30)},
      {"America/New_York", stamp(2010, 7, 1, 12, 0), stamp(2010, 7, 1, 12, 0)},
      {"Australia/Sydney", stamp(2020, 1, 15, 3, 0), stamp(2020, 1, 15, 3, 0)},
      {"Australia/Sydney", stamp(2020, 7, 15, 3, 0), stamp(2020, 7, 15, 3, 0)},
      {"UTC", stamp(2020, 7, 15, 3, 0), stamp(2020, 7, 15, 3, 0)},
  };
  OfflineTimeZoneService service;
  for (const Case &c : cases) {
    ScopedEnv tz("TZ", c.zone);
    ZoneYears years(service);
    const DayCount local = EventTimeToDateTime(c.utc, true, years);
    EXPECT_EQ(localDateTimeToUtc(local, years), EventTimeToDateTime(c.back, false, years))
        << c.zone << " " << c.utc;
  }
}
#endif

} // namespace
} // namespace quillmark
