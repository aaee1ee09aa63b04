/*
 * Checks that an offline file system over a temporary root answers Windows paths: fileExists holds
 * only for files, shellDescribes for files and folders, and neither holds for a missing file, a
 * semicolon-joined pair or an empty path.
 */
#include "platform/offline/files/OfflineFileSystem.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(OfflineFileSystemTest, ThePlainTestSeesFilesAndTheShellAlsoFolders) {
  test::TempFolder root;
  root.write("System32/a.dll", "x");
  OfflineFileSystem files{WindowsPathMapper(root.path())};
  const struct {
    std::u16string_view path;
    bool file;
    bool shell;
  } cases[] = {
      {u"C:\\WINDOWS\\system32\\A.DLL", true, true},
      {u"C:\\WINDOWS\\System32", false, true},
      {u"C:\\WINDOWS\\System32\\b.dll", false, false},
      {u"C:\\WINDOWS\\System32\\a.dll;C:\\WINDOWS\\System32\\a.dll", false, false},
      {u"", false, false},
  };
  for (const auto &c : cases) {
    const std::u16string path(c.path);
    EXPECT_EQ(files.fileExists(path), c.file);
    EXPECT_EQ(files.shellDescribes(path), c.shell);
  }
  // This file system reports redirection as unavailable.
  EXPECT_FALSE(files.fsRedirectionAvailable());
}

} // namespace
} // namespace quillmark
