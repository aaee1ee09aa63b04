// Case-blind text by the letters a to z alone.
#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(AsciiCaseTest, UpperCaseTouchesOnlyAToZ) {
  // The neighbours of both letter ranges and non-ASCII letters stay as they are.
  EXPECT_EQ(ascii::upperCase(u"az`{@[AZ\u00E4\u00FF\u0131"), u"AZ`{@[AZ\u00E4\u00FF\u0131");
  EXPECT_EQ(ascii::upper('m'), 'M');
  EXPECT_EQ(ascii::upper('\xE4'), '\xE4');
}

TEST(AsciiCaseTest, SameTextComparesByTheLettersAToZAlone) {
  struct Case {
    std::u16string_view a, b;
    bool same;
  } cases[] = {
      {u"Host-01", u"HOST-01", true},
      {u"", u"", true},
      {u"", u"a", false},
      {u"h\u00E4st", u"H\u00C4ST", false},
      {u"a", u"A ", false},
      {u"`", u"@", false},
      {u"{", u"[", false},
      {u"S-1-5-18", u"s-1-5-18", true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ascii::sameText(c.a, c.b), c.same);
    EXPECT_EQ(ascii::sameText(c.b, c.a), c.same);
  }
  EXPECT_TRUE(ascii::sameText(std::string_view("AppEvent.Evt"), std::string_view("APPEVENT.EVT")));
  EXPECT_FALSE(ascii::sameText(std::string_view("a\xE4"), std::string_view("A\xC4")));
}

} // namespace
} // namespace quillmark
