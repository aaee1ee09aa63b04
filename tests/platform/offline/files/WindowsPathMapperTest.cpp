/*
 * Checks that a mapper rooted at a folder turns Windows paths under the Windows folder into paths
 * below that root, whatever their case, slash style, doubled separators or dot segments. It also
 * checks that the mapper refuses every path that would land outside the root or names nothing that
 * exists.
 */
#include "platform/offline/files/WindowsPathMapper.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::TempFolder;

class WindowsPathMapperTest : public ::testing::Test {
protected:
  WindowsPathMapperTest() {
    file = root.write("System32/Drivers/Event.DLL", "x");
    std::filesystem::create_directories(outside.path() / "secret");
    // The outside folder holds a real file, so each escape attempt below has something to reach if
    // the mapper lets it through.
    outside.write("secret/passwd", "x");
  }
  TempFolder root;
  TempFolder outside;
  std::filesystem::path file;
  // Declared after root, so root is already built when the mapper takes its path.
  WindowsPathMapper mapper{root.path()};
};

TEST_F(WindowsPathMapperTest, PathsInsideTheWindowsFolderMapWithoutRegardToCase) {
  // A ".." above the drive, or a path with no drive, still resolves under the Windows folder.
  for (const auto *path :
       {u"C:\\WINDOWS\\System32\\Drivers\\Event.DLL", u"c:\\windows\\system32\\drivers\\event.dll",
        u"C:/Windows/SYSTEM32/drivers/EVENT.dll", u"C:\\WINDOWS\\\\System32\\.\\Drivers\\Event.DLL",
        u"C:\\WINDOWS\\Temp\\..\\System32\\Drivers\\Event.DLL",
        u"C:\\..\\WINDOWS\\System32\\Drivers\\Event.DLL",
        u"\\WINDOWS\\System32\\Drivers\\Event.DLL"}) {
    const auto mapped = mapper.map(path);
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(std::filesystem::equivalent(*mapped, file));
  }
  // The Windows folder itself and a path with a trailing separator both map, because folders count
  // as well as files.
  EXPECT_TRUE(mapper.map(u"C:\\WINDOWS"));
  EXPECT_TRUE(mapper.map(u"C:\\WINDOWS\\system32\\"));
}

TEST_F(WindowsPathMapperTest, NothingOutsideTheRootIsReached) {
  // A link inside the root that points outside must not be followed.
  std::filesystem::create_directory_symlink(outside.path() / "secret", root.path() / "Leak");
  // The relative path builds a ".." route from the root to the outside folder.
  const auto relative = std::filesystem::relative(outside.path(), root.path()).generic_u16string();
  for (const std::u16string &path :
       {u"C:\\WINDOWS\\..\\..\\" + relative + u"\\secret\\passwd",
        std::u16string(u"C:\\WINDOWS\\Leak\\passwd"),
        std::u16string(u"C:\\Other\\System32\\Drivers\\Event.DLL"),
        std::u16string(u"D:\\WINDOWS\\System32\\Drivers\\Event.DLL"),
        std::u16string(u"System32\\Drivers\\Event.DLL"),
        std::u16string(u" C:\\WINDOWS\\System32\\Drivers\\Event.DLL"),
        std::u16string(u"\\\\server\\WINDOWS\\System32\\Drivers\\Event.DLL"),
        std::u16string(u"C:\\WINDOWS\\System32\\Drivers\\Event.DLL:stream"),
        std::u16string(u"C:\\WINDOWS\\System32\\Drivers\\Missing.dll"), std::u16string(u"")}) {
    EXPECT_FALSE(mapper.map(path)) << std::string(path.begin(), path.end());
  }
}

TEST_F(WindowsPathMapperTest, AnotherWindowsFolderNameIsHonoured) {
  // The second argument sets both the drive and the folder name, so paths under the default
  // C:\WINDOWS are then refused.
  WindowsPathMapper winnt(root.path(), u"D:\\WINNT");
  EXPECT_TRUE(winnt.map(u"d:\\winnt\\system32\\drivers\\event.dll"));
  EXPECT_FALSE(winnt.map(u"C:\\WINDOWS\\System32\\Drivers\\Event.DLL"));
}

} // namespace
} // namespace quillmark
