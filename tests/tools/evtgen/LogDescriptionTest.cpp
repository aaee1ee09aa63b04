// The generator's readable log descriptions.
#include "LogDescription.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillmark {
namespace {

// Parses the text as if it were read from a file.
LogDescription parse(const std::string &text) {
  std::istringstream in(text);
  return parseLogDescription(in);
}

TEST(LogDescriptionTest, SettingsAndRepeatedEventsBecomeEvents) {
  // Settings come before the events; a '#' starts a comment that runs to the end of the line.
  const LogDescription d = parse("file-size 8192   # small\n"
                                 "dirty yes\n"
                                 "first-number 7\n"
                                 "computer HOST\n"
                                 "time 2010-01-01 00:00:00\n"
                                 "step 10\n"
                                 "event\n"
                                 "  repeat 3\n"
                                 "  type warning\n"
                                 "  source Src {n}\n"
                                 "  id 0x80000064\n"
                                 "  sid S-1-5-18\n"
                                 "  string C:\\Temp\\x \\u00e4\n"
                                 "  more second line\n"
                                 "  string\n"
                                 "  data 41 00 2c ff\n"
                                 "end\n"
                                 "event\n"
                                 "  computer OTHER\n"
                                 "  data-text AB\n"
                                 "end\n");
  EXPECT_EQ(d.layout.fileSize, 8192u);
  EXPECT_TRUE(d.layout.dirty);
  EXPECT_EQ(d.layout.firstRecordNumber, 7u);
  // repeat 3 expands the first block into three events; the second block adds one more.
  ASSERT_EQ(d.events.size(), 4u);
  // {n} becomes the repeat count, starting at 1.
  EXPECT_EQ(d.events[0].source, u"Src 1");
  EXPECT_EQ(d.events[2].source, u"Src 3");
  // The first event takes the time line's value, and each later event comes step seconds after the
  // one before, across blocks: +0, +10, +20, then +30 for the fourth.
  EXPECT_EQ(d.events[0].timeGenerated, 1262304000u);
  EXPECT_EQ(d.events[2].timeGenerated, 1262304020u);
  EXPECT_EQ(d.events[3].timeGenerated, 1262304030u);
  // The type warning is stored as 2.
  EXPECT_EQ(d.events[0].eventType, 2);
  EXPECT_EQ(d.events[0].eventId, 0x80000064u);
  EXPECT_EQ(d.events[0].computer, u"HOST");
  // The top-level computer applies unless an event sets its own.
  EXPECT_EQ(d.events[3].computer, u"OTHER");
  EXPECT_EQ(d.events[0].strings,
            (std::vector<std::u16string>{u"C:\\Temp\\x \u00E4\r\nsecond line", u""}));
  EXPECT_EQ(d.events[0].data, (std::vector<std::uint8_t>{0x41, 0, 0x2C, 0xFF}));
  // data-text stores the characters themselves as bytes.
  EXPECT_EQ(d.events[3].data, (std::vector<std::uint8_t>{'A', 'B'}));
  EXPECT_EQ(d.events[0].sid, sidFromText("S-1-5-18"));
}

TEST(LogDescriptionTest, MistakesNameTheirLine) {
  // In order: an unknown setting, a type with no value, a malformed id, more with no string before
  // it, an event never ended, a SID the reader refuses, and a data byte it refuses.
  for (const char *text :
       {"bogus 1\n", "event\n  type\n", "event\n  id 12x\nend\n", "event\n  more x\nend\n",
        "event\n", "event\n  sid S-2-1\nend\n", "event\n  data 100\nend\n"}) {
    try {
      parse(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::runtime_error &e) {
      // rfind at position 0 only matches a message that starts with "line ".
      EXPECT_EQ(std::string(e.what()).rfind("line ", 0), 0u) << e.what();
    }
  }
}

} // namespace
} // namespace quillmark
