/*
 * Checks on POSIX how ReplacingFileWriter behaves. It writes into a temporary file beside the
 * target and puts it in place only at commit, keeping the target's mode. It follows symbolic
 * links, including dangling, relative and chained ones. It raises FileError for link loops,
 * write-protected files and folders. The last test checks that SequentialFileReader reads to the
 * end and reports a missing file. Each test gets its own mkdtemp folder, which TearDown deletes,
 * and entries() lists that folder sorted so that any leftover temporary file shows up in
 * comparisons.
 */
#include "platform/ReplacingFileWriter.h"
#include "platform/FileError.h"
#include "platform/SequentialFileReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

class ReplacingFileWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qm-platform-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why the string's own buffer is passed; a null
    // result fails the test before any body runs.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Turns each byte into one char16_t, which is faithful for ASCII paths only.
  static std::u16string u16(const fs::path &path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
  }
  static std::string contents(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void put(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (auto &entry : fs::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    // Sorting makes the comparisons independent of the order in which the directory returns
    // entries.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
};

TEST_F(ReplacingFileWriterTest, TargetChangesOnlyAtCommitAndKeepsItsPermissions) {
  const fs::path target = dir / "list.qmk";
  put(target, "old contents");
  // 0640 differs from the mode that put gives a new file, so a replacement created with default
  // permissions would fail the check at the end of this test.
  chmod(target.c_str(), 0640);
  {
    ReplacingFileWriter writer(u16(target));
    writer.write("new", 3);
    // The bytes go to a temporary file beside the target.
    ASSERT_EQ(entries().size(), 2u);
    EXPECT_EQ(contents(target), "old contents");
    writer.commit();
  }
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(entries(), std::vector<std::string>{"list.qmk"});
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(ReplacingFileWriterTest, WriterLeftWithoutCommitRemovesItsTemporaryFile) {
  const fs::path target = dir / "list.qmk";
  put(target, "old");
  {
    ReplacingFileWriter writer(u16(target));
    writer.write("partial", 7);
  }
  EXPECT_EQ(contents(target), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"list.qmk"});
  { ReplacingFileWriter writer(u16(dir / "fresh.qmk")); }
  EXPECT_EQ(entries(), std::vector<std::string>{"list.qmk"});
}

TEST_F(ReplacingFileWriterTest, SavingThroughALinkReplacesTheFileItPointsTo) {
  fs::create_directory(dir / "real");
  put(dir / "real" / "list.qmk", "old");
  fs::create_symlink(dir / "real" / "list.qmk", dir / "link.qmk");
  ReplacingFileWriter writer(u16(dir / "link.qmk"));
  writer.write("new", 3);
  writer.commit();
  // The link must survive as a link, with the new bytes landing in the file it names.
  EXPECT_TRUE(fs::is_symlink(dir / "link.qmk"));
  EXPECT_EQ(contents(dir / "real" / "list.qmk"), "new");
}

// Links are followed to their target also when it does not exist yet; relative links from their
// own folder, through chains of links.
TEST_F(ReplacingFileWriterTest, SavingThroughADanglingLinkCreatesItsTarget) {
  fs::create_directory(dir / "real");
  struct Case {
    const char *what;
    fs::path link;
    fs::path target; // as written into the link
    fs::path created;
  } cases[] = {
      {"absolute", dir / "a.qmk", dir / "real" / "a-new.qmk", dir / "real" / "a-new.qmk"},
      {"relative", dir / "b.qmk", "real/b-new.qmk", dir / "real" / "b-new.qmk"},
      {"chain", dir / "c.qmk", "b.qmk", dir / "real" / "b-new.qmk"},
  };
  // The cases run in order: "chain" points at b.qmk, which the "relative" pass created, so it must
  // write "chain" into real/b-new.qmk.
  for (const Case &c : cases) {
    fs::create_symlink(c.target, c.link);
    ReplacingFileWriter writer(u16(c.link));
    writer.write(c.what, std::strlen(c.what));
    writer.commit();
    EXPECT_TRUE(fs::is_symlink(c.link)) << c.what;
    EXPECT_EQ(contents(c.created), c.what) << c.what;
  }
  // A link named loop that points to "loop" resolves to itself; the constructor has to stop with
  // ELOOP rather than follow it forever.
  fs::create_symlink("loop", dir / "loop");
  try {
    ReplacingFileWriter writer(u16(dir / "loop"));
    FAIL() << "a link loop was taken";
  } catch (const FileError &error) {
    EXPECT_EQ(error.systemCode(), ELOOP);
  }
}

// A file without write rights is refused before anything is written, whoever saves.
TEST_F(ReplacingFileWriterTest, WriteProtectedTargetIsRefusedAndKept) {
  put(dir / "list.qmk", "old");
  fs::permissions(dir / "list.qmk",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink(dir / "list.qmk", dir / "link.qmk");
  // Both the file itself and a link to it must fail at Create with EACCES, leave the contents
  // alone and leave no temporary file.
  for (const char *name : {"list.qmk", "link.qmk"}) {
    try {
      ReplacingFileWriter writer(u16(dir / name));
      FAIL() << name << ": a write-protected file was taken";
    } catch (const FileError &error) {
      EXPECT_EQ(error.operation(), FileError::Operation::Create) << name;
      EXPECT_EQ(error.systemCode(), EACCES) << name;
    }
    EXPECT_EQ(contents(dir / "list.qmk"), "old");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.qmk", "list.qmk"}));
  }
}

TEST_F(ReplacingFileWriterTest, TargetNameAtTheLengthLimitCanBeReplaced) {
  // 250 characters plus ".qmk" make 254 bytes, one under the usual 255-byte limit for a name. A
  // temporary name that lengthened the target's name would therefore fail.
  const fs::path target = dir / (std::string(250, 'n') + ".qmk");
  put(target, "old");
  ReplacingFileWriter writer(u16(target));
  writer.write("new", 3);
  writer.commit();
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(ReplacingFileWriterTest, FolderAsTargetCannotBeCreated) {
  fs::create_directory(dir / "sub.qmk");
  try {
    ReplacingFileWriter writer(u16(dir / "sub.qmk"));
    FAIL() << "no error raised";
  } catch (const FileError &error) {
    EXPECT_EQ(error.operation(), FileError::Operation::Create);
    // The whole message is compared, including the system's text for EISDIR.
    EXPECT_EQ(std::string(error.what()),
              "Cannot create file \"" + (dir / "sub.qmk").string() + "\": Is a directory");
  }
}

TEST_F(ReplacingFileWriterTest, ReaderReadsToTheEndAndNamesMissingFiles) {
  put(dir / "data", std::string(100000, 'x') + "end");
  SequentialFileReader reader(u16(dir / "data"));
  std::string all;
  char buffer[4096];
  // read returns 0 only at the end. 100003 bytes take 24 full 4096-byte reads plus one read of
  // 1699 bytes.
  while (const std::size_t got = reader.read(buffer, sizeof buffer))
    all.append(buffer, got);
  EXPECT_EQ(all.size(), 100003u);
  EXPECT_EQ(all.substr(all.size() - 3), "end");
  try {
    SequentialFileReader missing(u16(dir / "none"));
    FAIL() << "no error raised";
  } catch (const FileError &error) {
    EXPECT_EQ(error.operation(), FileError::Operation::Open);
    EXPECT_EQ(error.systemCode(), ENOENT);
  }
}

} // namespace
} // namespace quillmark
