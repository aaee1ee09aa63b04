// Date and time pictures of Windows locale settings, expanded with English names.
#include "platform/LocalePictureFormatter.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// Month lists start with January and day lists with Sunday, so dayOfWeek 2 selects Tuesday, as the
// cases expect.
LocaleNames englishNames() {
  LocaleNames names;
  names.monthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                      u"July",    u"August",   u"September", u"October", u"November", u"December"};
  names.abbreviatedMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                 u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  names.dayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                    u"Thursday", u"Friday", u"Saturday"};
  names.abbreviatedDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  names.amDesignator = u"AM";
  names.pmDesignator = u"PM";
  names.eraName = u"A.D.";
  return names;
}

// dayOfWeek is given directly, not derived from the date, so each case must pass a matching
// weekday.
CivilDateTime moment(int year, int month, int day, int dayOfWeek, int hour, int minute,
                     int second) {
  CivilDateTime value;
  value.year = year;
  value.month = month;
  value.day = day;
  value.dayOfWeek = dayOfWeek;
  value.hour = hour;
  value.minute = minute;
  value.second = second;
  return value;
}

struct PictureCase {
  const char16_t *picture;
  CivilDateTime value;
  const char16_t *expected;
};

// Narrows by truncating each UTF-16 unit; the expected texts are ASCII, so gtest prints both sides
// readably.
std::string narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

TEST(LocalePictureFormatter, DatePictures) {
  const LocalePictureFormatter formatter(englishNames());
  const CivilDateTime newYear2001 = moment(2001, 1, 2, 2, 0, 0, 0);
  // y gives the year's last two digits without a leading zero (2001 gives 1, 2094 gives 94), yy
  // two digits, three or five letters the full year; five d's and six M's act as full names.
  const CivilDateTime lateDate = moment(2094, 8, 31, 2, 0, 0, 0);
  // Quoted text is copied, '' inside quotes gives one quote and outside them nothing, an unclosed
  // quote runs to the end, and time letters stay literal in a date picture.
  const PictureCase cases[] = {
      {u"M/d/yyyy", newYear2001, u"1/2/2001"},
      {u"dd.MM.yyyy", newYear2001, u"02.01.2001"},
      {u"d/M/yy", newYear2001, u"2/1/01"},
      {u"d/M/y", newYear2001, u"2/1/1"},
      {u"d/M/y", lateDate, u"31/8/94"},
      {u"ddd',' MMM dd yy", lateDate, u"Tue, Aug 31 94"},
      {u"dddd, MMMM d", newYear2001, u"Tuesday, January 2"},
      {u"ddddd MMMMMM", newYear2001, u"Tuesday January"},
      {u"yyy/yyyyy", newYear2001, u"2001/2001"},
      {u"'abc''bar' d", newYear2001, u"abc'bar 2"},
      {u"yyyy''MM", newYear2001, u"200101"},
      {u"'unclosed d", newYear2001, u"unclosed d"},
      {u"g yyyy / gg", newYear2001, u"A.D. 2001 / A.D."},
      {u"d h:mm Dx", newYear2001, u"2 h:mm Dx"},
      {u"yyyy-MM-dd", moment(1, 1, 1, 1, 0, 0, 0), u"0001-01-01"},
      {u"dd/MM/yyyy", moment(9999, 12, 31, 5, 0, 0, 0), u"31/12/9999"},
      {u"", newYear2001, u""},
  };
  for (const PictureCase &c : cases)
    EXPECT_EQ(narrow(formatter.formatDate(c.picture, c.value)), narrow(c.expected))
        << narrow(c.picture);
}

TEST(LocalePictureFormatter, TimePictures) {
  const LocalePictureFormatter formatter(englishNames());
  // Twelve-hour h maps hours 0 and 12 to 12 and hour 23 to 11; t takes the designator's first
  // letter, and date letters stay literal in a time picture.
  const CivilDateTime midnight = moment(2001, 1, 2, 2, 0, 5, 9);
  const CivilDateTime noon = moment(2001, 1, 2, 2, 12, 0, 0);
  const CivilDateTime evening = moment(2001, 1, 2, 2, 23, 59, 58);
  const PictureCase cases[] = {
      {u"h:mm:ss tt", midnight, u"12:05:09 AM"},
      {u"h:mm:ss tt", noon, u"12:00:00 PM"},
      {u"h:mm:ss tt", evening, u"11:59:58 PM"},
      {u"HH:mm:ss", midnight, u"00:05:09"},
      {u"H:m:s", midnight, u"0:5:9"},
      {u"hh t", evening, u"11 P"},
      {u"hhh:mmm:sss", midnight, u"12:05:09"},
      {u"HH'h'mm 'o''clock'", evening, u"23h59 o'clock"},
      {u"d/M/y HH", evening, u"d/M/y 23"},
  };
  for (const PictureCase &c : cases)
    EXPECT_EQ(narrow(formatter.formatTime(c.picture, c.value)), narrow(c.expected))
        << narrow(c.picture);
}

TEST(LocalePictureFormatter, MissingNamesGiveEmptyTexts) {
  const LocalePictureFormatter formatter(LocaleNames{});
  // With no names given, month 13, weekday 9 and hour 13 each expand to an empty text while the
  // bracket literals stay.
  const CivilDateTime value = moment(2001, 13, 2, 9, 13, 0, 0);
  EXPECT_EQ(narrow(formatter.formatDate(u"[MMMM][ddd]", value)), "[][]");
  EXPECT_EQ(narrow(formatter.formatTime(u"[tt]", value)), "[]");
}

} // namespace
} // namespace quillmark
