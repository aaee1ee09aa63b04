/*
 * Checks decodeDateTime, which splits a day count from 30 December 1899 into calendar and clock
 * fields, and dateTimeToText, which writes a value with a given short-date and long-time format
 * joined by a blank. Decoding gives no value for NaN, infinity or counts outside 1 January 0001 to
 * 31 December 9999, and the text then is empty. The time part is dropped only when the value falls
 * exactly on midnight.
 */
#include "eventfile/DateTimeText.h"

#include "EventFileTestSupport.h"
#include "StrftimeFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmark {
namespace {

using test::encodeDateTime;

TEST(DateTimeTextTest, DecodesDayCountsFrom30December1899) {
  struct Case {
    DayCount value;
    int year, month, day, dayOfWeek, hour, minute, second, millisecond;
  };
  // dayOfWeek counts from Sunday as 0, so Saturday 30 December 1899 gives 6 and Thursday 1 January
  // 1970 gives 4; 60 and 61 land on 28 February and 1 March 1900, so this count has no 29 February
  // 1900.
  const Case cases[] = {
      {0.0, 1899, 12, 30, 6, 0, 0, 0, 0},
      {25569.0, 1970, 1, 1, 4, 0, 0, 0, 0},
      {25569.5, 1970, 1, 1, 4, 12, 0, 0, 0},
      {60.0, 1900, 2, 28, 3, 0, 0, 0, 0},
      {61.0, 1900, 3, 1, 4, 0, 0, 0, 0},
      {encodeDateTime(2020, 3, 14, 9, 15, 2), 2020, 3, 14, 6, 9, 15, 2, 0},
      {encodeDateTime(2024, 2, 29, 23, 59, 59, 999), 2024, 2, 29, 4, 23, 59, 59, 999},
      // Before the epoch the whole days count back and the fraction still runs forward.
      {-1.25, 1899, 12, 29, 5, 6, 0, 0, 0},
      {-693593.0, 1, 1, 1, 1, 0, 0, 0, 0},
      {2958465.0, 9999, 12, 31, 5, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    const auto parts = decodeDateTime(c.value);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->year, c.year);
    EXPECT_EQ(parts->month, c.month);
    EXPECT_EQ(parts->day, c.day);
    EXPECT_EQ(parts->dayOfWeek, c.dayOfWeek);
    EXPECT_EQ(parts->hour, c.hour);
    EXPECT_EQ(parts->minute, c.minute);
    EXPECT_EQ(parts->second, c.second);
    EXPECT_EQ(parts->millisecond, c.millisecond);
  }
}

TEST(DateTimeTextTest, AlmostMidnightRoundsIntoTheNextDay) {
  // The fraction falls short of a whole day by under a hundredth of a millisecond; rounding to the
  // millisecond carries it to 00:00:00.000 on the next day.
  const auto parts = decodeDateTime(43904.0 + 0.9999999999);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->day, 15);
  EXPECT_EQ(parts->hour, 0);
  EXPECT_EQ(parts->millisecond, 0);
}

TEST(DateTimeTextTest, RejectsValuesThatAreNoDate) {
  // 2958466 is one day past 31 December 9999 and -693594 one day before 1 January 0001, the limits
  // decoded in the table above.
  for (const double value : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -1e300, 2958466.0, -693594.0})
    EXPECT_FALSE(decodeDateTime(value).has_value()) << value;
}

TEST(DateTimeTextTest, LeavesOutTheTimeOnlyAtExactMidnight) {
  test::StrftimeFormats formats("%d/%m/%Y", "%H:%M:%S");
  EXPECT_EQ(dateTimeToText(encodeDateTime(2020, 3, 14, 9, 15, 2), formats), u"14/03/2020 09:15:02");
  EXPECT_EQ(dateTimeToText(encodeDateTime(2020, 3, 14), formats), u"14/03/2020");
  // One millisecond past midnight is not midnight, though the long time shows no milliseconds.
  EXPECT_EQ(dateTimeToText(encodeDateTime(2020, 3, 14, 0, 0, 0, 1), formats),
            u"14/03/2020 00:00:00");
  EXPECT_EQ(dateTimeToText(std::numeric_limits<double>::quiet_NaN(), formats), u"");
}

TEST(DateTimeTextTest, UsesTheGivenShortDateAndLongTimeFormats) {
  test::StrftimeFormats formats("%Y-%m-%d", "%I:%M:%S %p");
  EXPECT_EQ(dateTimeToText(encodeDateTime(2021, 12, 1, 13, 5, 9), formats),
            u"2021-12-01 01:05:09 PM");
}

} // namespace
} // namespace quillmark
