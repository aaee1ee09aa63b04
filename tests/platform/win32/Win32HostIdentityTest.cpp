// The computer name and the fixed file version of a program file, from the Windows calls.
#include "platform/HostIdentity.h"

#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <windows.h>

namespace quillmark::platform {
namespace {

// Returns the path of the running test program itself: a null module handle makes
// GetModuleFileNameW report the executable, and the returned length excludes the NUL, so exactly
// the path characters are converted.
std::u16string ownProgram() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return win32::fromWide(path, length);
}

TEST(Win32HostIdentity, ComputerNameFitsTheNetbiosLimit) {
  char16_t name[kMaxComputerNameLength + 1] = {};
  // The size goes in as the buffer's capacity in characters, NUL included, and comes back as the
  // name's length without the NUL, as the checks on name[size] below show.
  std::uint32_t size = kMaxComputerNameLength + 1;
  ASSERT_EQ(getComputerName(name, size), 0u);
  EXPECT_GT(size, 0u);
  EXPECT_LE(size, kMaxComputerNameLength);
  EXPECT_EQ(name[size], u'\0');

  char16_t tiny[1];
  std::uint32_t tinySize = 1;
  EXPECT_EQ(getComputerName(tiny, tinySize), static_cast<std::uint32_t>(ERROR_BUFFER_OVERFLOW));
  // A one-character buffer fails with overflow and reports the characters needed including the
  // NUL: a name of 8 characters gives size 8 above and tinySize 9 here.
  EXPECT_EQ(tinySize, size + 1);
}

// The test program carries the same version resource as every program of the project.
TEST(Win32HostIdentity, ProgramVersionIsTheProjectVersion) {
  FixedFileVersion version;
  ASSERT_EQ(readFixedFileVersion(ownProgram(), version), 0u);
  // Major sits in the high 16 bits and minor in the low, so version 2.3 reads 0x00020003.
  EXPECT_EQ(version.FileVersionMS, (std::uint32_t{QM_VERSION_MAJOR} << 16) | QM_VERSION_MINOR);
  EXPECT_EQ(version.FileVersionLS, (std::uint32_t{QM_VERSION_PATCH} << 16) | QM_VERSION_TWEAK);
}

TEST(Win32HostIdentity, FilesWithoutVersionLeaveTheVersionAlone) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::u16string plain = win32::fromWideBuffer(folder, MAX_PATH) + u"qm-version-probe.txt";
  std::ofstream(reinterpret_cast<const wchar_t *>(plain.c_str())) << "no resources here";

  struct Case {
    std::u16string path;
    std::uint32_t error;
  } cases[] = {
      {plain, kErrorResourceTypeNotFound},
      {ownProgram() + u".missing", kErrorFileNotFound},
      {u"C:\\qm-no-such-folder\\program.exe", kErrorFileNotFound},
  };
  for (const Case &c : cases) {
    // Marker values that any failing read must leave untouched, as the check below requires.
    FixedFileVersion version{0x11112222, 0x33334444};
    EXPECT_EQ(readFixedFileVersion(c.path, version), c.error)
        << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(version, (FixedFileVersion{0x11112222, 0x33334444}));
  }
  DeleteFileW(win32::wide(plain));
}

} // namespace
} // namespace quillmark::platform
