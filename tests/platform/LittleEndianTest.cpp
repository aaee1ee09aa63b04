// Bounds of the shared little-endian reader: no read may reach past the buffer, however large the
// offset or size, and values come out in little-endian order.
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace quillmark::le {
namespace {

// Cases follow offset ≤ total and size ≤ total − offset: {16, max − 2, 4} sums to 1 after wrapping
// yet is refused, and a zero size at offset total still fits.
TEST(LittleEndianTest, FitsRejectsEveryRangeThatLeavesTheBufferEvenWhenTheSumWraps) {
  constexpr auto max64 = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t total, offset, size;
    bool fits;
  };
  const Case cases[] = {
      {8, 0, 8, true},
      {8, 4, 4, true},
      {8, 5, 4, false},
      {8, 8, 0, true},
      {8, 9, 0, false},
      {0xFFFFFFFFu, 0xFFFFFFFDu, 4, false},
      {0xFFFFFFFFu, 0xFFFFFFFBu, 4, true},
      {16, max64 - 2, 4, false},
      {16, 4, max64, false},
      {max64, max64 - 4, 4, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(fits(c.total, c.offset, c.size), c.fits)
        << c.total << " " << c.offset << " " << c.size;
}

TEST(LittleEndianTest, ChecksReadsInsideAndRefusesReadsAcrossTheEnd) {
  const std::array<std::uint8_t, 10> bytes{0x01, 0x02, 0x03, 0x04, 0x05,
                                           0x06, 0x07, 0x08, 0x09, 0x0A};
  const std::span<const std::uint8_t> all(bytes);
  EXPECT_EQ(u16(all, 0), 0x0201u);
  // Bytes 02 03 04 05 from offset 1 give 0x05040302, the lowest address in the lowest byte.
  EXPECT_EQ(u32(all, 1), 0x05040302u);
  EXPECT_EQ(u64(all, 2), 0x0A09080706050403ull);
  // Each refused read needs a byte past the tenth: u16 at 9 wants bytes 9 and 10, u64 at 3 bytes 3
  // to 10.
  EXPECT_EQ(u16(all, 9), std::nullopt);
  EXPECT_EQ(u32(all, 7), std::nullopt);
  EXPECT_EQ(u64(all, 3), std::nullopt);
  // An offset near the 64-bit maximum is refused rather than wrapping to the buffer start.
  EXPECT_EQ(u32(all, std::numeric_limits<std::uint64_t>::max() - 1), std::nullopt);
}

TEST(LittleEndianTest, HighBitsDoNotSignExtend) {
  const std::array<std::uint8_t, 8> bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(u16(bytes.data()), 0xFFFFu);
  EXPECT_EQ(u32(bytes.data()), 0xFFFFFFFFu);
  EXPECT_EQ(u64(bytes.data()), std::numeric_limits<std::uint64_t>::max());
}

} // namespace
} // namespace quillmark::le
