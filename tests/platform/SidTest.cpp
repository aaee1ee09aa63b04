// Security identifiers over raw bytes: validity and bounded accessors.
#include "platform/Sid.h"

#include "SidBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SidTest, ValidityFollowsRevisionCountAndAvailableBytes) {
  // Valid means revision 1, at most fifteen sub-authorities and enough bytes for the eight-byte
  // fixed part plus four per claimed sub-authority; a fourth sidBytes argument overrides the
  // stored count.
  struct Case {
    const char *what;
    Bytes bytes;
    bool valid;
  } cases[] = {
      {"local system", sidBytes(1, 5, {18}), true},
      {"null authority, no sub-authority", sidBytes(1, 0, {}), true},
      {"fifteen sub-authorities", sidBytes(1, 5, std::vector<std::uint32_t>(15, 7)), true},
      {"revision 2", sidBytes(2, 5, {18}), false},
      {"revision 0", sidBytes(0, 5, {18}), false},
      {"sixteen sub-authorities", sidBytes(1, 5, std::vector<std::uint32_t>(16, 7)), false},
      {"count says more than the bytes hold", sidBytes(1, 5, {18}, 2), false},
      {"shorter than the fixed part", Bytes{1, 0, 0, 0, 0}, false},
      {"empty", Bytes{}, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(isValidSid(c.bytes), c.valid) << c.what;
}

TEST(SidTest, ExtraBytesAfterTheSidDoNotMatter) {
  Bytes b = sidBytes(1, 5, {32, 544});
  // sidLength follows the SID's own count, so the three extra bytes are not included.
  const std::size_t length = b.size();
  b.insert(b.end(), {0xAA, 0xBB, 0xCC});
  EXPECT_TRUE(isValidSid(b));
  EXPECT_EQ(sidLength(b), length);
}

TEST(SidTest, AccessorsReadAuthorityCountAndSubAuthorities) {
  const Bytes b = sidBytes(1, 0x0000123456789ABCull, {21, 0xFFFFFFFFu, 2147483648u});
  // The 48-bit authority comes back whole, and sub-authorities with the top bit set stay unsigned.
  EXPECT_EQ(sidIdentifierAuthority(b), 0x123456789ABCull);
  EXPECT_EQ(sidSubAuthorityCount(b), 3);
  EXPECT_EQ(sidSubAuthority(b, 0), 21u);
  EXPECT_EQ(sidSubAuthority(b, 1), 0xFFFFFFFFu);
  EXPECT_EQ(sidSubAuthority(b, 2), 2147483648u);
}

TEST(SidTest, AccessorsNeverReadOutsideTheBytes) {
  Bytes b = sidBytes(1, 5, {18, 19}, 4); // claims four, holds two
  EXPECT_EQ(sidSubAuthority(b, 1), 19u);
  // Sub-authorities the bytes do not hold read as 0 even where the count claims them.
  EXPECT_EQ(sidSubAuthority(b, 2), 0u);
  EXPECT_EQ(sidSubAuthority(b, 3), 0u);
  EXPECT_EQ(sidSubAuthority(b, 4), 0u); // beyond the count too
  const Bytes tiny{1, 1, 0};
  // Three bytes are too short for the fixed part, so every accessor returns 0, the length
  // included.
  EXPECT_EQ(sidIdentifierAuthority(tiny), 0u);
  EXPECT_EQ(sidSubAuthorityCount(tiny), 0u);
  EXPECT_EQ(sidLength(tiny), 0u);
}

} // namespace
} // namespace quillmark
