// The text form of security identifiers.
#include "eventlog/SidText.h"

#include "EvtGenerator.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// Each text goes through sidFromText and back and must come out unchanged. The cases cover no
// sub-authority, fifteen sub-authorities, the largest 32-bit value and an authority above 32 bits.
TEST(SidTextTest, WritesAuthorityAndSubAuthoritiesInDecimal) {
  for (const char *text :
       {"S-1-5-18", "S-1-0-0", "S-1-5", "S-1-5-21-3623811015-3361044348-30300820-4294967295",
        "S-1-5-21-1-2-3-2147483648", "S-1-281474976710655-1",
        "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"}) {
    const auto bytes = sidFromText(text);
    const std::string expected = text;
    EXPECT_EQ(SidToText(bytes), std::u16string(expected.begin(), expected.end()));
  }
}

TEST(SidTextTest, InvalidSidsGiveEmptyText) {
  auto revision2 = sidFromText("S-1-5-18");
  // The revision byte becomes 2.
  revision2[0] = 2;
  auto sixteen = sidFromText("S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15");
  // The count byte says 16, and four bytes are added for the extra sub-authority.
  sixteen[1] = 16;
  sixteen.insert(sixteen.end(), {1, 0, 0, 0});
  auto cut = sidFromText("S-1-5-21-1-2");
  // One byte short of the count's length.
  cut.pop_back();
  for (const auto &bytes : {revision2, sixteen, cut, std::vector<std::uint8_t>{}})
    EXPECT_EQ(SidToText(bytes), u"");
}

} // namespace
} // namespace quillmark
