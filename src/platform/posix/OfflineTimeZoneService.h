// The local time zone's per-year rules from the system's time-zone database (TZ, zoneinfo).
#pragma once

#include "platform/TimeZoneRules.h"

#include <map>
#include <string>

namespace quillmark {

// Follows the TZ environment variable (else the system's local zone) at every call, so a
// change of TZ takes effect at once. The rules of a year are derived from the database's
// transitions in that year and kept per zone and year.
class OfflineTimeZoneService : public TimeZoneService {
public:
  bool rulesForYear(std::uint16_t year, TimeZoneRules &rules) override;

private:
  std::string zone_;
  std::map<std::uint16_t, TimeZoneRules> years_;
};

} // namespace quillmark
