// Temporary folders, file bytes and fixed regional formats for the event file tests.
#pragma once

#include "../support/StrftimeFormats.h"
#include "eventlog/LogRecord.h"
#include "platform/RegionalFormats.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#ifdef _WIN32
#include <random>
#endif
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
  TempDir() {
#ifndef _WIN32
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-eventfile-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
#else
    // create_directory tells whether it made the folder, so a name already taken is skipped.
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() /
                             ("qm-eventfile-" + std::to_string(random() % 1000000000));
      if (std::filesystem::create_directory(candidate))
        FPath = candidate;
    }
    if (FPath.empty())
      throw std::runtime_error("no temporary folder could be made");
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (auto &entry : std::filesystem::recursive_directory_iterator(FPath, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FPath, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &path() const {
    return FPath;
  }
  std::filesystem::path operator/(const std::string &name) const {
    return FPath / name;
  }

  // Names of the entries in the folder, sorted.
  std::vector<std::string> entries() const {
    return entriesOf(FPath);
  }
  static std::vector<std::string> entriesOf(const std::filesystem::path &folder) {
    std::vector<std::string> names;
    for (auto &entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::filesystem::path FPath;
};

inline std::u16string u16(const std::filesystem::path &path) {
  const std::string text = path.string();
  return std::u16string(text.begin(), text.end()); // test paths are ASCII
}

inline Bytes readBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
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
inline TDateTime encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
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
