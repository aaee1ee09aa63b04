// The offline computer name: the host name up to its first dot, at most 15 characters, and the
// buffer contract of the computer-name query.
#include "platform/posix/ComputerName.h"
#include "platform/HostIdentity.h"

#include <gtest/gtest.h>

#include <array>

namespace quillmark::platform {
namespace {

TEST(ComputerName, MadeFromTheHostName) {
  const struct {
    const char *host;
    std::u16string name;
  } cases[] = {
      {"host01", u"host01"},
      {"HOST01.example.org", u"HOST01"},
      {"fifteen-chars15", u"fifteen-chars15"},
      {"sixteen-chars-16", u"sixteen-chars-1"},
      {"a-very-long-host-name.example", u"a-very-long-hos"},
      {".leading-dot", u""},
      {"", u""},
      {"caf\xC3\xA9", u"caf\uFFFD\uFFFD"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(computerNameFromHostName(c.host), c.name);
  }
}

TEST(ComputerName, QueryFillsTheBufferAndGivesTheLength) {
  std::array<char16_t, kMaxComputerNameLength + 1> buffer{};
  std::uint32_t size = buffer.size();
  ASSERT_EQ(getComputerName(buffer.data(), size), 0u);
  ASSERT_LE(size, kMaxComputerNameLength);
  EXPECT_EQ(buffer[size], u'\0');
  EXPECT_EQ(std::u16string(buffer.data(), size).find(u'.'), std::u16string::npos);
}

TEST(ComputerName, QueryWithTooSmallABufferAsksForMore) {
  std::array<char16_t, kMaxComputerNameLength + 1> whole{};
  std::uint32_t length = whole.size();
  ASSERT_EQ(getComputerName(whole.data(), length), 0u);
  if (length == 0)
    GTEST_SKIP() << "this host has an empty name";
  std::array<char16_t, kMaxComputerNameLength + 1> small{};
  small.fill(u'x');
  std::uint32_t size = length; // no room for the terminating zero
  EXPECT_EQ(getComputerName(small.data(), size), 111u);
  EXPECT_EQ(size, length + 1);
}

} // namespace
} // namespace quillmark::platform
