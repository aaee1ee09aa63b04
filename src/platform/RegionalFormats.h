// The user's regional date and time formats, as the grid's date-time texts need them.
#pragma once

#include <memory>
#include <string>

namespace quillmark {

// A calendar date and time of day, already in the user's local time.
struct CivilDateTime {
  int year = 1899;
  int month = 12;    // 1 to 12
  int day = 30;      // 1 to 31
  int dayOfWeek = 6; // 0 Sunday to 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Where the user's short date format and long time format come from: the user's locale
// settings on Windows, the process locale's LC_TIME elsewhere.
class RegionalFormats {
public:
  virtual ~RegionalFormats() = default;
  // The date part of the value in the user's short date format.
  virtual std::u16string shortDate(const CivilDateTime &value) const = 0;
  // The time part of the value in the user's long time format.
  virtual std::u16string longTime(const CivilDateTime &value) const = 0;
};

// The formats the process uses; made from the user's settings on first use.
std::shared_ptr<const RegionalFormats> regionalFormats();

// Replaces the process's formats (tests pin them this way); null returns to the user's settings.
void setRegionalFormats(std::shared_ptr<const RegionalFormats> formats);

// The formats of the user's settings on this platform.
std::shared_ptr<const RegionalFormats> makeUserRegionalFormats();

} // namespace quillmark
