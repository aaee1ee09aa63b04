// Date-time texts read back by the shape that the regional formats give sample values.
#include "eventfile/DateTimeTextParser.h"

#include "eventfile/DateTimeText.h"
#include "platform/CivilTime.h"

namespace quillmark {
namespace {

// Only ASCII digits count. Digits from other scripts become part of word tokens.
bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Blanks, control characters and ASCII punctuation only part fields; they are not compared
// (the round trip at the end does that).
bool isSeparator(char16_t c) {
  // U+00A0 and U+202F are treated like blanks. Every other character from U+0080 up is part of a
  // word.
  if (c <= 0x20 || c == 0x7F || c == 0xA0 || c == 0x202F)
    return true;
  return c < 0x80 && !isDigit(c) && !(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z');
}

// The weekday is computed from the date, so formats that show a weekday name get the right name
// for each sample.
CivilDateTime civil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int millisecond = 0) {
  CivilDateTime value;
  value.year = year;
  value.month = month;
  value.day = day;
  value.dayOfWeek = static_cast<int>(weekdayFromDays(daysFromCivil(year, month, day)));
  value.hour = hour;
  value.minute = minute;
  value.second = second;
  value.millisecond = millisecond;
  return value;
}

// A number token's value; none for more digits than any field has.
std::optional<int> numberOf(const std::u16string &digits) {
  // Four digits cover a year. A longer run gives no value, which makes any slot that reads it
  // fail.
  if (digits.empty() || digits.size() > 4)
    return std::nullopt;
  int value = 0;
  // At most four digits, so the sum cannot overflow.
  for (const char16_t c : digits)
    value = value * 10 + (c - u'0');
  return value;
}

// The sample values: each field has a value no other field has.
constexpr int kSampleYear = 2033;
// On a twelve-hour clock 13 shows as 1, and a two-digit year shows as 33. Both still differ from
// every other sample value.
constexpr int kSampleMonth = 11;
constexpr int kSampleDay = 22;
constexpr int kSampleHour = 13;
constexpr int kSampleMinute = 44;
constexpr int kSampleSecond = 55;
constexpr int kSampleMillisecond = 678;

} // namespace

// Both layouts are learned once, from the formats as they stand at construction. The formats are
// held by reference and must outlive the parser.
DateTimeTextParser::DateTimeTextParser(const RegionalFormats &formats) : formats_(formats) {
  // learnDate also fills monthNames_; learnTime also sets morning_, afternoon_ and twelveHour_.
  date_ = learnDate();
  time_ = learnTime();
}

// Example: "22.11.2033 1:44 PM" gives the tokens 22, 11, 2033, 1, 44 and PM. Separators are
// dropped, and a switch between digit and non-digit starts a new token, so "22nd" gives 22 and nd.
std::vector<DateTimeTextParser::Token> DateTimeTextParser::tokenize(std::u16string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isSeparator(text[i])) {
      ++i;
      continue;
    }
    const bool number = isDigit(text[i]);
    const std::size_t start = i;
    while (i < text.size() && !isSeparator(text[i]) && isDigit(text[i]) == number)
      ++i;
    tokens.push_back({number, std::u16string(text.substr(start, i - start))});
  }
  return tokens;
}

std::vector<DateTimeTextParser::Slot> DateTimeTextParser::learnDate() {
  const std::vector<Token> sample =
      tokenize(formats_.shortDate(civil(kSampleYear, kSampleMonth, kSampleDay)));
  // The next day differs from the sample only in the day number and the weekday. A word token that
  // changes between the two is therefore the weekday.
  const std::vector<Token> nextDay =
      tokenize(formats_.shortDate(civil(kSampleYear, kSampleMonth, kSampleDay + 1)));
  // The same day formatted in each of the twelve months separates month-name words from fixed
  // words.
  std::vector<std::vector<Token>> months;
  for (int month = 1; month <= 12; ++month)
    months.push_back(tokenize(formats_.shortDate(civil(kSampleYear, month, kSampleDay))));
  // Every sample must split into the same number of tokens, or the positions would not line up. An
  // empty date layout makes every parse fail.
  if (sample.empty() || nextDay.size() != sample.size())
    return {};
  for (const auto &month : months)
    if (month.size() != sample.size())
      return {};

  std::vector<Slot> slots;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    Slot slot;
    slot.number = sample[i].number;
    if (slot.number) {
      const std::optional<int> value = numberOf(sample[i].text);
      // The digit count tells 2033 from a year shown as 33. A number that matches no sample value
      // becomes Unknown, and a layout holding such a slot never parses, because read accepts no
      // Unknown slot.
      if (sample[i].text.size() == 4 && value == kSampleYear)
        slot.field = Field::Year;
      else if (sample[i].text.size() == 2 && value == kSampleYear % 100)
        slot.field = Field::ShortYear;
      else if (value == kSampleMonth)
        slot.field = Field::Month;
      else if (value == kSampleDay)
        slot.field = Field::Day;
      else
        slot.field = Field::Unknown;
    } else if (sample[i].text != nextDay[i].text) {
      slot.field = Field::Weekday;
    } else {
      bool changes = false;
      for (const auto &month : months)
        changes = changes || month[i].text != sample[i].text;
      if (changes) {
        slot.field = Field::MonthName;
      } else {
        slot.field = Field::Literal;
        slot.literal = sample[i].text;
      }
    }
    slots.push_back(slot);
  }
  // Month names are filled only after all slots are known, from the twelve month samples at the
  // month-name position.
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].field == Field::MonthName)
      for (std::size_t month = 0; month < std::size(monthNames_); ++month)
        monthNames_[month] = months[month][i].text; // the last month-name field decides
  return slots;
}

std::vector<DateTimeTextParser::Slot> DateTimeTextParser::learnTime() {
  const CivilDateTime afternoon = civil(kSampleYear, kSampleMonth, kSampleDay, kSampleHour,
                                        kSampleMinute, kSampleSecond, kSampleMillisecond);
  CivilDateTime morning = afternoon;
  // Hour 1 in the morning is set against 13 in the afternoon. A word that differs between the two
  // is the day marker, and an afternoon hour shown as 1 means a twelve-hour clock.
  morning.hour = kSampleHour - 12;
  const std::vector<Token> pm = tokenize(formats_.longTime(afternoon));
  const std::vector<Token> am = tokenize(formats_.longTime(morning));
  // An empty time layout means that only date-only texts can parse.
  if (pm.empty() || am.size() != pm.size())
    return {};
  std::vector<Slot> slots;
  for (std::size_t i = 0; i < pm.size(); ++i) {
    Slot slot;
    slot.number = pm[i].number;
    if (slot.number) {
      const std::optional<int> value = numberOf(pm[i].text);
      if (value == kSampleHour) {
        slot.field = Field::Hour;
      } else if (value == kSampleHour - 12) {
        slot.field = Field::Hour;
        twelveHour_ = true;
      } else if (value == kSampleMinute) {
        slot.field = Field::Minute;
      } else if (value == kSampleSecond) {
        slot.field = Field::Second;
      } else if (pm[i].text.size() == 3 && value == kSampleMillisecond) {
        slot.field = Field::Millisecond;
      } else {
        slot.field = Field::Unknown;
      }
    } else if (pm[i].text != am[i].text) {
      slot.field = Field::DayMarker;
      // When several words differ between morning and afternoon, the last one becomes the markers.
      afternoon_ = pm[i].text;
      morning_ = am[i].text;
    } else {
      slot.field = Field::Literal;
      slot.literal = pm[i].text;
    }
    slots.push_back(slot);
  }
  return slots;
}

std::optional<DayCount> DateTimeTextParser::parse(std::u16string_view text) const {
  const std::vector<Token> tokens = tokenize(text);
  // The token count alone decides between a date-only text and a date followed by a time.
  if (date_.empty() ||
      (tokens.size() != date_.size() && tokens.size() != date_.size() + time_.size()))
    return std::nullopt;
  const bool withTime = tokens.size() > date_.size();
  if (withTime && time_.empty())
    return std::nullopt;

  // -1 marks a date field that was not read. A layout without a day, month or year leaves that
  // field at -1, and the range check below refuses the text.
  int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0, millisecond = 0;
  int marker = -1; // 0 morning, 1 afternoon
  bool shortYear = false;
  // Each slot must meet a token of the same kind. Fixed words must match exactly, while weekday
  // words are taken unchecked and left to the round trip.
  const auto read = [&](const Slot &slot, const Token &token) -> bool {
    if (slot.number != token.number)
      return false;
    if (!slot.number) {
      switch (slot.field) {
      case Field::Literal:
        return token.text == slot.literal;
      case Field::Weekday:
        return true;
      case Field::MonthName:
        // The first month whose name equals the word wins.
        for (int m = 0; m < 12; ++m)
          if (token.text == monthNames_[m]) {
            month = m + 1;
            return true;
          }
        return false;
      case Field::DayMarker:
        // A word equal to both markers cannot tell morning from afternoon and is refused.
        if (token.text == morning_ && token.text != afternoon_)
          marker = 0;
        else if (token.text == afternoon_ && token.text != morning_)
          marker = 1;
        else
          return false;
        return true;
      default:
        return false;
      }
    }
    const std::optional<int> value = numberOf(token.text);
    if (!value)
      return false;
    switch (slot.field) {
    case Field::Day:
      day = *value;
      return true;
    case Field::Month:
      month = *value;
      return true;
    case Field::Year:
      year = *value;
      return true;
    case Field::ShortYear:
      year = *value;
      shortYear = true;
      return true;
    case Field::Hour:
      hour = *value;
      return true;
    case Field::Minute:
      minute = *value;
      return true;
    case Field::Second:
      second = *value;
      return true;
    case Field::Millisecond:
      millisecond = *value;
      return true;
    default:
      return false;
    }
  };
  // Date slots meet the first tokens and time slots the rest, in the learned order.
  for (std::size_t i = 0; i < date_.size(); ++i)
    if (!read(date_[i], tokens[i]))
      return std::nullopt;
  if (withTime)
    for (std::size_t i = 0; i < time_.size(); ++i)
      if (!read(time_[i], tokens[date_.size() + i]))
        return std::nullopt;

  if (shortYear) // two-digit years stand for 1930 to 2029
    year += year < 30 ? 2000 : 1900;
  if (twelveHour_ && withTime) {
    if (hour < 1 || hour > 12 || marker < 0)
      return std::nullopt;
    // Example: 12 with the morning marker gives 0, 12 with the afternoon marker gives 12, and 1
    // with the afternoon marker gives 13. Hours outside 1 to 12, and texts with no marker read,
    // are refused.
    hour = hour % 12 + (marker == 1 ? 12 : 0);
  }
  // The day is checked against daysInMonth for that year and month before any conversion, and the
  // time fields against their ranges.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59 ||
      millisecond > 999)
    return std::nullopt;

  // Adding kUnixEpochDateTime gives the count from 30 December 1899 that decodeDateTime expects.
  // Example: 29 December 1899 at 06:00 gives day -1 and fraction 0.25, so the value is -1.25.
  const auto days = static_cast<double>(daysFromCivil(year, month, day)) + kUnixEpochDateTime;
  // At most 86,399,999 ms, which fits in int.
  const double fraction =
      static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) /
      static_cast<double>(kMsPerDay);
  // Before 30 December 1899 the time of day counts away from zero, as the day count does.
  const DayCount value = days >= 0 ? days + fraction : days - fraction;
  // Formatting the result must give back the text unit for unit. This refuses wrong padding, a
  // wrong weekday name, and texts written with other regional settings.
  if (dateTimeToText(value, formats_) != text)
    return std::nullopt;
  return value;
}

} // namespace quillmark
