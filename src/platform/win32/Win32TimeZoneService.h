// The local time zone's per-year rules from Windows.
#pragma once

#include "platform/TimeZoneRules.h"

namespace quillmark {

// GetTimeZoneInformationForYear, looked up by name in kernel32; where the system lacks it,
// the zone's current rules from GetTimeZoneInformation stand for every year.
class Win32TimeZoneService : public TimeZoneService {
public:
  enum class Rules {
    PerYear,     // the per-year rules when the system offers them
    CurrentOnly, // always the current rules, as on systems without per-year rules
  };

  explicit Win32TimeZoneService(Rules rules = Rules::PerYear);

  bool rulesForYear(std::uint16_t year, TimeZoneRules &rules) override;

  // True when the per-year rules are used.
  bool perYear() const { return forYear_ != nullptr; }

private:
  void *forYear_ = nullptr;
};

} // namespace quillmark
