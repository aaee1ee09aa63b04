// The CRC-32 of EVTX headers: known check values, and the same sum whatever the split.
#include "platform/offline/evtx/Crc32.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quillmark {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  // The text's own bytes are viewed as unsigned bytes without copying; the view lives only as long
  // as the text.
  return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

TEST(Crc32Test, KnownVectors) {
  struct Case {
    std::string_view text;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {"message digest", 0x20159D7Fu},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0x2DC86EF1u},
  };
  for (const Case &c : cases)
    EXPECT_EQ(crc32(bytesOf(c.text)), c.crc) << c.text;
}

TEST(Crc32Test, ContinuingGivesTheSumOfTheWholeAtEverySplitAndAlignment) {
  std::vector<std::uint8_t> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  // Bit by bit, as the polynomial defines it.
  std::uint32_t expected = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    expected ^= b;
    for (int k = 0; k < 8; ++k)
      expected = (expected & 1) != 0 ? 0xEDB88320u ^ (expected >> 1) : expected >> 1;
  }
  expected = ~expected;
  const std::span<const std::uint8_t> all(bytes);
  // The second argument carries the sum of the bytes before the split; split 0 continues from the
  // sum of nothing.
  for (std::size_t split = 0; split <= 17; ++split)
    EXPECT_EQ(crc32(all.subspan(split), crc32(all.first(split))), expected) << split;
  for (std::size_t shift = 0; shift < 8; ++shift) {
    // The data is copied to start at every offset from 0 to 7, so the sum must not depend on where
    // the bytes lie in memory.
    std::vector<std::uint8_t> moved(shift + bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
      moved[shift + i] = bytes[i];
    EXPECT_EQ(crc32(std::span<const std::uint8_t>(moved).subspan(shift)), expected) << shift;
  }
}

} // namespace
} // namespace quillmark
