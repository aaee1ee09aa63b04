/*
 * Checks MessageTable on two real message-table resources and on a small crafted table. The real
 * resources are read from fixture files, and those tests are skipped when a file is absent. Each
 * test builds a table from a byte vector and probes it only through find. find gives the entry
 * text as a UTF-16 string, or a result that tests false for an unknown id. The damage tests copy
 * bytes into exact-size vectors so that sanitizers catch any read beyond the input.
 */
#include "platform/offline/messages/MessageTable.h"

#include "RealFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace quillmark {
namespace {

// An unopenable fixture gives an empty vector, which the tests below turn into a skip.
std::vector<std::uint8_t> readFixture(const char *name) {
  std::ifstream in(testing::realFixtures() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MessageTableTest, ReadsTheAnsiEntriesOfARealTable) {
  const auto bytes = readFixture("libyal-winevt-kb_wrc_test.dll.RT_MESSAGETABLE-1-0409.bin");
  if (bytes.empty()) {
    GTEST_SKIP() << "real message table fixture not available";
  }
  const MessageTable table(bytes);
  EXPECT_EQ(table.find(1), u"Category\r\n");
  EXPECT_EQ(table.find(2), u"My messgage with parameters %1 %2\r\n");
  EXPECT_EQ(table.find(1000), u"My message without parameters\r\n");
  // Ids just below, between and above the present ones, and the largest id, must all miss.
  for (const std::uint32_t absent : {0u, 3u, 999u, 1001u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(table.find(absent)) << absent;
  }
}

TEST(MessageTableTest, ReadsTheUnicodeEntryOfARealTable) {
  const auto bytes = readFixture("plaso_wrc-test-wevt_template.dll.RT_MESSAGETABLE-1-0409.bin");
  if (bytes.empty()) {
    GTEST_SKIP() << "real message table fixture not available";
  }
  const MessageTable table(bytes);
  EXPECT_EQ(table.find(0xB0010001), u"A test value\r\n");
  EXPECT_FALSE(table.find(0xB0010002));
}

// One block for ids 5..6: an ANSI entry in code page 1252 and a UTF-8 entry.
std::vector<std::uint8_t> craftedTable() {
  return {1, 0, 0, 0, 5,    0,   0, 0, 6, 0, 0, 0, 16,   0,    0, 0,
          8, 0, 0, 0, 0x80, 'x', 0, 0, 8, 0, 2, 0, 0xC3, 0xA9, 0, 0};
}

// The expected strings show that the ANSI entry is widened through code page 1252 rather than byte
// for byte, and that the UTF-8 entry decodes to one character.
TEST(MessageTableTest, DecodesCodePage1252AndUtf8Entries) {
  const auto bytes = craftedTable();
  const MessageTable table(bytes);
  EXPECT_EQ(table.find(5), u"\u20acx");
  EXPECT_EQ(table.find(6), u"\u00e9");
}

TEST(MessageTableTest, BrokenTablesFindNothingAndStayInsideTheBytes) {
  auto base = craftedTable();
  struct Damage {
    const char *what;
    std::size_t at;
    std::uint8_t value;
    std::uint32_t id;
  } const damages[] = {
      {"entry length below its head", 16, 3, 6},
      {"entry length past the end", 16, 200, 6},
      {"entries offset past the end", 12, 250, 6},
      {"block count far too high", 0, 0xFF, 7},
  };
  // Each case overwrites one byte of an otherwise valid table, as its label describes, and the
  // lookup must then miss rather than return text taken from outside the bytes.
  for (const auto &d : damages) {
    SCOPED_TRACE(d.what);
    auto bytes = base;
    bytes[d.at] = d.value;
    // Exact-size copy so that a read past the end is seen by the sanitizers.
    const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    EXPECT_FALSE(MessageTable(exact).find(d.id));
  }
  // Every prefix shorter than the whole table, the empty one included, must miss id 6.
  for (std::size_t cut = 0; cut < base.size(); ++cut) {
    const std::vector<std::uint8_t> truncated(base.begin(), base.begin() + static_cast<long>(cut));
    EXPECT_FALSE(MessageTable(truncated).find(6)) << cut;
  }
}

} // namespace
} // namespace quillmark
