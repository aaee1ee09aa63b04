// Telling an event list file from any other file by its first line.
#include "grid/EventListProbe.h"
#include "grid/EventGridColumns.h"

#include "EventFileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quillmark {
namespace {

// Writes in binary mode so the bytes reach the file unchanged, without any line-end translation.
std::u16string writeTemp(const std::string &name, const std::string &bytes) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path.u16string();
}

// Prepends the FF FE byte-order mark and writes each code unit low byte first, which is UTF-16
// little-endian.
std::string utf16(std::u16string_view text) {
  std::string out("\xFF\xFE");
  for (const char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

TEST(EventListProbeTest, TheFirstLineTells) {
  test::PinnedFormats formats;
  const TEventGrid like(eventGridColumns());
  const std::u16string row = u"2,01/06/2021 23:59:59,0,Source,100,,HOST,text\r\n";
  // Only the first line decides the result: an empty file and a bad second line still count as an
  // event list. The same row written as UTF-8, or an unrelated first line, does not.
  const struct {
    const char *what;
    std::string bytes;
    bool eventList;
  } cases[] = {
      {"rows", utf16(row + row), true},
      {"one row without a line end", utf16(u"2,01/06/2021,0,S,1,,H,t"), true},
      {"empty", "", true},
      {"bad second line: a partial load", utf16(row + u"x,y\r\n"), true},
      {"UTF-8 text", "2,01/06/2021 23:59:59,0,Source,100,,HOST,text\r\n", false},
      {"other text", utf16(u"hello,world\r\n" + row), false},
      {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
  };
  for (const auto &c : cases) {
    // Every case reuses one file name, and the file is removed after each check.
    const std::u16string file = writeTemp("quillmark-probe.qmk", c.bytes);
    EXPECT_EQ(firstLineIsEventRow(like, file, u',', u'|'), c.eventList) << c.what;
    std::filesystem::remove(std::filesystem::path(file));
  }
}

} // namespace
} // namespace quillmark
