// The process environment block as the module path expansion walks it.
#include "platform/win32/Win32Environment.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace quillmark {
namespace {

TEST(Win32Environment, BlockHoldsEveryEntryAndEndsWithAnEmptyOne) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"QM_ENV_PROBE", L"C:\\Probe (x86)\\value"));
  Win32Environment environment;
  const std::u16string block = environment.environmentStrings();
  ASSERT_GE(block.size(), 2u);
  EXPECT_EQ(block.substr(block.size() - 2), std::u16string(2, u'\0'));
  EXPECT_NE(block.find(std::u16string(u"QM_ENV_PROBE=C:\\Probe (x86)\\value") + u'\0'),
            std::u16string::npos);

  // Every entry up to the final empty one holds a name and an equals sign (names of the
  // per-drive folders begin with one).
  std::size_t at = 0;
  int entries = 0;
  while (at < block.size() && block[at] != u'\0') {
    const std::size_t end = block.find(u'\0', at);
    ASSERT_NE(end, std::u16string::npos);
    EXPECT_NE(block.find(u'=', at + 1), std::u16string::npos);
    at = end + 1;
    ++entries;
  }
  EXPECT_EQ(at, block.size() - 1);
  EXPECT_GT(entries, 1);
}

TEST(Win32Environment, RemovedVariableIsGone) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"QM_ENV_GONE", L"1"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"QM_ENV_GONE", nullptr));
  Win32Environment environment;
  EXPECT_EQ(environment.environmentStrings().find(u"QM_ENV_GONE="), std::u16string::npos);
}

} // namespace
} // namespace quillmark
