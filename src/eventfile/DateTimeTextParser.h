// Reads a date column's text back into a date-time with the user's current regional formats,
// so that rows loaded from an event list sort by time as retrieved rows do.
#pragma once

#include "eventlog/LogRecord.h"
#include "platform/RegionalFormats.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// Learns where the formats put each field by formatting sample dates and times, then reads
// texts in that shape: numbers for day, month, year, hour, minute, second and millisecond,
// month names, weekday names (skipped) and the morning and afternoon markers. A text is taken
// only when formatting the value read gives exactly the text again; anything else gives no
// value, so a text from other regional settings is never read as a wrong time.
class DateTimeTextParser {
public:
  explicit DateTimeTextParser(const RegionalFormats &formats);

  std::optional<DayCount> parse(std::u16string_view text) const;

private:
  enum class Field {
    Literal,   // a word that never changes
    Weekday,   // a word that follows the day of the week: skipped
    MonthName, // one of monthNames
    DayMarker, // the morning or afternoon marker
    Day,
    Month,
    Year,      // four digits
    ShortYear, // two digits
    Hour,
    Minute,
    Second,
    Millisecond,
    Unknown, // a number the formats show that this reader does not know
  };
  struct Token {
    bool number = false;
    std::u16string text;
  };
  struct Slot {
    Field field = Field::Literal;
    bool number = false;
    std::u16string literal;
  };

  static std::vector<Token> tokenize(std::u16string_view text);
  std::vector<Slot> learnDate();
  std::vector<Slot> learnTime();

  const RegionalFormats &formats_;
  std::vector<Slot> date_;
  std::vector<Slot> time_;
  std::u16string monthNames_[12];
  std::u16string morning_;
  std::u16string afternoon_;
  bool twelveHour_ = false;
};

} // namespace quillmark
