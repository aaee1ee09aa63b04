// The local zone's per-year rules derived from the system's time-zone database.
#include "platform/posix/OfflineTimeZoneService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::ScopedEnv;

// Sets only year, month, day, hour and dayOfWeek, each narrowed to 16 bits. Every expected
// transition in this file falls on a Sunday, given as dayOfWeek 0; for example, 28 March 2010 was
// a Sunday.
ZoneMoment at(int year, int month, int day, int hour, int dayOfWeek) {
  ZoneMoment m;
  m.year = static_cast<std::uint16_t>(year);
  m.month = static_cast<std::uint16_t>(month);
  m.day = static_cast<std::uint16_t>(day);
  m.hour = static_cast<std::uint16_t>(hour);
  m.dayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
  return m;
}

// Biases are in minutes and equal UTC minus local time, so zones east of Greenwich are negative.
// Kolkata at UTC+5:30 gives -330, and New York at UTC-5 gives 300. A daylightBias of -60 means
// daylight time is one hour ahead of standard time.
struct Expected {
  const char *zone;
  int year;
  std::int32_t bias;
  std::int32_t daylightBias;
  ZoneMoment daylightStart; // month 0: no daylight saving
  ZoneMoment standardStart;
};

TEST(OfflineTimeZoneServiceTest, RulesOfEachYearComeFromTheDatabase) {
  // The rows for 1996 and 2006 check that each year gets its own transition dates rather than the
  // dates of another year.
  const Expected cases[] = {
      {"UTC", 2010, 0, 0, {}, {}},
      {"Asia/Kolkata", 2010, -330, 0, {}, {}},
      {"Europe/Berlin", 2010, -60, -60, at(2010, 3, 28, 2, 0), at(2010, 10, 31, 3, 0)},
      {"Europe/Berlin", 1996, -60, -60, at(1996, 3, 31, 2, 0), at(1996, 10, 27, 3, 0)},
      // The United States moved both dates in 2007.
      {"America/New_York", 2006, 300, -60, at(2006, 4, 2, 2, 0), at(2006, 10, 29, 2, 0)},
      {"America/New_York", 2010, 300, -60, at(2010, 3, 14, 2, 0), at(2010, 11, 7, 2, 0)},
      // Southern hemisphere: daylight saving ends in April and starts in October.
      {"Australia/Sydney", 2010, -600, -60, at(2010, 10, 3, 2, 0), at(2010, 4, 4, 3, 0)},
  };
  OfflineTimeZoneService service;
  for (const Expected &c : cases) {
    // A fresh ScopedEnv on each pass means every row reads its own zone.
    ScopedEnv tz("TZ", c.zone);
    TimeZoneRules rules;
    ASSERT_TRUE(service.rulesForYear(static_cast<std::uint16_t>(c.year), rules)) << c.zone;
    EXPECT_EQ(rules.bias, c.bias) << c.zone << " " << c.year;
    EXPECT_EQ(rules.standardBias, 0) << c.zone;
    EXPECT_EQ(rules.daylightBias, c.daylightBias) << c.zone << " " << c.year;
    // daylightStart is given in standard local time and standardStart in daylight local time. In
    // Berlin, 02:00 CET and 03:00 CEST are both 01:00 UTC.
    EXPECT_EQ(rules.daylightStart, c.daylightStart) << c.zone << " " << c.year;
    EXPECT_EQ(rules.standardStart, c.standardStart) << c.zone << " " << c.year;
  }
}

// One service object serves two zones in turn, so its results must follow the TZ value at the time
// of each call, not the value it had when the service was built.
TEST(OfflineTimeZoneServiceTest, FollowsAChangeOfTz) {
  OfflineTimeZoneService service;
  TimeZoneRules rules;
  {
    ScopedEnv tz("TZ", "Europe/Berlin");
    service.rulesForYear(2010, rules);
    EXPECT_EQ(rules.bias, -60);
    EXPECT_EQ(rules.standardName, u"CET");
    EXPECT_EQ(rules.daylightName, u"CEST");
  }
  {
    ScopedEnv tz("TZ", "America/New_York");
    service.rulesForYear(2010, rules);
    EXPECT_EQ(rules.bias, 300);
  }
}

TEST(OfflineTimeZoneServiceTest, NegativeDaylightSavingIsStatedAsPositive) {
  // The database keeps Irish summer time as standard and winter time as negative saving;
  // the rules state winter as standard time, as the platform does.
  ScopedEnv tz("TZ", "Europe/Dublin");
  OfflineTimeZoneService service;
  TimeZoneRules rules;
  ASSERT_TRUE(service.rulesForYear(2010, rules));
  EXPECT_EQ(rules.bias, 0);
  EXPECT_EQ(rules.daylightBias, -60);
  // The transitions are 01:00 GMT and 02:00 IST, which are both 01:00 UTC, as in Berlin.
  EXPECT_EQ(rules.daylightStart, at(2010, 3, 28, 1, 0));
  EXPECT_EQ(rules.standardStart, at(2010, 10, 31, 2, 0));
}

TEST(OfflineTimeZoneServiceTest, PosixTzStringsWork) {
  // In POSIX syntax, -1 means one hour east of UTC. M3.5.0/2 is the last Sunday of March at 02:00,
  // and M10.5.0/3 is the last Sunday of October at 03:00. In 2030 those Sundays are 31 March and
  // 27 October.
  ScopedEnv tz("TZ", "XST-1XDT,M3.5.0/2,M10.5.0/3");
  OfflineTimeZoneService service;
  TimeZoneRules rules;
  ASSERT_TRUE(service.rulesForYear(2030, rules));
  EXPECT_EQ(rules.bias, -60);
  EXPECT_EQ(rules.daylightStart, at(2030, 3, 31, 2, 0));
  EXPECT_EQ(rules.standardStart, at(2030, 10, 27, 3, 0));
}

} // namespace
} // namespace quillmark
