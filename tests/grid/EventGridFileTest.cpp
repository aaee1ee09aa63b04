/*
 * Tests saving an event grid as a UTF-16 text file with ',' between fields and '|' for line breaks
 * inside a field, and loading it back. Round trips keep every text except the form of line breaks;
 * an empty grid, record details, replacing a longer file, missing and malformed files and files of
 * several megabytes are checked too. A group of save failures (missing folder, no write right,
 * file size limit, full file system, /dev/full) must each raise FileError and leave an existing
 * file unchanged with no other file beside it. The POSIX failures run in forked children, so
 * limits, user changes and mounts never touch the test process; the child's exit code carries the
 * outcome back.
 */
#include "eventfile/ConversionError.h"
#include "grid/EventGrid.h"
#include "grid/EventGridColumns.h"
#include "platform/FileError.h"

#include "EventFileTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quillmark {
namespace {

using test::Bytes;
using test::u16;

// Each test gets a fresh temporary folder; entries lists it so tests can check that a save left no
// stray file.
class EventGridFileTest : public ::testing::Test {
protected:
  std::vector<std::string> entries() const { return test::entriesOf(dir); }

  test::TempFolder temp{"eventfile"};
  const std::filesystem::path dir = temp.path();
};

// ekUnicode writes UTF-16 starting with the FF FE mark, as the empty grid test shows.
void save(const TEventGrid &grid, const std::filesystem::path &path) {
  grid.SaveToTextFile(u16(path), u',', u'|', ekUnicode);
}

void load(TEventGrid &grid, const std::filesystem::path &path) {
  grid.LoadFromTextFile(u16(path), u',', u'|', 0);
}

// A grid of the given number of rows whose texts make a file of a few hundred bytes per row.
void fillRows(TEventGrid &grid, int rows) {
  // Rows are added first, then filled by index.
  grid.AddRow(rows);
  for (int r = 0; r < rows; ++r) {
    grid.setCellInteger(colStatus, r, r % 5);
    grid.SetCells(colSource, r, u"Service Control Manager");
    // The 200 dots make each row a few hundred bytes, and the letter cycling with the row keeps
    // neighbouring rows different.
    grid.SetCells(colDetails, r,
                  u"The service entered the running state, as it does every time; row " +
                      std::u16string(1, static_cast<char16_t>(u'A' + r % 26)) +
                      std::u16string(200, u'.'));
  }
}

TEST_F(EventGridFileTest, RoundTripKeepsTextsExceptLineBreakForms) {
  struct Case {
    std::u16string text;
    std::u16string back;
  };
  // Each case pairs a stored text with what loads back: quotes, separators, spaces, tabs,
  // surrogate pairs and a lone surrogate survive as they are, while CR, LF and the '|' mark all
  // come back as CRLF, so "lf then cr\n\r" reads back as two CRLFs.
  const Case cases[] = {
      {u"", u""},
      {u"a,b,,c", u"a,b,,c"},
      {u",", u","},
      {u"\"", u"\""},
      {u"\"\"", u"\"\""},
      {u"\"quoted\"", u"\"quoted\""},
      {u"\"start", u"\"start"},
      {u"end\"", u"end\""},
      {u"mid\"dle", u"mid\"dle"},
      {u"\",", u"\","},
      {u",\"", u",\""},
      {u"  leading and trailing  ", u"  leading and trailing  "},
      {u"\ttabs\t", u"\ttabs\t"},
      {u"\U0001F600\U00010348 pairs", u"\U0001F600\U00010348 pairs"},
      {std::u16string(1, char16_t(0xD800)) + u" lone surrogate",
       std::u16string(1, char16_t(0xD800)) + u" lone surrogate"},
      {u"crlf\r\nline", u"crlf\r\nline"},
      {u"cr\rline", u"cr\r\nline"},
      {u"lf\nline", u"lf\r\nline"},
      {u"\n\n", u"\r\n\r\n"},
      {u"lf then cr\n\r", u"lf then cr\r\n\r\n"},
      {u"bar|text", u"bar\r\ntext"},
      {u"all: \"q\", |, \r\n, \n", u"all: \"q\", \r\n, \r\n, \r\n"},
  };
  TEventGrid grid(eventGridColumns());
  // The statuses cycle over the rows so zero, a negative number and both int limits each
  // round-trip.
  const std::int32_t statuses[] = {0, 4, -1, INT_MAX, INT_MIN};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    grid.AddRow();
    grid.setCellInteger(colStatus, static_cast<int>(i), statuses[i % std::size(statuses)]);
    grid.SetCells(colSource, static_cast<int>(i), cases[i].text);
    grid.SetCells(colDetails, static_cast<int>(i), cases[i].text);
    grid.SetCells(colCategory, static_cast<int>(i), u"x");
  }
  save(grid, dir / "round.qmk");

  TEventGrid loaded(eventGridColumns());
  load(loaded, dir / "round.qmk");
  ASSERT_EQ(loaded.RowCount(), static_cast<int>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int r = static_cast<int>(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded.cellInteger(colStatus, r), statuses[i % std::size(statuses)]);
    EXPECT_EQ(loaded.GetCells(colSource, r), cases[i].back);
    EXPECT_EQ(loaded.GetCells(colDetails, r), cases[i].back);
    EXPECT_EQ(loaded.GetCells(colCategory, r), u"x");
    // A column never set loads as an empty text.
    EXPECT_EQ(loaded.GetCells(colUser, r), u"");
  }
}

TEST_F(EventGridFileTest, EmptyGridWritesTheMarkAndLoadsEmpty) {
  TEventGrid grid(eventGridColumns());
  save(grid, dir / "empty.qmk");
  // An empty grid still writes the two-byte mark and nothing else.
  EXPECT_EQ(test::readFile(dir / "empty.qmk"), (Bytes{0xFF, 0xFE}));
  TEventGrid loaded(eventGridColumns());
  // The three rows present before the load must be dropped, not added to.
  loaded.AddRow(3);
  load(loaded, dir / "empty.qmk");
  EXPECT_EQ(loaded.RowCount(), 0);
}

// Record details are the grid's own: the file holds the cells alone, and rows read from it have
// no details, also when the grid held rows with details before.
TEST_F(EventGridFileTest, RecordDetailsAreNeitherWrittenNorReadBack) {
  TEventGrid plain(eventGridColumns());
  fillRows(plain, 3);
  save(plain, dir / "plain.qmk");
  TEventGrid withDetails(eventGridColumns());
  fillRows(withDetails, 3);
  // The detail bytes include a zero and 0xFF.
  const std::uint8_t data[] = {0x41, 0x00, 0x2C, 0xFF};
  for (int r = 0; r < 3; ++r)
    withDetails.setRowDetails(r, 100u + static_cast<std::uint32_t>(r), 0x4000, data);
  save(withDetails, dir / "details.qmk");
  // The two files are byte for byte equal, so the details added nothing to the file.
  EXPECT_EQ(test::readFile(dir / "details.qmk"), test::readFile(dir / "plain.qmk"));

  // Loads into the grid that held details, to show those rows are not kept.
  load(withDetails, dir / "details.qmk");
  ASSERT_EQ(withDetails.RowCount(), 3);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(withDetails.rowDetails(r), std::nullopt) << r;
}

TEST_F(EventGridFileTest, SavingReplacesALongerFileCompletelyAndLeavesNoOtherFile) {
  // The old file is far longer than the new content, so any tail left behind would show.
  test::writeFile(dir / "list.qmk", Bytes(100000, 0x41));
  TEventGrid grid(eventGridColumns());
  grid.AddRow();
  save(grid, dir / "list.qmk");
  // One empty row gives status 0 and seven empty fields, ended by CRLF.
  EXPECT_EQ(test::readFile(dir / "list.qmk"), test::utf16le(u"0,,,,,,,\r\n"));
  // Only the target name is in the folder: no other file is left beside it.
  EXPECT_EQ(entries(), std::vector<std::string>{"list.qmk"});
}

TEST_F(EventGridFileTest, LoadingAMissingFileRaisesAndLeavesTheGridEmpty) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow(2);
  try {
    load(grid, dir / "missing.qmk");
    FAIL() << "no error raised";
  } catch (const FileError &error) {
    EXPECT_EQ(error.operation(), FileError::Operation::Open);
    EXPECT_EQ(error.fileName(), u16(dir / "missing.qmk"));
    EXPECT_NE(std::string(error.what()).find("missing.qmk"), std::string::npos);
  }
  // The failed load still emptied the grid that held two rows.
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_THROW(load(grid, dir), FileError); // a folder is no file
}

TEST_F(EventGridFileTest, LoadStopsAtABadNumberKeepingTheRowsBefore) {
  // The third line has "three" where the status number belongs.
  test::writeFile(dir / "bad.qmk", test::utf16le(u"1,a\r\n2,b\r\nthree,c\r\n4,d\r\n"));
  TEventGrid grid(eventGridColumns());
  EXPECT_THROW(load(grid, dir / "bad.qmk"), ConversionError);
  // The row with the bad number stays, with its later fields empty, and the fourth line is never
  // read.
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.GetCells(colDate, 1), u"b");
  EXPECT_EQ(grid.GetCells(colDate, 2), u"");
}

TEST_F(EventGridFileTest, LoadReadsFilesLargerThanOneReadPiece) {
  TEventGrid grid(eventGridColumns());
  fillRows(grid, 20000); // about 10 MB
  save(grid, dir / "big.qmk");
  // Checks the file really passes 4 MiB (4 << 20 bytes) before the load relies on its size.
  ASSERT_GT(std::filesystem::file_size(dir / "big.qmk"), 4u << 20);
  TEventGrid loaded(eventGridColumns());
  load(loaded, dir / "big.qmk");
  ASSERT_EQ(loaded.RowCount(), 20000);
  // The first, second, a middle and the last row are compared.
  for (const int r : {0, 1, 9999, 19999}) {
    EXPECT_EQ(loaded.GetCells(colDetails, r), grid.GetCells(colDetails, r));
    EXPECT_EQ(loaded.cellInteger(colStatus, r), r % 5);
  }
}

// Failures of saving. Each leaves an existing file of the name as it was and no other file.

TEST_F(EventGridFileTest, SavingIntoAMissingFolderRaisesBeforeWriting) {
  TEventGrid grid(eventGridColumns());
  fillRows(grid, 3);
  try {
    save(grid, dir / "no-such-folder" / "list.qmk");
    FAIL() << "no error raised";
  } catch (const FileError &error) {
    EXPECT_EQ(error.operation(), FileError::Operation::Create);
#ifdef _WIN32
    EXPECT_EQ(error.systemCode(), 3); // ERROR_PATH_NOT_FOUND
#else
    EXPECT_EQ(error.systemCode(), ENOENT);
#endif
  }
  // A failed create leaves nothing in the test folder.
  EXPECT_TRUE(entries().empty());
}

#ifndef _WIN32
// The failures below are made with POSIX means (child processes, permission bits, file size
// limits, mounts, /dev/full).

// Runs body in a child process and returns its exit status; 77 means the child could not set up
// what the test needs.
template <typename Body> int inChild(Body body) {
  // Flushes stdio before forking, so output buffered in the parent is not written again by the
  // child.
  std::fflush(nullptr);
  const pid_t child = fork();
  // _exit skips atexit handlers and stdio flushing, so the child never runs the parent's shutdown
  // of the test framework.
  if (child == 0)
    _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal reports 128 plus the signal number, which cannot be mistaken for
  // the codes the bodies return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Exit codes of a failing save in a child.
constexpr int kRaisedFileError = 0;
// The save returned without raising anything.
constexpr int kNoError = 10;
constexpr int kOtherError = 11;
constexpr int kSetupFailed = 77;

// Turns the outcome of one save into an exit code, since an exception cannot cross from the child
// to the parent.
int saveExpectingFileError(const TEventGrid &grid, const std::filesystem::path &path) {
  try {
    save(grid, path);
    return kNoError;
  } catch (const FileError &) {
    return kRaisedFileError;
  } catch (...) {
    return kOtherError;
  }
}

TEST_F(EventGridFileTest, SavingIntoAFolderWithoutWriteRightsKeepsTheOldFile) {
  const auto folder = dir / "locked";
  std::filesystem::create_directory(folder);
  const Bytes old = test::utf16le(u"4,old,,,,,,\r\n");
  test::writeFile(folder / "list.qmk", old);
  chmod(dir.c_str(), 0755);
  // Read and search only, so nothing can be created or renamed in the folder.
  chmod(folder.c_str(), 0555);
  // The file itself stays writable, so the expected failure comes from the folder's missing write
  // right.
  chmod((folder / "list.qmk").c_str(), 0666);
  TEventGrid grid(eventGridColumns());
  fillRows(grid, 10);

  // Permission bits do not hold back root, so as root the save runs as the unprivileged user.
  const int status = inChild([&] {
    // The group is dropped before the user, because after setuid the process could no longer
    // change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      return kSetupFailed;
    return saveExpectingFileError(grid, folder / "list.qmk");
  });
  if (status == kSetupFailed)
    GTEST_SKIP() << "cannot drop root rights for the unwritable folder";
  EXPECT_EQ(status, kRaisedFileError);
  EXPECT_EQ(test::readFile(folder / "list.qmk"), old);
  // Restores the folder's rights so it can be listed here and removed with the temporary folder.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(test::entriesOf(folder), std::vector<std::string>{"list.qmk"});
}

TEST_F(EventGridFileTest, WriteFailingPartWayKeepsTheOldFile) {
  const Bytes old = test::utf16le(u"4,old,,,,,,\r\n");
  test::writeFile(dir / "list.qmk", old);
  TEventGrid grid(eventGridColumns());
  fillRows(grid, 2000); // about 1 MB, past the file size limit set below
  const int status = inChild([&] {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    // A 64 KiB limit, which the save of about 1 MB passes partway through.
    const rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return kSetupFailed;
    return saveExpectingFileError(grid, dir / "list.qmk");
  });
  // Lowering one's own limit needs no special rights, so a failed setup fails the test instead of
  // skipping it.
  ASSERT_NE(status, kSetupFailed);
  EXPECT_EQ(status, kRaisedFileError);
  EXPECT_EQ(test::readFile(dir / "list.qmk"), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"list.qmk"});
}

TEST_F(EventGridFileTest, FullDiskKeepsTheOldFile) {
  const auto mountPoint = dir / "small";
  std::filesystem::create_directory(mountPoint);
  TEventGrid grid(eventGridColumns());
  fillRows(grid, 2000);
  const Bytes old = test::utf16le(u"4,old,,,,,,\r\n");

  // A small file system of its own, in a mount namespace of the child's (a user namespace too
  // when not root), so that nothing outside sees it.
  const int status = inChild([&]() -> int {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
      // A new user namespace gives an unprivileged process root inside it, which mounting needs.
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return kSetupFailed;
      auto put = [](const char *file, const std::string &text) {
        const int fd = open(file, O_WRONLY);
        const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0)
          close(fd);
        return ok;
      };
      // setgroups must be denied before an unprivileged process may write gid_map; both maps make
      // the caller's own ids root inside the namespace.
      if (!put("/proc/self/setgroups", "deny") ||
          !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return kSetupFailed;
    } else if (unshare(CLONE_NEWNS) != 0) {
      return kSetupFailed;
    }
    // Making every mount private first keeps the tmpfs from propagating back to the parent's
    // namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=128k") != 0)
      return kSetupFailed;
    test::writeFile(mountPoint / "list.qmk", old);
    int result = saveExpectingFileError(grid, mountPoint / "list.qmk");
    // The file checks run in the child because only the child sees the tmpfs; codes 12 and 13
    // report them.
    if (result == kRaisedFileError && test::readFile(mountPoint / "list.qmk") != old)
      result = 12;
    if (result == kRaisedFileError &&
        test::entriesOf(mountPoint) != std::vector<std::string>{"list.qmk"})
      result = 13;
    return result;
  });
  if (status == kSetupFailed)
    GTEST_SKIP() << "no small file system can be mounted here";
  EXPECT_NE(status, 12) << "the old file changed";
  EXPECT_NE(status, 13) << "a stray file was left";
  EXPECT_EQ(status, kRaisedFileError);
}

// A source without line ends never grows a field without bound: /dev/zero ends with a file error
// once a line passes 64 MiB, and a file whose first line is that long does the same.
TEST_F(EventGridFileTest, LineLongerThanTheBoundRaisesAFileError) {
  const auto file = dir / "long.qmk";
  {
    std::ofstream out(file, std::ios::binary);
    // The mark, then one row "4,ok" with CRLF in UTF-16LE, so one row loads before the long line.
    const std::string row = std::string("\xFF\xFE", 2) + std::string("4\0,\0o\0k\0\r\0\n\0", 12);
    out << row;
    const std::string piece(1 << 20, 'a'); // "aa" is one unit, U+6161
    // 65 pieces of 1 MiB give 65 MiB of bytes without a line end.
    for (int i = 0; i < 65; ++i)
      out << piece;
  }
  // /dev/zero never ends and holds no line end, so only the bound can stop the read.
  for (const std::filesystem::path &path : {file, std::filesystem::path("/dev/zero")}) {
    TEventGrid grid(eventGridColumns());
    try {
      load(grid, path);
      FAIL() << path << ": no error raised";
    } catch (const FileError &error) {
      EXPECT_EQ(error.operation(), FileError::Operation::Read) << path;
      EXPECT_NE(std::string(error.what()).find("64 MiB"), std::string::npos) << error.what();
    }
    // The rows before the long line stay; the long line leaves none.
    EXPECT_EQ(grid.RowCount(), path == file ? 1 : 0) << path;
  }
}

TEST_F(EventGridFileTest, SavingToADeviceThatIsFullRaisesAndKeepsTheDevice) {
  // Skipped where /dev/full is missing or cannot be written.
  if (access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "/dev/full is not writable here";
  TEventGrid grid(eventGridColumns());
  fillRows(grid, 10);
  try {
    grid.SaveToTextFile(u"/dev/full", u',', u'|', ekUnicode);
    FAIL() << "no error raised";
  } catch (const FileError &error) {
    EXPECT_EQ(error.operation(), FileError::Operation::Write);
    EXPECT_EQ(error.systemCode(), ENOSPC);
  }
  // The device must still be a character device afterwards, so the save did not replace it with a
  // regular file.
  struct stat info {};
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}
#endif

} // namespace
} // namespace quillmark
