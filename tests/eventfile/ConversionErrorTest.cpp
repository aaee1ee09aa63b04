// The conversion error's message: the offending text quoted short and harmless.
#include "eventfile/ConversionError.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// Each case checks message() against the quoting rules and also that text() hands back the input
// unchanged, whatever the quote shows.
TEST(ConversionErrorTest, MessageQuotesAShortHarmlessPartOfTheText) {
  const std::u16string eighty(80, u'7');
  // U+1F600 takes two UTF-16 units, so in the last case it sits at units 79 and 80, across the
  // 80-unit cut; the expected quote stops after the 79 x's and adds the ellipsis rather than keep
  // half the pair.
  const std::u16string pair = u"\U0001F600"; // two units
  struct Case {
    const char *what;
    std::u16string text;
    std::u16string quoted;
  } cases[] = {
      {"short text whole", u"12 apples", u"12 apples"},
      {"exactly 80 units whole", eighty, eighty},
      {"longer text cut with a mark", eighty + u"8", eighty + u"\u2026"},
      {"escape sequence made harmless", u"\x1b[2J\x1b]0;x\x07", u"\\x1B[2J\\x1B]0;x\\x07"},
      {"line breaks and tabs escaped", u"a\r\nb\tc", u"a\\r\\nb\\tc"},
      {"C1 controls and DEL escaped", u"\u009b31m\u007f", u"\\x9B31m\\x7F"},
      {"no half surrogate pair at the cut", std::u16string(79, u'x') + pair + u"y",
       std::u16string(79, u'x') + u"\u2026"},
  };
  for (const Case &c : cases) {
    const ConversionError error(c.text);
    EXPECT_EQ(error.message(), u"'" + c.quoted + u"' is not a valid integer value") << c.what;
    EXPECT_EQ(error.text(), c.text) << c.what;
  }
}

TEST(ConversionErrorTest, AHugeCellGivesAShortMessage) {
  // 50u << 20 is 52,428,800 escape units; what() and message() must both stay under 400 units, and
  // the narrow what() must carry no raw escape byte.
  const std::u16string huge(50u << 20, u'\x1b');
  const ConversionError error(huge);
  EXPECT_LT(std::string(error.what()).size(), 400u);
  EXPECT_EQ(std::string(error.what()).find('\x1b'), std::string::npos);
  EXPECT_LT(error.message().size(), 400u);
}

} // namespace
} // namespace quillmark
