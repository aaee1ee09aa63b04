// The reader's Unicode upper case and trimming.
#include "eventlog/TextCase.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// Each character maps to one character. ß keeps its form, dotless ı becomes I, final ς becomes Σ,
// and fullwidth a becomes fullwidth A. CJK and upper-case text stay as they are.
TEST(TextCaseTest, UnicodeUpperCaseCoversTheCommonScripts) {
  EXPECT_EQ(UnicodeUpperCase(u"abc xyz 09"), u"ABC XYZ 09");
  EXPECT_EQ(UnicodeUpperCase(u"\u00E4\u00F6\u00FC\u00DF\u00FF\u00F7"),
            u"\u00C4\u00D6\u00DC\u00DF\u0178\u00F7"); // ß has no single upper case; ÷ stays
  EXPECT_EQ(UnicodeUpperCase(u"\u0101\u013A\u017E\u0131"), u"\u0100\u0139\u017DI");
  EXPECT_EQ(UnicodeUpperCase(u"\u03B1\u03C2\u03C9\u03AC"), u"\u0391\u03A3\u03A9\u0386");
  EXPECT_EQ(UnicodeUpperCase(u"\u0430\u044F\u0451"), u"\u0410\u042F\u0401");
  EXPECT_EQ(UnicodeUpperCase(u"\uFF41\u65E5"), u"\uFF21\u65E5");
  EXPECT_EQ(UnicodeUpperCase(u"ABC\u0100"), u"ABC\u0100");
}

TEST(TextCaseTest, TrimRemovesControlCharactersAndSpacesAtBothEnds) {
  // Control characters, NUL among them, are trimmed along with spaces.
  EXPECT_EQ(Trim(u"\r\n\t x y \0"), u"x y");
  EXPECT_EQ(Trim(std::u16string(u"\0a\0", 3)), u"a");
  EXPECT_EQ(Trim(u"   "), u"");
  // A no-break space is not trimmed.
  EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");
}

} // namespace
} // namespace quillmark
