// Date texts read back with the regional formats that wrote them, for many shapes of format,
// and texts that must not be read.
#include "eventfile/DateTimeTextParser.h"

#include "EventFileTestSupport.h"
#include "eventfile/DateTimeText.h"
#include "platform/posix/LocaleRegionalFormats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillmark {
namespace {

using test::encodeDateTime;

struct FormatCase {
  const char *date;
  const char *time;
};

const FormatCase kFormats[] = {
    {"%d/%m/%Y", "%H:%M:%S"},    {"%m/%d/%y", "%I:%M:%S %p"}, {"%Y-%m-%d", "%H:%M"},
    {"%a %d %b %Y", "%H:%M:%S"}, {"%d. %B %Y", "%H.%M.%S"},   {"%A, %B %e, %Y", "%l:%M %p"},
};

TEST(DateTimeTextParserTest, ReadsBackWhatTheFormatsWrote) {
  const DayCount values[] = {
      encodeDateTime(2020, 3, 14, 9, 15, 2),   encodeDateTime(2020, 3, 14),
      encodeDateTime(2024, 2, 29, 23, 59, 59), encodeDateTime(1999, 12, 31, 12, 0, 0),
      encodeDateTime(2010, 11, 7, 0, 30, 0),   encodeDateTime(1931, 1, 1, 13, 1, 1),
      encodeDateTime(2029, 6, 30, 1, 2, 3),    encodeDateTime(2006, 4, 2, 12, 59, 0),
  };
  for (const FormatCase &format : kFormats) {
    const test::StrftimeFormats formats(format.date, format.time);
    const DateTimeTextParser parser(formats);
    for (const DayCount value : values) {
      const std::u16string text = dateTimeToText(value, formats);
      SCOPED_TRACE(testing::Message() << format.date << " " << format.time << ": "
                                      << std::string(text.begin(), text.end()));
      const auto read = parser.parse(text);
      ASSERT_TRUE(read.has_value());
      // Fields the format does not show (seconds, milliseconds) come back as zero.
      EXPECT_EQ(dateTimeToText(*read, formats), text);
      EXPECT_LE(std::fabs(*read - value), 60.0 / 86400.0);
      EXPECT_LE(*read, value);
    }
  }
}

TEST(DateTimeTextParserTest, KeepsTheOrderOfTimes) {
  const test::StrftimeFormats formats("%m/%d/%y", "%I:%M:%S %p");
  const DateTimeTextParser parser(formats);
  const DayCount earlier = encodeDateTime(2020, 3, 14, 11, 59, 59);
  const DayCount later = encodeDateTime(2020, 3, 14, 12, 0, 1);
  const auto a = parser.parse(dateTimeToText(earlier, formats));
  const auto b = parser.parse(dateTimeToText(later, formats));
  ASSERT_TRUE(a && b);
  EXPECT_LT(*a, *b);
  EXPECT_DOUBLE_EQ(*a, earlier);
  EXPECT_DOUBLE_EQ(*b, later);
}

TEST(DateTimeTextParserTest, RejectsTextsOfOtherShapesOrValues) {
  const test::StrftimeFormats formats("%d/%m/%Y", "%H:%M:%S");
  const DateTimeTextParser parser(formats);
  const char16_t *texts[] = {
      u"",
      u"2020-03-14 09:15:02",   // another format
      u"14/03/2020 09:15",      // a field short
      u"14/03/2020 09:15:02 x", // something after it
      u"31/02/2020",            // no such day
      u"14/13/2020",            // no such month
      u"14/03/2020 24:00:00",   // no such hour
      u"14/03/2020 00:00:00",   // midnight is written without its time
      u"14/3/2020",             // not written that way: the round trip differs
      u"14/03/20200",
      u"Date",
      u"\xFF11/03/2020",
  };
  for (const char16_t *text : texts) {
    SCOPED_TRACE(std::u16string(text).size());
    EXPECT_FALSE(parser.parse(text).has_value());
  }
}

TEST(DateTimeTextParserTest, FormatsWithFieldsItDoesNotKnowReadNothing) {
  const test::StrftimeFormats formats("%d/%m/%Y (%j)", "%H:%M:%S");
  const DateTimeTextParser parser(formats);
  const std::u16string text = dateTimeToText(encodeDateTime(2020, 3, 14, 9, 0, 0), formats);
  EXPECT_FALSE(parser.parse(text).has_value());
}

} // namespace
} // namespace quillmark
