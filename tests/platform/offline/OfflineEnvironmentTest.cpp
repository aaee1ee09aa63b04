/*
 * Checks how the offline environment builds its block. The block is a run of NUL-terminated
 * "name=value" entries that ends with one empty entry. entriesOf splits it back into entries. The
 * first test passes the entries explicitly: SystemRoot and windir, matched in any case, are
 * replaced by the Windows folder, and the expected order compares names without regard to case.
 * The second test passes no entries, and the process environment appears in the block.
 */
#include "platform/offline/OfflineEnvironment.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

std::vector<std::u16string> entriesOf(const std::u16string &block) {
  std::vector<std::u16string> entries;
  std::size_t start = 0;
  // Stops at the first empty entry, which is the block's final NUL. An empty block never enters
  // the loop and fails the check below.
  while (start < block.size() && block[start] != 0) {
    const std::size_t end = block.find(u'\0', start);
    entries.push_back(block.substr(start, end - start));
    start = end + 1;
  }
  // Exactly one NUL may follow the last entry's own terminator; extra NULs or entries after the
  // empty one fail here.
  EXPECT_EQ(start + 1, block.size()) << "the block ends with one empty entry";
  return entries;
}

TEST(OfflineEnvironmentTest, AddsTheWindowsFolderAndReplacesItsNamesInAnyCase) {
  OfflineEnvironment environment(u"C:\\WINDOWS", {u"PATH=/usr/bin", u"SYSTEMROOT=/host",
                                                  u"WinDir=/host", u"home=/root", u"=C:=C:\\"});
  EXPECT_EQ(entriesOf(environment.environmentStrings()),
            (std::vector<std::u16string>{u"=C:=C:\\", u"home=/root", u"PATH=/usr/bin",
                                         u"SystemRoot=C:\\WINDOWS", u"windir=C:\\WINDOWS"}));
}

TEST(OfflineEnvironmentTest, TheProcessEnvironmentIsIncluded) {
  ::setenv("QUILLMARK_ENV_PROBE", "seen", 1);
  OfflineEnvironment environment(u"C:\\WINDOWS");
  const auto entries = entriesOf(environment.environmentStrings());
  EXPECT_NE(std::find(entries.begin(), entries.end(), u"QUILLMARK_ENV_PROBE=seen"), entries.end());
  EXPECT_NE(std::find(entries.begin(), entries.end(), u"SystemRoot=C:\\WINDOWS"), entries.end());
  ::unsetenv("QUILLMARK_ENV_PROBE");
}

} // namespace
} // namespace quillmark
