/*
 * Checks the text helpers behind message expansion. SplitAtDelimiter and CutModuleList break
 * strings into items, SubstituteInserts fills %n placeholders from the insert strings, and
 * MessageTemplate with FillTemplate must give exactly the same text, which a randomized test and
 * the length-cap test compare case by case. The last test drives FormatModuleMessage through
 * FakePlatform: it loads only an existing file, formats one message, trims it and frees the module
 * even when formatting throws.
 */
#include "eventlog/ModuleMessages.h"

#include "FakePlatform.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FakePlatform;
using Items = std::vector<std::u16string>;
using Views = std::vector<std::u16string_view>;

// An empty string gives one empty item and a trailing delimiter a trailing empty item; a two-unit
// delimiter is matched whole, so a;;b splits into two items.
TEST(ModuleMessagesTest, SplitAtDelimiterKeepsEmptyItems) {
  EXPECT_EQ(SplitAtDelimiter(u"", u"\r"), Items{u""});
  EXPECT_EQ(SplitAtDelimiter(u"a\r\rb", u"\r"), (Items{u"a", u"", u"b"}));
  EXPECT_EQ(SplitAtDelimiter(u"a\r", u"\r"), (Items{u"a", u""}));
  EXPECT_EQ(SplitAtDelimiter(u"a;;b", u";;"), (Items{u"a", u"b"}));
}

// Items keep their spaces and empty items stay; a quoted part may hold semicolons, a doubled quote
// inside it gives one quote, text after a closing quote starts a new item, and an unclosed quote
// runs to the end.
TEST(ModuleMessagesTest, ModuleListsAreCutStrictlyWithQuotes) {
  const struct {
    std::u16string list;
    Items paths;
  } cases[] = {
      {u"", {}},
      {u"a.dll", {u"a.dll"}},
      {u"a.dll;b.dll", {u"a.dll", u"b.dll"}},
      {u"a.dll; b.dll", {u"a.dll", u" b.dll"}},
      {u"a.dll;;b.dll", {u"a.dll", u"", u"b.dll"}},
      {u"a.dll;", {u"a.dll", u""}},
      {u"\"C:\\x;y\\a.dll\";b.dll", {u"C:\\x;y\\a.dll", u"b.dll"}},
      {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
      {u"\"a\"x;y", {u"a", u"x", u"y"}},
      {u"\"open", {u"open"}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CutModuleList(c.list), c.paths) << std::string(c.list.begin(), c.list.end());
  }
}

TEST(ModuleMessagesTest, PlaceholdersAreWholeNumbersFilledInOnePass) {
  const std::u16string tail(2000, u'y');
  Items twelveTexts;
  // The twelve inserts are sa to sl, so %10 gives sj, %12 gives sl, and %100 comes out as sj
  // followed by 0.
  for (int i = 1; i <= 12; ++i)
    twelveTexts.push_back(std::u16string{u's', static_cast<char16_t>(u'a' + i - 1)});
  const Views twelve(twelveTexts.begin(), twelveTexts.end());
  // CR LF CR LF collapses to one CR LF, so three pairs become two; an empty message gives the
  // inserts joined by CR.
  const struct {
    const char *what;
    std::u16string message;
    Views strings;
    std::u16string expected;
  } cases[] = {
      {"one placeholder, two strings", u"Hello %1.", {u"one", u"two"}, u"Hello one."},
      {"every occurrence", u"%1 and %1", {u"x"}, u"x and x"},
      {"%10 before %1", u"%10/%1/%12", twelve, u"sj/sa/sl"},
      {"%100 is %10 and a 0", u"%100", twelve, u"sj0"},
      {"inserted text is not searched again", u"%1 %2", {u"%2", u"b"}, u"%2 b"},
      {"a CR inside a string shifts nothing", u"%1|%2", {u"a\rb", u"c"}, u"a\rb|c"},
      {"format suffix dropped", u"%1!s! and %2!d!", {u"a", u"7"}, u"a and 7"},
      {"placeholders above the count stay", u"%1 %3!s!", {u"a"}, u"a %3!s!"},
      {"no strings", u"%1", {}, u"%1"},
      {"percent signs that are not placeholders", u"100%% %0 %a", {u"x"}, u"100%% %0 %a"},
      {"CR LF CR LF becomes CR LF", u"a\r\n\r\nb\r\n\r\n\r\nc", {}, u"a\r\nb\r\n\r\nc"},
      {"text after a placeholder is kept whole", u"%1" + tail, {u"x"}, u"x" + tail},
      {"empty message gives the insert text", u"", {u"a", u"", u"b"}, u"a\r\rb"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SubstituteInserts(c.message, c.strings), c.expected) << c.what;
  }
}

TEST(ModuleMessagesTest, ATemplateFillsInExactlyAsSubstituteInserts) {
  // Messages made of the characters that matter to the placeholder pass, in every mix.
  const std::u16string alphabet = u"%%%1290!!\r\nab";
  const std::vector<std::u16string> texts = {u"x", u"", u"\r\n", u"%1", u"\r\n\r", u"!"};
  // A fixed-seed linear congruential generator, read from its high bits, makes every run check the
  // same 20000 messages of up to 13 characters with up to 3 inserts.
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  for (int round = 0; round < 20000; ++round) {
    std::u16string message;
    const std::uint32_t length = next(14);
    for (std::uint32_t i = 0; i < length; ++i)
      message.push_back(alphabet[next(static_cast<std::uint32_t>(alphabet.size()))]);
    Views strings;
    const std::uint32_t count = next(4);
    for (std::uint32_t i = 0; i < count; ++i)
      strings.push_back(texts[next(static_cast<std::uint32_t>(texts.size()))]);
    ASSERT_EQ(FillTemplate(MessageTemplate(message), strings), SubstituteInserts(message, strings))
        << std::string(message.begin(), message.end());
  }
}

// A template repeating a long insert is cut at the bound with the marker, by both ways of filling
// it in; texts at or under the bound come back whole.
TEST(ModuleMessagesTest, FilledInTextIsCutAtTheBoundWithAMarker) {
  std::u16string repeated;
  for (int i = 0; i < 10000; ++i)
    repeated += u"%1 ";
  const std::u16string insert(100000, u'x');
  // exact inside the angle brackets is exactly kMaxDescriptionUnits units; the extra ! in the
  // third case puts it one over.
  const std::u16string exact(kMaxDescriptionUnits - 2, u'y');
  struct Case {
    const char *what;
    std::u16string message;
    std::u16string insert;
    bool cut;
  } cases[] = {
      {"10000 copies of a 100000-unit insert", repeated, insert, true},
      {"a text at the bound", u"<%1>", exact, false},
      {"one unit over the bound", u"<%1>!", exact, true},
  };
  for (const Case &c : cases) {
    const std::vector<std::u16string_view> inserts{c.insert};
    const std::u16string substituted = SubstituteInserts(c.message, inserts);
    const std::u16string filled = FillTemplate(MessageTemplate(c.message), inserts);
    EXPECT_EQ(filled, substituted) << c.what;
    if (c.cut) {
      // A cut text is kept to the bound and then has the marker appended.
      EXPECT_EQ(substituted.size(), kMaxDescriptionUnits + kDescriptionCutMarker.size()) << c.what;
      EXPECT_TRUE(substituted.ends_with(kDescriptionCutMarker)) << c.what;
    } else {
      EXPECT_EQ(substituted, u"<" + c.insert + u">") << c.what;
    }
  }
}

// Leading spaces and trailing CR LF are trimmed, a 5000-unit text comes back whole, an absent
// message gives an empty text, and every loaded module is freed.
TEST(ModuleMessagesTest, FormatModuleMessageTrimsAndFreesTheModule) {
  FakePlatform fake;
  const std::u16string big(5000, u'm');
  fake.module(u"C:\\WINDOWS\\a.dll", {{1, u"  Disk\r\n"}, {2, big + u"\r\n"}});
  EXPECT_EQ(FormatModuleMessage(fake.platform, u"C:\\WINDOWS\\a.dll", 1), u"Disk");
  EXPECT_EQ(FormatModuleMessage(fake.platform, u"C:\\WINDOWS\\a.dll", 2), big);
  EXPECT_EQ(FormatModuleMessage(fake.platform, u"C:\\WINDOWS\\a.dll", 3), u"");
  EXPECT_EQ(fake.modules.loadedCount(), 0u);
  // A path that is no existing file is never loaded.
  const int loads = fake.modules.loads;
  EXPECT_EQ(FormatModuleMessage(fake.platform, u"C:\\WINDOWS\\missing.dll", 1), u"");
  EXPECT_EQ(FormatModuleMessage(fake.platform, u"", 1), u"");
  EXPECT_EQ(fake.modules.loads, loads);
  // A file that cannot be loaded as a module gives nothing.
  fake.files.files.insert(u"C:\\WINDOWS\\notes.txt");
  EXPECT_EQ(FormatModuleMessage(fake.platform, u"C:\\WINDOWS\\notes.txt", 1), u"");
  // A failure while formatting still frees the module.
  fake.modules.throwing.insert(u"C:\\WINDOWS\\a.dll");
  // The exception from formatting passes out to the caller, yet the module is still freed.
  EXPECT_THROW(FormatModuleMessage(fake.platform, u"C:\\WINDOWS\\a.dll", 1), std::runtime_error);
  EXPECT_EQ(fake.modules.loadedCount(), 0u);
}

} // namespace
} // namespace quillmark
