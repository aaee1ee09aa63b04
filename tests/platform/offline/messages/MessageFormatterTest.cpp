/*
 * Checks formatIgnoringInserts, which copies a message definition with its insert markers left as
 * written. It expands %n to CRLF, %r to CR and %t to tab, stops at %0, and turns each stored LF,
 * CR or CRLF into CRLF.
 */
#include "platform/offline/messages/MessageFormatter.h"
#include "platform/ErrorCodes.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(MessageFormatterTest, IgnoringInsertsLeavesOnlyLineEscapesAndEndMarkWorking) {
  const struct {
    std::u16string_view definition;
    std::u16string_view expected;
  } cases[] = {
      {u"test", u"test"},
      {u"test%1%2!*.*s!%99", u"test%1%2!*.*s!%99"},
      {u"%10 and %1", u"%10 and %1"},
      {u"%%% %.%!", u"%%% %.%!"},
      {u"%%n stays", u"%%n stays"},
      {u"%n%r%t", u"\r\n\r\t"},
      {u"%x%Z", u"%x%Z"},
      {u"test%0test", u"test"},
      {u"hi\n", u"hi\r\n"},
      {u"hi\r\n", u"hi\r\n"},
      {u"\r", u"\r\n"},
      {u"\r\r\n", u"\r\n\r\n"},
      {u"a%\r\nb", u"a%\r\nb"},
  };
  for (const auto &c : cases) {
    std::u16string out;
    // A width of 0 leaves stored line breaks as CRLF.
    EXPECT_EQ(formatIgnoringInserts(c.definition, 0, out), kErrorSuccess);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(MessageFormatterTest, MaximumWidthTurnsStoredLineBreaksIntoSpaces) {
  const struct {
    std::u16string_view definition;
    std::u16string_view expected;
  } cases[] = {{u"hi\n", u"hi "},
               {u"hi\r\n", u"hi "},
               {u"\r", u" "},
               {u"\r\r\n", u"  "},
               {u"a%nb", u"a\r\nb"}};
  for (const auto &c : cases) {
    std::u16string out;
    // With 0xFF each stored line break becomes one space, while %n still gives CRLF.
    EXPECT_EQ(formatIgnoringInserts(c.definition, 0xFF, out), kErrorSuccess);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(MessageFormatterTest, FailuresMatchTheSystemCall) {
  std::u16string out;
  // %0 at the very start leaves nothing and reports no work done, while a lone trailing % is
  // refused and leaves out empty.
  EXPECT_EQ(formatIgnoringInserts(u"%0test", 0, out), kErrorNoWorkDone);
  EXPECT_EQ(formatIgnoringInserts(u"trailing %", 0, out), kErrorInvalidParameter);
  EXPECT_TRUE(out.empty());
  // A width of 20 is refused here.
  EXPECT_EQ(formatIgnoringInserts(u"wrap me", 20, out), kErrorInvalidParameter);
}

} // namespace
} // namespace quillmark
