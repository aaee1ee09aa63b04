#include "grid/BytePool.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BytePoolTest, GivesBackEveryByteStringAsPutIn) {
  // Odd and even lengths, zero bytes at either end (which the packing must not confuse with
  // the end of the data), and every bit of a byte.
  const Bytes cases[] = {
      {},
      {0x00},
      {0xFF},
      {0x41, 0x00},
      {0x00, 0x41},
      {0x41, 0x00, 0x2C, 0xFF},
      {0x00, 0x00, 0x00},
      {0x80, 0x01, 0xFE, 0x7F, 0x00},
  };
  BytePool pool;
  std::vector<std::uint32_t> ids;
  for (const Bytes &bytes : cases)
    ids.push_back(pool.intern(bytes));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(pool.bytes(ids[i]), cases[i]) << i;
  EXPECT_EQ(ids[0], 0u);
}

TEST(BytePoolTest, EqualDataSharesAnIdAndDataDifferingInLengthDoesNot) {
  BytePool pool;
  const std::uint32_t a = pool.intern(Bytes{1, 2, 3});
  EXPECT_EQ(pool.intern(Bytes{1, 2, 3}), a);
  // {1, 2} packs into the same unit as {1, 2, 0} would but for the length mark.
  const std::uint32_t b = pool.intern(Bytes{1, 2});
  const std::uint32_t c = pool.intern(Bytes{1, 2, 0});
  EXPECT_NE(b, c);
  EXPECT_EQ(pool.bytes(b), (Bytes{1, 2}));
  EXPECT_EQ(pool.bytes(c), (Bytes{1, 2, 0}));
  pool.clear();
  EXPECT_EQ(pool.bytes(pool.intern(Bytes{9})), (Bytes{9}));
}

} // namespace
} // namespace quillmark
