// Conversions between UTF-8 and UTF-16.
#include "platform/Utf.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(UtfTest, RoundTripsEveryPlane) {
  const std::u16string text = u"A\u00E9\u20AC\U0001F600z";
  EXPECT_EQ(utf16ToUtf8(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
}

TEST(UtfTest, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},           // cut short at the end
      {"\xC3(", u"\uFFFD("},           // continuation missing
      {"\xC0\xAF", u"\uFFFD"},         // overlong
      {"\xED\xA0\x80", u"\uFFFD"},     // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"}, // above U+10FFFF
  };
  for (const Case &c : cases)
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.expected);
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDC00), u'x'}), "\xEF\xBF\xBDx");
}

} // namespace
} // namespace quillmark
