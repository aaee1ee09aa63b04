// The system's per-year time-zone rules, checked against the offline layer's local times.
// The program runs once per zone: TZ names the zone (Wine follows it), QM_ZONE_TABLE the table
// that the offline layer made for it natively (ZoneTableTool), and QM_ZONE_FROM the first year
// whose rules the system's zone database holds as they were: before it the system applies later
// rules (Wine's database, like Windows' own for many zones, keeps no older rules), while the
// offline layer follows the zone's history. Differences before that year are counted, not failed.
#include "platform/win32/Win32TimeZoneService.h"

#include "eventlog/EventTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

namespace quillmark {
namespace {

struct ZoneTable {
  std::map<int, std::string> yearRules; // the offline layer's rules, for the failure message
  std::vector<std::pair<std::uint32_t, double>> stamps;
};

bool readZoneTable(const std::string &path, ZoneTable &table) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "Y") {
      int year = 0;
      fields >> year;
      std::string rest;
      std::getline(fields, rest);
      table.yearRules[year] = rest;
    } else if (kind == "S") {
      std::uint64_t stamp = 0;
      std::string value;
      fields >> stamp >> value;
      table.stamps.emplace_back(static_cast<std::uint32_t>(stamp),
                                std::strtod(value.c_str(), nullptr));
    }
  }
  return !table.stamps.empty();
}

std::string describe(const TimeZoneRules &rules) {
  std::ostringstream text;
  auto moment = [&text](const ZoneMoment &m) {
    text << ' ' << m.year << '-' << m.month << '-' << m.day << '/' << m.dayOfWeek << '@' << m.hour
         << ':' << m.minute << ':' << m.second;
  };
  text << ' ' << rules.bias << ' ' << rules.standardBias << ' ' << rules.daylightBias;
  moment(rules.daylightStart);
  moment(rules.standardStart);
  return text.str();
}

std::string dateTimeText(double value) {
  const long long ms = std::llround((value - 25569.0) * 86400000.0);
  const time_t seconds = static_cast<time_t>(ms / 1000);
  std::tm parts{};
  gmtime_s(&parts, &seconds);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

TEST(Win32TimeZoneService, LocalTimesMatchTheOfflineLayer) {
  const char *tablePath = std::getenv("QM_ZONE_TABLE");
  const char *zoneName = std::getenv("TZ");
  if (!tablePath)
    GTEST_SKIP() << "QM_ZONE_TABLE names no table of the offline layer";
  ZoneTable table;
  ASSERT_TRUE(readZoneTable(tablePath, table)) << "no stamps in " << tablePath;

  const char *fromText = std::getenv("QM_ZONE_FROM");
  const int fromYear = fromText ? std::atoi(fromText) : 0;

  Win32TimeZoneService zone;
  ASSERT_TRUE(zone.perYear());
  std::map<int, int> mismatchesByYear;
  std::map<int, int> earlierDifferences;
  std::ostringstream firstMismatches;
  int shown = 0;
  int compared = 0;
  for (const auto &[stamp, expected] : table.stamps) {
    const double actual = EventTimeToDateTime(stamp, true, zone);
    // The year of the stamp's UTC day; a stamp within a day of the first year's start may
    // already fall into it as local time, or not yet.
    const std::string utc = dateTimeText(25569.0 + stamp / 86400.0);
    const int year = std::stoi(utc.substr(0, 4));
    const bool nearYearStart = utc.compare(5, 5, "01-01") == 0;
    if (year < fromYear || (year == fromYear && nearYearStart)) {
      if (actual != expected)
        ++earlierDifferences[year];
      continue;
    }
    ++compared;
    if (actual == expected)
      continue;
    ++mismatchesByYear[year];
    if (shown++ < 10)
      firstMismatches << "\n  stamp " << stamp << " (UTC " << utc << "): system "
                      << dateTimeText(actual) << ", offline " << dateTimeText(expected);
  }
  std::ostringstream years;
  for (const auto &[year, count] : mismatchesByYear) {
    TimeZoneRules rules;
    zone.rulesForYear(static_cast<std::uint16_t>(year), rules);
    years << "\n  " << year << ": " << count << " stamps; system" << describe(rules) << "; offline"
          << table.yearRules[year];
  }
  std::ostringstream earlier;
  for (const auto &[year, count] : earlierDifferences)
    earlier << ' ' << year << ':' << count;
  if (!earlierDifferences.empty())
    std::printf("zone %s: stamps before %d that the system's database places otherwise "
                "(year:count):%s\n",
                zoneName ? zoneName : "(TZ not set)", fromYear, earlier.str().c_str());
  EXPECT_GT(compared, 10000);
  EXPECT_TRUE(mismatchesByYear.empty())
      << "zone " << (zoneName ? zoneName : "(TZ not set)") << ", " << compared << " stamps compared"
      << years.str() << firstMismatches.str();
}

TEST(Win32TimeZoneService, CurrentRulesStandForEveryYearWithoutPerYearRules) {
  Win32TimeZoneService perYear;
  Win32TimeZoneService currentOnly(Win32TimeZoneService::Rules::CurrentOnly);
  EXPECT_FALSE(currentOnly.perYear());
  SYSTEMTIME now;
  GetSystemTime(&now);
  TimeZoneRules thisYear;
  TimeZoneRules current;
  TimeZoneRules longAgo;
  ASSERT_TRUE(perYear.rulesForYear(now.wYear, thisYear));
  ASSERT_TRUE(currentOnly.rulesForYear(now.wYear, current));
  ASSERT_TRUE(currentOnly.rulesForYear(1990, longAgo));
  EXPECT_EQ(current.bias, thisYear.bias);
  EXPECT_EQ(current.standardBias, thisYear.standardBias);
  EXPECT_EQ(current.daylightBias, thisYear.daylightBias);
  EXPECT_EQ(current.standardStart.month, thisYear.standardStart.month);
  EXPECT_EQ(current.daylightStart.month, thisYear.daylightStart.month);
  EXPECT_EQ(longAgo, current);
}

} // namespace
} // namespace quillmark
