// File existence through the file system and the shell, with the redirection switches.
#include "platform/win32/Win32FileSystem.h"

#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace quillmark {
namespace {

std::u16string ownProgram() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return win32::fromWide(path, length);
}

std::u16string folderOf(const std::u16string &path) {
  return path.substr(0, path.find_last_of(u"\\/"));
}

TEST(Win32FileSystem, PlainTestFindsFilesOnly) {
  Win32FileSystem files;
  const std::u16string program = ownProgram();
  struct Case {
    std::u16string path;
    bool exists;
  } cases[] = {
      {program, true},
      {folderOf(program), false},
      {program + u".missing", false},
      {u"C:\\qm-no-such-folder\\file.dll", false},
      {u"", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(files.fileExists(c.path), c.exists) << std::string(c.path.begin(), c.path.end());
}

TEST(Win32FileSystem, ShellDescribesExistingPathsOnly) {
  Win32FileSystem files;
  const std::u16string program = ownProgram();
  EXPECT_TRUE(files.shellDescribes(program));
  EXPECT_FALSE(files.shellDescribes(program + u".missing"));
  EXPECT_FALSE(files.shellDescribes(u"C:\\qm-no-such-folder\\file.dll"));
}

TEST(Win32FileSystem, RedirectionSwitchesPairUp) {
  Win32FileSystem files;
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (!files.fsRedirectionAvailable())
    GTEST_SKIP() << "this system has no file-system redirection";
  void *old = nullptr;
  const bool disabled = files.disableFsRedirection(old);
  // Only a 32-bit program on 64-bit Windows has a redirection to switch off.
  EXPECT_EQ(disabled, wow64 != FALSE);
  if (disabled) {
    // With the redirection off, System32 is the 64-bit system's folder.
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_TRUE(files.shellDescribes(win32::fromWide(system, length) + u"\\kernel32.dll"));
    EXPECT_TRUE(files.revertFsRedirection(old));
  }
}

} // namespace
} // namespace quillmark
