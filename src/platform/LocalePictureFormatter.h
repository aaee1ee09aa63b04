// Date and time texts made from the picture strings of Windows locale settings ("M/d/yyyy").
#pragma once

#include "platform/RegionalFormats.h"

#include <array>
#include <string>
#include <string_view>

namespace quillmark {

// The names a locale gives to months, weekdays, the halves of the day and the era.
struct LocaleNames {
  std::array<std::u16string, 12> monthNames;            // January first
  std::array<std::u16string, 12> abbreviatedMonthNames; // January first
  std::array<std::u16string, 7> dayNames;               // Sunday first
  std::array<std::u16string, 7> abbreviatedDayNames;    // Sunday first
  std::u16string amDesignator;
  std::u16string pmDesignator;
  std::u16string eraName;
};

// Expands date pictures (d, M, y, g) and time pictures (h, H, m, s, t) as the locale settings
// define them; text in single quotes (two quotes inside it stand for one) and every other
// character are copied as they stand. y is the year within its century without a leading zero,
// a run of g letters the era once.
// Works for every year from 1 to 9999, also before the Gregorian dates the system's own date
// formatting accepts.
class LocalePictureFormatter {
public:
  explicit LocalePictureFormatter(LocaleNames names) : names_(std::move(names)) {}

  std::u16string formatDate(std::u16string_view picture, const CivilDateTime &value) const;
  std::u16string formatTime(std::u16string_view picture, const CivilDateTime &value) const;

  const LocaleNames &names() const { return names_; }

private:
  LocaleNames names_;
};

} // namespace quillmark
