/*
 * Tests StringPool, which maps each UTF-16 text to a numeric id and returns a view of the stored
 * text for an id. Equal texts get the same id, and the empty text is id 0 from the start. Views
 * must stay valid as the pool grows. After many distinct texts the pool stops looking up repeats
 * but still stores and returns each text. clear() brings it back to holding only the empty text,
 * with lookups working again.
 */
#include "grid/StringPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
using namespace std::string_literals;

namespace {

TEST(StringPoolTest, EqualTextsShareOneIdAndViewsSurviveGrowth) {
  StringPool pool;
  EXPECT_EQ(pool.intern(u""), 0u);
  EXPECT_EQ(pool.view(0), u"");

  std::vector<std::uint32_t> ids;
  std::vector<std::u16string_view> views;
  for (int i = 0; i < 50000; ++i) {
    // The last code unit is i itself, so all 50000 texts differ; the length and letter vary to
    // spread them.
    const std::u16string text = u"text " + std::u16string(static_cast<std::size_t>(i % 7), u'x') +
                                static_cast<char16_t>(u'A' + i % 26) + static_cast<char16_t>(i);
    ids.push_back(pool.intern(text));
    views.push_back(pool.view(ids.back()));
  }
  for (int i = 0; i < 50000; ++i) {
    const std::u16string text = u"text " + std::u16string(static_cast<std::size_t>(i % 7), u'x') +
                                static_cast<char16_t>(u'A' + i % 26) + static_cast<char16_t>(i);
    EXPECT_EQ(pool.intern(text), ids[static_cast<std::size_t>(i)]);
    // Views taken before later interning still compare equal, so stored text is never moved.
    ASSERT_EQ(views[static_cast<std::size_t>(i)], text); // still valid after the table grew
  }
}

TEST(StringPoolTest, TextsDifferingOnlyInLengthOrTailStayApart) {
  StringPool pool;
  // The s suffix keeps the embedded NULs, so these texts differ only by a trailing unit or length.
  const std::u16string texts[] = {u"a",     u"a\0"s,  u"ab",        u"abcd",
                                  u"abcde", u"abcdf", u"\0\0\0\0"s, u"\0\0\0\0\0"s};
  std::vector<std::uint32_t> ids;
  for (const auto &text : texts)
    ids.push_back(pool.intern(text));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(pool.view(ids[i]), texts[i]);
    for (std::size_t k = i + 1; k < ids.size(); ++k)
      EXPECT_NE(ids[i], ids[k]);
  }
}

TEST(StringPoolTest, PoolOfDifferentTextsStopsLookingButKeepsEveryText) {
  StringPool pool;
  // The two units hold i+1 truncated to 16 bits and (i>>16)+1, so every i below 300000 gives a
  // distinct text.
  auto textOf = [](int i) {
    return u"stamp " + std::u16string(1, static_cast<char16_t>(i + 1)) +
           std::u16string(1, static_cast<char16_t>((i >> 16) + 1));
  };
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 300000; ++i)
    ids.push_back(pool.intern(textOf(i)));
  const std::size_t withoutLookups = pool.memoryUsage();
  // Once lookups have stopped, this id need not match ids[5]; only the stored text is checked.
  const auto again = pool.intern(textOf(5));
  EXPECT_EQ(pool.view(again), textOf(5));
  for (int i = 0; i < 300000; i += 997)
    ASSERT_EQ(pool.view(ids[static_cast<std::size_t>(i)]), textOf(i));
  // Interning one more text may add at most 1024 bytes, so no lookup table is rebuilt.
  EXPECT_LE(pool.memoryUsage(), withoutLookups + 1024);
  pool.clear();
  EXPECT_EQ(pool.intern(u"x"), pool.intern(u"x")); // a cleared pool looks again
}

TEST(StringPoolTest, LongTextsAndClear) {
  StringPool pool;
  // 3 << 20 is 3145728 code units.
  const std::u16string longText(3u << 20, u'L');
  const auto shortId = pool.intern(u"short");
  const auto longId = pool.intern(longText);
  const auto afterId = pool.intern(u"after");
  EXPECT_EQ(pool.view(longId), longText);
  EXPECT_EQ(pool.view(shortId), u"short");
  EXPECT_EQ(pool.view(afterId), u"after");
  EXPECT_EQ(pool.intern(longText), longId);
  pool.clear();
  // Only the empty text remains after clear, so the next new text gets id 1.
  EXPECT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool.intern(u"after"), 1u);
}

} // namespace
} // namespace quillmark
