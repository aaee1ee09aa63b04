// The event list files' file services on Windows: replacing writer and sequential reader.
#include "platform/FileError.h"
#include "platform/ReplacingFileWriter.h"
#include "platform/SequentialFileReader.h"

#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace quillmark {
namespace {

class Win32FileServicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // One letter from the process id keeps concurrent runs apart: process 27 gives 'b', since 27 %
    // 26 is 1. A folder left from an earlier run is reused, as the result of CreateDirectoryW is
    // not checked.
    folder_ = win32::fromWideBuffer(temp, MAX_PATH) + u"qm-files-" +
              std::u16string(1, static_cast<char16_t>(u'a' + GetCurrentProcessId() % 26)) + u"\\";
    CreateDirectoryW(win32::wide(folder_), nullptr);
  }
  // Deletes each entry found and then the folder, which can only be removed once it is empty.
  void TearDown() override {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(win32::wide(folder_ + u"*"), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        DeleteFileW(win32::wide(folder_ + win32::fromWideBuffer(found.cFileName, MAX_PATH)));
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(win32::wide(folder_));
  }

  std::vector<std::u16string> entries() {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(win32::wide(folder_ + u"*"), &found);
    if (search == INVALID_HANDLE_VALUE)
      return names;
    do {
      std::u16string name = win32::fromWideBuffer(found.cFileName, MAX_PATH);
      // Leaves out the . and .. entries so that the lists compare to plain file names.
      if (name != u"." && name != u"..")
        names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

  std::string readAll(const std::u16string &path) {
    SequentialFileReader reader(path);
    std::string content;
    // A 3-byte piece forces many reads, so content split across reads is checked; for example,
    // "second" takes two full reads and then a read of 0.
    char piece[3];
    while (std::size_t got = reader.read(piece, sizeof piece))
      content.append(piece, got);
    return content;
  }

  void writeFile(const std::u16string &path, const std::string &content) {
    ReplacingFileWriter writer(path);
    writer.write(content.data(), content.size());
    writer.commit();
  }

  std::u16string folder_;
};

TEST_F(Win32FileServicesTest, CommitReplacesTheFileAndLeavesNoTemporaryFile) {
  const std::u16string target = folder_ + u"events.qmk";
  // The first content is longer so that a replacement that did not truncate would leave a tail
  // behind "second".
  writeFile(target, "first version, longer than the second");
  writeFile(target, "second");
  EXPECT_EQ(readAll(target), "second");
  EXPECT_EQ(entries(), std::vector<std::u16string>{u"events.qmk"});
}

TEST_F(Win32FileServicesTest, WriterDroppedBeforeCommitKeepsTheOldFile) {
  const std::u16string target = folder_ + u"events.qmk";
  writeFile(target, "kept");
  {
    ReplacingFileWriter writer(target);
    writer.write("lost", 4);
  }
  EXPECT_EQ(readAll(target), "kept");
  EXPECT_EQ(entries(), std::vector<std::u16string>{u"events.qmk"});
}

TEST_F(Win32FileServicesTest, FailuresNameTheFileAndTheSystemReason) {
  struct Case {
    std::u16string path;
    FileError::Operation operation;
    bool write;
  } cases[] = {
      {folder_ + u"missing.qmk", FileError::Operation::Open, false},
      {folder_ + u"no-such-folder\\events.qmk", FileError::Operation::Create, true},
      {folder_.substr(0, folder_.size() - 1), FileError::Operation::Create, true},
  };
  for (const Case &c : cases) {
    try {
      if (c.write)
        writeFile(c.path, "x");
      else
        readAll(c.path);
      ADD_FAILURE() << "no error for " << std::string(c.path.begin(), c.path.end());
    } catch (const FileError &error) {
      EXPECT_EQ(error.operation(), c.operation);
      // The error must keep the exact path it was given and include it in its message.
      EXPECT_EQ(error.fileName(), c.path);
      EXPECT_NE(error.systemCode(), 0);
      EXPECT_NE(std::string(error.what()).find(std::string(c.path.begin(), c.path.end())),
                std::string::npos)
          << error.what();
    }
  }
}

TEST_F(Win32FileServicesTest, ReadOnlyTargetIsNotReplaced) {
  const std::u16string target = folder_ + u"locked.qmk";
  writeFile(target, "original");
  // The target is marked read-only so that the writer has to fail and leave "original" in place.
  SetFileAttributesW(win32::wide(target), FILE_ATTRIBUTE_READONLY);
  EXPECT_THROW(writeFile(target, "replacement"), FileError);
  EXPECT_EQ(readAll(target), "original");
  // The attribute must be cleared before TearDown, or DeleteFileW cannot remove the file and the
  // folder stays behind.
  SetFileAttributesW(win32::wide(target), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(entries(), std::vector<std::u16string>{u"locked.qmk"});
}

TEST_F(Win32FileServicesTest, DeviceIsWrittenDirectly) {
  // NUL is a device, not a file in the folder; writing to it must not raise an error and must
  // leave the test folder empty.
  EXPECT_NO_THROW(writeFile(u"NUL", "discarded"));
  EXPECT_TRUE(entries().empty());
}

} // namespace
} // namespace quillmark
