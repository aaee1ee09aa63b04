// The user's regional formats: our picture expansion against the system's own date and time
// formatting, for the user's pictures and for pictures that exercise every element.
#include "platform/win32/Win32RegionalFormats.h"

#include "eventfile/DateTimeText.h"
#include "eventfile/DateTimeTextParser.h"

#include "platform/win32/WideText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <windows.h>

namespace quillmark {
namespace {

std::string narrow(const std::u16string &text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

SYSTEMTIME toSystemTime(const CivilDateTime &value) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(value.year);
  time.wMonth = static_cast<WORD>(value.month);
  time.wDay = static_cast<WORD>(value.day);
  time.wDayOfWeek = static_cast<WORD>(value.dayOfWeek);
  time.wHour = static_cast<WORD>(value.hour);
  time.wMinute = static_cast<WORD>(value.minute);
  time.wSecond = static_cast<WORD>(value.second);
  return time;
}

std::u16string systemDate(const std::u16string &picture, const CivilDateTime &value) {
  const SYSTEMTIME time = toSystemTime(value);
  wchar_t buffer[256];
  const int length = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, win32::wide(picture),
                                     buffer, 256, nullptr);
  return length > 0 ? win32::fromWideBuffer(buffer, 256) : u"<failed>";
}

std::u16string systemTime(const std::u16string &picture, const CivilDateTime &value) {
  const SYSTEMTIME time = toSystemTime(value);
  wchar_t buffer[256];
  const int length =
      GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, win32::wide(picture), buffer, 256);
  return length > 0 ? win32::fromWideBuffer(buffer, 256) : u"<failed>";
}

// Dates from 1601, the system formatter's first year, with every month, weekday and both
// halves of the day.
std::vector<CivilDateTime> sampleMoments() {
  std::vector<CivilDateTime> moments;
  const int years[] = {1601, 1899, 1900, 1970, 2000, 2004, 2038, 2106, 9999};
  int step = 0;
  for (int year : years) {
    for (int month = 1; month <= 12; ++month) {
      CivilDateTime value;
      value.year = year;
      value.month = month;
      value.day = 1 + (step * 7) % 28;
      value.hour = (step * 5) % 24;
      value.minute = (step * 13) % 60;
      value.second = (step * 29) % 60;
      // Day of the week by Zeller's rule, 0 Sunday.
      int y = year, m = month;
      if (m < 3) {
        m += 12;
        --y;
      }
      const int h = (value.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;
      value.dayOfWeek = (h + 6) % 7;
      moments.push_back(value);
      ++step;
    }
  }
  return moments;
}

TEST(Win32RegionalFormats, UserPicturesComeFromTheLocaleSettings) {
  Win32RegionalFormats formats;
  wchar_t buffer[128];
  ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, 128), 0);
  EXPECT_EQ(formats.shortDatePicture(), win32::fromWideBuffer(buffer, 128));
  ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIMEFORMAT, buffer, 128), 0);
  EXPECT_EQ(formats.longTimePicture(), win32::fromWideBuffer(buffer, 128));
}

// Loaded event lists sort by the time their date texts read as: the user's formats must read
// back what they wrote.
TEST(Win32RegionalFormats, UserFormatsReadBackWhatTheyWrote) {
  Win32RegionalFormats formats;
  const DateTimeTextParser parser(formats);
  for (const CivilDateTime &value : sampleMoments()) {
    // The day count of the moment, to the second.
    std::int64_t y = value.year, m = value.month;
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + value.day - 1;
    const std::int64_t days =
        era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
    const DayCount dateTime = static_cast<double>(days + 25569) +
                              (value.hour * 3600 + value.minute * 60 + value.second) / 86400.0;
    const std::u16string text = dateTimeToText(dateTime, formats);
    const auto read = parser.parse(text);
    ASSERT_TRUE(read.has_value()) << narrow(text);
    EXPECT_EQ(dateTimeToText(*read, formats), text);
    EXPECT_LE(std::fabs(*read - dateTime), 1.0 / 86400.0) << narrow(text);
  }
}

TEST(Win32RegionalFormats, ShortDateAndLongTimeMatchTheSystemFormatting) {
  Win32RegionalFormats formats;
  for (const CivilDateTime &value : sampleMoments()) {
    EXPECT_EQ(narrow(formats.shortDate(value)),
              narrow(systemDate(formats.shortDatePicture(), value)))
        << value.year << "-" << value.month << "-" << value.day;
    EXPECT_EQ(narrow(formats.longTime(value)), narrow(systemTime(formats.longTimePicture(), value)))
        << value.hour << ":" << value.minute << ":" << value.second;
  }
}

// Pictures with every element, in the system's formatting. Wine 8 differs from the documented
// behaviour in two: it pads a single y to two digits and repeats the era for every g of a run;
// LocalePictureFormatterTest pins the documented results there.
TEST(Win32RegionalFormats, EveryPictureElementMatchesTheSystemFormatting) {
  struct Picture {
    const char16_t *text;
    bool wineDiffers;
  };
  const Picture datePictures[] = {
      {u"d/M/y", true},          {u"dd.MM.yy", false},
      {u"yyyy-MM-dd", false},    {u"ddd, MMM d yyyy", false},
      {u"dddd, MMMM dd", false}, {u"'Day' d 'of' MMMM", false},
      {u"yyy''MM''dd", false},   {u"'it''s' d", false},
      {u"ddddd MMMMM", false},   {u"g yyyy", false},
      {u"gg yyyy", true},        {u"yyyyy/M/d", false},
      {u"d-M-yy h:m", false},
  };
  const std::u16string timePictures[] = {
      u"h:mm:ss tt", u"HH:mm:ss", u"H.m.s", u"hh 'o''clock' t", u"tt h", u"HH'h'mm", u"hhh:mmm:sss",
  };
  const bool wine = test::underWine();
  Win32RegionalFormats formats;
  for (const CivilDateTime &value : sampleMoments()) {
    for (const Picture &picture : datePictures) {
      if (picture.wineDiffers && wine)
        continue;
      EXPECT_EQ(narrow(formats.formatter().formatDate(picture.text, value)),
                narrow(systemDate(picture.text, value)))
          << narrow(picture.text) << " " << value.year << "-" << value.month << "-" << value.day;
    }
    for (const std::u16string &picture : timePictures)
      EXPECT_EQ(narrow(formats.formatter().formatTime(picture, value)),
                narrow(systemTime(picture, value)))
          << narrow(picture) << " " << value.hour << ":" << value.minute;
  }
}

} // namespace
} // namespace quillmark
