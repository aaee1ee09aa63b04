/*
 * Checks how environment variables are read and put into module path lists, using a FakePlatform
 * whose environment, files, folders and redirection flag each test sets. ReadEnvironmentList turns
 * the fake's raw entries into a list. ExpandPathVariables replaces %name% and \name references
 * with that list's values. ShellFileExists asks the shell whether a path exists, with redirection
 * switched off around the call.
 */
#include "eventlog/PathVariables.h"

#include "FakePlatform.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FakePlatform;

TEST(PathVariablesTest, TheEnvironmentListSkipsDriveEntriesAndTrims) {
  FakePlatform fake;
  // The entry starting with '=' is dropped, blanks at both ends are trimmed, and the rest keep
  // their order.
  fake.environment.entries = {u"=C:=C:\\", u"  PATH=x  ", u"SystemRoot=C:\\WINDOWS"};
  EXPECT_EQ(ReadEnvironmentList(fake.platform),
            (EnvironmentList{u"PATH=x", u"SystemRoot=C:\\WINDOWS"}));
}

TEST(PathVariablesTest, EveryReferenceIsReplacedOnce) {
  // 1500 characters of tail check that the text after a substitution comes through whole, not cut
  // to some length.
  const std::u16string tail(1500, u'x');
  const struct {
    const char *what;
    std::u16string list;
    std::u16string expanded;
  } cases[] = {
      {"percent form", u"%SystemRoot%\\System32\\a.dll", u"C:\\WINDOWS\\System32\\a.dll"},
      {"any letter case", u"%systemroot%\\a.dll", u"C:\\WINDOWS\\a.dll"},
      {"two modules under one variable", u"%SystemRoot%\\a.dll;%SystemRoot%\\b.dll",
       u"C:\\WINDOWS\\a.dll;C:\\WINDOWS\\b.dll"},
      {"two variables", u"%windir%\\a.dll;%SystemRoot%\\b.dll",
       u"C:\\WINDOWS\\a.dll;C:\\WINDOWS\\b.dll"},
      {"backslash form at the start", u"\\SystemRoot\\System32\\a.dll",
       u"C:\\WINDOWS\\System32\\a.dll"},
      {"backslash form anywhere and without separator", u"x;\\SystemRootish", u"x;C:\\WINDOWSish"},
      {"percent form found, backslash form not tried", u"%SystemRoot%\\a;\\SystemRoot\\b",
       u"C:\\WINDOWS\\a;\\SystemRoot\\b"},
      {"unknown variables stay", u"%Nowhere%\\a.dll", u"%Nowhere%\\a.dll"},
      {"text after a reference is kept whole", u"%SystemRoot%\\" + tail, u"C:\\WINDOWS\\" + tail},
  };
  for (const auto &c : cases) {
    // Each case gets a fresh fake with its default environment, where both SystemRoot and windir
    // give C:\WINDOWS.
    FakePlatform fake;
    EXPECT_EQ(ExpandPathVariables(fake.platform, c.list), c.expanded) << c.what;
  }
}

TEST(PathVariablesTest, ValuesPutInAreNotSearchedAgain) {
  FakePlatform fake;
  // Tracing "%A%;%b%": %A% gives "%B%\Sys", and %b% finds B whatever its case and gives "b". The
  // result is "%B%\Sys;b".
  fake.environment.entries = {u"A=%B%\\Sys", u"B=b", u"SYS=s"};
  // %B% came in with A's value; \Sys was put in too, so neither is a reference.
  EXPECT_EQ(ExpandPathVariables(fake.platform, u"%A%;%b%"), u"%B%\\Sys;b");
}

TEST(PathVariablesTest, X86IsTakenOutOnlyWhenTheExpandedListNamesNoFile) {
  FakePlatform fake;
  fake.environment.entries = {u"ProgramFiles=C:\\Program Files (x86)", u"Tools=D:\\Tools (x86)"};
  // No file exists at the expanded path, so " (x86)" is removed from it.
  EXPECT_EQ(ExpandPathVariables(fake.platform, u"%ProgramFiles%\\q\\a.dll"),
            u"C:\\Program Files\\q\\a.dll");
  // Once the (x86) file exists, the expanded path stays as it is.
  fake.files.files.insert(u"C:\\Program Files (x86)\\q\\a.dll");
  EXPECT_EQ(ExpandPathVariables(fake.platform, u"%ProgramFiles%\\q\\a.dll"),
            u"C:\\Program Files (x86)\\q\\a.dll");
  // The backslash form asks the shell, which also knows folders.
  fake.files.folders.insert(u"D:\\Tools (x86)");
  // The folder exists, so the (x86) path is kept.
  EXPECT_EQ(ExpandPathVariables(fake.platform, u"\\Tools"), u"D:\\Tools (x86)");
  // Nothing exists at D:\Tools (x86)\a.dll, so " (x86)" is removed.
  EXPECT_EQ(ExpandPathVariables(fake.platform, u"\\Tools\\a.dll"), u"D:\\Tools\\a.dll");
}

TEST(PathVariablesTest, ShellFileExistsSwitchesRedirectionOffAroundTheShell) {
  FakePlatform fake;
  fake.files.folders.insert(u"C:\\WINDOWS");
  // An empty path gives false without asking the shell at all.
  EXPECT_FALSE(ShellFileExists(fake.platform, u""));
  EXPECT_TRUE(fake.files.described.empty());
  EXPECT_TRUE(ShellFileExists(fake.platform, u"C:\\WINDOWS"));
  // With redirection off, nothing is switched.
  EXPECT_EQ(fake.files.switchedOff, 0);
  fake.files.redirection = true;
  EXPECT_FALSE(ShellFileExists(fake.platform, u"C:\\missing"));
  // With redirection on, it is switched off once and back once, even when the path is missing.
  EXPECT_EQ(fake.files.switchedOff, 1);
  EXPECT_EQ(fake.files.switchedBack, 1);
}

} // namespace
} // namespace quillmark
