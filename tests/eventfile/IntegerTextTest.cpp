/*
 * Pins down the integer text rules used by the event file code. parseInteger accepts leading
 * spaces, an optional sign, and decimal or hex digits, and yields nothing for any other text or
 * for values outside 32 bits. integerToText writes plain decimal. integerFromCellText reads an
 * empty cell as zero and otherwise raises a ConversionError that carries the whole text.
 */
#include "eventfile/IntegerText.h"
#include "eventfile/ConversionError.h"

#include <gtest/gtest.h>

#include <climits>

namespace quillmark {
namespace {

struct ParseCase {
  std::u16string text;
  std::optional<std::int32_t> value;
};

TEST(IntegerTextTest, ParsesSigned32BitDecimalAndHexTexts) {
  // Hex follows the sign and starts with $, x, X, 0x or 0X. Hex values are 32-bit patterns, so
  // $FFFFFFFF is -1 and $80000000 is INT_MIN, and negating INT_MIN leaves it unchanged. Decimal
  // must fit a signed 32-bit value, while leading zeros are unlimited in both bases. Only spaces
  // may come first; a tab anywhere fails.
  const ParseCase cases[] = {
      {u"0", 0},
      {u"1001", 1001},
      {u"007", 7},
      {u"   42", 42},
      {u"+5", 5},
      {u"-5", -5},
      {u"  -0", 0},
      {u"2147483647", INT_MAX},
      {u"-2147483648", INT_MIN},
      {u"00000000000000000000001", 1},
      {u"$FF", 255},
      {u"$ff", 255},
      {u"x10", 16},
      {u"X10", 16},
      {u"0x1A", 26},
      {u"0X1a", 26},
      {u"-$10", -16},
      {u"+0x10", 16},
      {u"$FFFFFFFF", -1},
      {u"$80000000", INT_MIN},
      {u"$000000000001", 1},
      {u"-$80000000", INT_MIN},
      // Failures: no digit, anything after the digits, out of range, blanks elsewhere.
      {u" ", std::nullopt},
      {u"-", std::nullopt},
      {u"+", std::nullopt},
      {u"$", std::nullopt},
      {u"0x", std::nullopt},
      {u"x", std::nullopt},
      {u"5 ", std::nullopt},
      {u"5\t", std::nullopt},
      {u"\t5", std::nullopt},
      {u"- 5", std::nullopt},
      {u"+-5", std::nullopt},
      {u"1.0", std::nullopt},
      {u"1e3", std::nullopt},
      {u"2147483648", std::nullopt},
      {u"-2147483649", std::nullopt},
      {u"99999999999999999999", std::nullopt},
      {u"$100000000", std::nullopt},
      {u"$G", std::nullopt},
      {u"0x-1", std::nullopt},
      {u"00x1", std::nullopt},
      {u"\uFF11", std::nullopt}, // a full-width digit is no digit
      {u"Status", std::nullopt},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(parseInteger(c.text), c.value);
  }
}

TEST(IntegerTextTest, WritesDecimalWithoutPlusOrLeadingZeros) {
  const std::pair<std::int32_t, std::u16string> cases[] = {{0, u"0"},
                                                           {4, u"4"},
                                                           {-4, u"-4"},
                                                           {1001, u"1001"},
                                                           {INT_MAX, u"2147483647"},
                                                           {INT_MIN, u"-2147483648"}};
  // No '+', no leading zeros, and INT_MIN written in full.
  for (const auto &[value, text] : cases)
    EXPECT_EQ(integerToText(value), text);
}

TEST(IntegerTextTest, CellRuleTakesEmptyAsZeroAndRaisesWithTheWholeText) {
  EXPECT_EQ(integerFromCellText(u""), 0);
  // A leading space is accepted here as parseInteger accepts it.
  EXPECT_EQ(integerFromCellText(u" 12"), 12);
  try {
    integerFromCellText(u"12 apples");
    FAIL() << "no error raised";
  } catch (const ConversionError &error) {
    EXPECT_STREQ(error.what(), "'12 apples' is not a valid integer value");
    EXPECT_EQ(error.message(), u"'12 apples' is not a valid integer value");
    // what() is narrow and message() is UTF-16; text() is the offending input alone, without the
    // wording around it.
    EXPECT_EQ(error.text(), u"12 apples");
  }
  try {
    integerFromCellText(u"\u00E9t\u00E9");
    FAIL() << "no error raised";
  } catch (const ConversionError &error) {
    // what() carries the text as UTF-8, so each é appears as the bytes C3 A9.
    EXPECT_STREQ(error.what(), "'\xC3\xA9t\xC3\xA9' is not a valid integer value");
  }
}

} // namespace
} // namespace quillmark
