// Writes the offline layer's local times for a spread of time stamps in the zone TZ names, so
// that the Windows build can compare the system's per-year rules with them under Wine.
//
// Output: "Y year bias standardBias daylightBias daylightStart standardStart" per year, then
// "S stamp dateTime" per stamp (dateTime as %.17g). Stamps: every 11 hours (so every hour of
// the day comes up) from 1990 to 2037,
// and every minute around each change of offset.
#include "eventlog/EventTime.h"
#include "platform/posix/OfflineTimeZoneService.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

using namespace quillmark;

constexpr std::int64_t kFirstStamp = 631152000;     // 1990-01-01 00:00 UTC
constexpr std::int64_t kPastLastStamp = 2145916800; // 2038-01-01 00:00 UTC

void printMoment(std::FILE *out, const ZoneMoment &m) {
  std::fprintf(out, " %u-%u-%u/%u@%u:%u:%u", m.year, m.month, m.day, m.dayOfWeek, m.hour, m.minute,
               m.second);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: TZ=Zone/Name %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::FILE *out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  OfflineTimeZoneService zone;
  for (int year = 1990; year <= 2037; ++year) {
    TimeZoneRules rules;
    zone.rulesForYear(static_cast<std::uint16_t>(year), rules);
    std::fprintf(out, "Y %d %d %d %d", year, rules.bias, rules.standardBias, rules.daylightBias);
    printMoment(out, rules.daylightStart);
    printMoment(out, rules.standardStart);
    std::fputc('\n', out);
  }

  auto offsetAt = [&zone](std::int64_t stamp) {
    const double local = EventTimeToDateTime(static_cast<std::uint32_t>(stamp), true, zone);
    const double utc = EventTimeToDateTime(static_cast<std::uint32_t>(stamp), false, zone);
    return std::llround((local - utc) * 1440.0);
  };
  std::set<std::int64_t> stamps;
  for (std::int64_t s = kFirstStamp; s < kPastLastStamp; s += 11 * 3600)
    stamps.insert(s);
  for (std::int64_t s = kFirstStamp; s + 3600 < kPastLastStamp; s += 3600) {
    if (offsetAt(s) == offsetAt(s + 3600))
      continue;
    for (std::int64_t t = s - 600; t <= s + 3600 + 600; t += 60)
      stamps.insert(t);
    stamps.insert(s - 1);
  }
  for (std::int64_t s : stamps)
    std::fprintf(out, "S %" PRId64 " %.17g\n", s,
                 EventTimeToDateTime(static_cast<std::uint32_t>(s), true, zone));
  return std::fclose(out) == 0 ? 0 : 1;
}
