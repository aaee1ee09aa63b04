// Event list bytes, date-times and fixed regional formats for the event file tests.
#pragma once

#include "StrftimeFormats.h"
#include "TestSupport.h"
#include "eventlog/LogRecord.h"
#include "platform/RegionalFormats.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark::test {

using Bytes = std::vector<std::uint8_t>;

// Names of the entries in a folder, sorted.
inline std::vector<std::string> entriesOf(const std::filesystem::path &folder) {
  std::vector<std::string> names;
  for (auto &entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::u16string u16(const std::filesystem::path &path) {
  return u16(path.string());
}

// The units of text as little-endian bytes, after the mark FF FE when asked.
inline Bytes utf16le(std::u16string_view text, bool mark = true) {
  Bytes bytes;
  if (mark)
    bytes = {0xFF, 0xFE};
  for (const char16_t u : text) {
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return bytes;
}

// The units of text as big-endian bytes after the mark FE FF.
inline Bytes utf16be(std::u16string_view text) {
  Bytes bytes{0xFE, 0xFF};
  for (const char16_t u : text) {
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
  }
  return bytes;
}

// The day count of a local calendar date and time.
inline DayCount encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                               int second = 0, int millisecond = 0) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  const long dayOfYear = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const long unixDays = era * 146097 + dayOfEra - 719468;
  return static_cast<double>(unixDays + 25569) +
         (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
}

// The event list's worked example: a warning of 14 March 2020 09:15:02 whose description has a
// quoted word and a second line.
inline TLogRecord workedExampleRecord() {
  TLogRecord record;
  record.EventType = etWarning;
  record.DateTime = encodeDateTime(2020, 3, 14, 9, 15, 2);
  record.Category = u"Disk";
  record.Source = u"Sample";
  record.EventID = 1001;
  record.Computer = u"HOST1";
  record.Description = u"Service started, state \"running\".\r\nSecond line.";
  return record;
}

// Pins the process's regional formats for one test: day/month/year and 24-hour time by default.
class PinnedFormats {
public:
  explicit PinnedFormats(const char *date = "%d/%m/%Y", const char *time = "%H:%M:%S") {
    setRegionalFormats(std::make_shared<StrftimeFormats>(date, time));
  }
  ~PinnedFormats() { setRegionalFormats(nullptr); }
  PinnedFormats(const PinnedFormats &) = delete;
  PinnedFormats &operator=(const PinnedFormats &) = delete;
};

} // namespace quillmark::test
