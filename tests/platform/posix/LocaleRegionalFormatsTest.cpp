/*
 * Checks formats that turn a CivilDateTime into UTF-16 date and time text through strftime-style
 * patterns, taken from the process locale or passed in with an optional locale name. The C locale
 * gives %m/%d/%y and %H:%M:%S, and an unknown locale falls back to those. UTF-8 pattern bytes are
 * decoded, and setRegionalFormats installs a process-wide override that null clears.
 */
#include "platform/posix/LocaleRegionalFormats.h"

#include "TestSupport.h"
#include "platform/RegionalFormats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quillmark {
namespace {

// Saturday 14 March 2020 at 21:05:02; dayOfWeek 6 is what %A turns into Saturday.
CivilDateTime sample() {
  CivilDateTime value;
  value.year = 2020;
  value.month = 3;
  value.day = 14;
  value.dayOfWeek = 6;
  value.hour = 21;
  value.minute = 5;
  value.second = 2;
  return value;
}

using test::ScopedEnv;

TEST(LocaleRegionalFormatsTest, TakesTheProcessLocaleDateAndTimePatterns) {
  ScopedEnv all("LC_ALL", "C");
  LocaleRegionalFormats formats;
  EXPECT_EQ(formats.datePattern(), "%m/%d/%y");
  EXPECT_EQ(formats.timePattern(), "%H:%M:%S");
  EXPECT_EQ(formats.shortDate(sample()), u"03/14/20");
  EXPECT_EQ(formats.longTime(sample()), u"21:05:02");
}

TEST(LocaleRegionalFormatsTest, UnknownLocaleFallsBackToC) {
  ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");
  LocaleRegionalFormats formats;
  EXPECT_EQ(formats.datePattern(), "%m/%d/%y");
}

TEST(LocaleRegionalFormatsTest, DecodesTheLocaleCharacterSetIntoUtf16) {
  LocaleRegionalFormats formats("%d.%m.%Y \xE2\x80\x94 %A", "%H\xC2\xB7%M", "C.UTF-8");
  // The em dash and the middle dot each come out as a single UTF-16 unit.
  EXPECT_EQ(formats.shortDate(sample()), u"14.03.2020 \u2014 Saturday");
  EXPECT_EQ(formats.longTime(sample()), u"21\u00B705");
}

TEST(LocaleRegionalFormatsTest, LongTextsAreFormattedWhole) {
  std::string pattern;
  std::u16string expected;
  // Each repeat formats to 8 bytes ("2020-", the two-byte dot, "-"), giving 960 in all.
  for (int i = 0; i < 120; ++i) {
    pattern += "%Y-\xC2\xB7-";
    expected += u"2020-\u00B7-";
  }
  LocaleRegionalFormats formats(pattern, "%H", "C.UTF-8");
  EXPECT_EQ(formats.shortDate(sample()), expected); // 960 bytes of output
}

TEST(LocaleRegionalFormatsTest, EmptyPatternGivesEmptyText) {
  LocaleRegionalFormats formats("", "%H");
  EXPECT_EQ(formats.shortDate(sample()), u"");
  EXPECT_EQ(formats.longTime(sample()), u"21");
}

// LC_ALL is C, so clearing the override brings back the C short date.
TEST(LocaleRegionalFormatsTest, OverrideReplacesTheProcessFormatsUntilCleared) {
  ScopedEnv all("LC_ALL", "C");
  setRegionalFormats(std::make_shared<LocaleRegionalFormats>("%Y|%m|%d", "%H"));
  EXPECT_EQ(regionalFormats()->shortDate(sample()), u"2020|03|14");
  setRegionalFormats(nullptr);
  EXPECT_EQ(regionalFormats()->shortDate(sample()), u"03/14/20");
}

} // namespace
} // namespace quillmark
