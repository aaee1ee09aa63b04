/*
 * Checks that a braced GUID text parses into sixteen bytes, Data1 little-endian and the last eight
 * in text order, prints back braced in upper case, also parses unbraced lower case, and that a
 * missing brace, misplaced dash, non-hex digit or dashless text is refused.
 */
#include "platform/ProviderGuid.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

constexpr std::u16string_view kGuidText = u"{8F6B2C1A-3D4E-4F50-9A1B-2C3D4E5F6A7B}";

TEST(ProviderGuidTest, GuidTextsRoundTripAndMalformedOnesAreRefused) {
  const auto guid = guidFromText(kGuidText);
  ASSERT_TRUE(guid);
  EXPECT_EQ((*guid)[0], 0x1A); // Data1 little-endian
  EXPECT_EQ((*guid)[8], 0x9A); // the last eight bytes in order
  EXPECT_EQ(guidText(*guid), kGuidText);
  EXPECT_EQ(guidFromText(u"8f6b2c1a-3d4e-4f50-9a1b-2c3d4e5f6a7b"), guid);
  for (const std::u16string_view bad :
       {u"", u"{8F6B2C1A-3D4E-4F50-9A1B-2C3D4E5F6A7B", u"{8F6B2C1A-3D4E-4F50-9A1B2-C3D4E5F6A7B}",
        u"{8F6B2C1A-3D4E-4F50-9A1B-2C3D4E5F6A7G}", u"8F6B2C1A3D4E4F509A1B2C3D4E5F6A7B"})
    EXPECT_FALSE(guidFromText(bad)) << std::string(bad.begin(), bad.end());
}

} // namespace
} // namespace quillmark
