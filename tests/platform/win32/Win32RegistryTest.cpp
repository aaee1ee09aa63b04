// The Windows registry calls as the log discovery and message expansion use them.
#include "platform/win32/Win32Registry.h"

#include "platform/ErrorCodes.h"
#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <windows.h>

namespace quillmark {
namespace {

const std::u16string kLogsRoot = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";

// Returns an empty name when the call fails; on success size is the length without the NUL.
std::u16string localComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size))
    return {};
  return win32::fromWide(name, size);
}

class Win32RegistryTest : public ::testing::Test {
protected:
  // An empty computer name connects to the local HKEY_LOCAL_MACHINE; if this fails, the test body
  // does not run.
  void SetUp() override { ASSERT_EQ(registry.connect(u"", hklm), 0u); }
  void TearDown() override {
    // Closes the key only if connect handed one out.
    if (hklm != kNoRegistryKey)
      registry.closeKey(hklm);
  }

  Win32Registry registry;
  RegistryKey hklm = kNoRegistryKey;
};

TEST_F(Win32RegistryTest, EnumeratesTheRegisteredLogs) {
  RegistryKey logs = kNoRegistryKey;
  ASSERT_EQ(registry.openKey(hklm, kLogsRoot, logs), 0u);
  std::vector<std::u16string> names;
  for (std::uint32_t index = 0;; ++index) {
    char16_t name[256];
    std::uint32_t chars = 256;
    const std::uint32_t result = registry.enumKey(logs, index, name, chars);
    // Enumeration ends at the first nonzero result, which must be the no-more-items code rather
    // than some other failure.
    if (result != 0) {
      EXPECT_EQ(result, kErrorNoMoreItems);
      break;
    }
    ASSERT_LT(chars, 256u);
    EXPECT_EQ(name[chars], u'\0');
    names.emplace_back(name, chars);
  }
  EXPECT_EQ(registry.closeKey(logs), 0u);
  for (const char16_t *log : {u"Application", u"System"})
    EXPECT_NE(std::find(names.begin(), names.end(), log), names.end())
        << "no key for " << std::string(log, log + std::char_traits<char16_t>::length(log));
}

TEST_F(Win32RegistryTest, NameThatDoesNotFitIsMoreData) {
  RegistryKey logs = kNoRegistryKey;
  ASSERT_EQ(registry.openKey(hklm, kLogsRoot, logs), 0u);
  char16_t name[4];
  std::uint32_t chars = 4; // "Application" needs 12 with its NUL; every log name is longer than 3
  EXPECT_EQ(registry.enumKey(logs, 0, name, chars), kErrorMoreData);
  registry.closeKey(logs);
}

TEST_F(Win32RegistryTest, ValuesReportTypeSizeAndShortBuffers) {
  RegistryKey key = kNoRegistryKey;
  // Present on every Windows system and in every Wine prefix.
  ASSERT_EQ(registry.openKey(
                hklm, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", key),
            0u);
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // With no data buffer, the call reports only the type and the size needed in bytes; a REG_SZ
  // value counts its NUL, so even a one-character name needs 4 bytes.
  EXPECT_EQ(registry.queryValue(key, u"ComputerName", &type, nullptr, &size), 0u);
  EXPECT_EQ(type, kRegSz);
  EXPECT_GE(size, 4u);

  std::vector<std::uint8_t> data(size);
  std::uint32_t bytes = size;
  ASSERT_EQ(registry.queryValue(key, u"ComputerName", nullptr, data.data(), &bytes), 0u);
  std::u16string value(reinterpret_cast<const char16_t *>(data.data()), bytes / 2);
  // The stored size includes the terminating NUL, so trailing NULs are stripped before comparing.
  while (!value.empty() && value.back() == u'\0')
    value.pop_back();
  EXPECT_EQ(value, localComputerName());

  std::uint8_t small[2];
  bytes = sizeof small;
  // A 2-byte buffer is too small, so the call reports more data and sets bytes to the full size
  // found above.
  EXPECT_EQ(registry.queryValue(key, u"ComputerName", nullptr, small, &bytes), kErrorMoreData);
  EXPECT_EQ(bytes, size);

  bytes = 0;
  EXPECT_EQ(registry.queryValue(key, u"QmNoSuchValue", nullptr, small, &bytes), kErrorFileNotFound);
  registry.closeKey(key);
}

TEST_F(Win32RegistryTest, MissingKeyIsNotFound) {
  // A nonzero start value shows that a failed open resets the key to kNoRegistryKey.
  RegistryKey key = 12345;
  EXPECT_EQ(registry.openKey(hklm, kLogsRoot + u"\\QmNoSuchLog\\QmNoSuchSource", key),
            kErrorFileNotFound);
  EXPECT_EQ(key, kNoRegistryKey);
}

TEST(Win32RegistryConnect, OwnComputerByNameConnects) {
  Win32Registry registry;
  const std::u16string name = localComputerName();
  ASSERT_FALSE(name.empty());
  RegistryKey hklm = kNoRegistryKey;
  // The \\NAME form connects by computer name even though the name is the local one.
  ASSERT_EQ(registry.connect(u"\\\\" + name, hklm), 0u);
  RegistryKey logs = kNoRegistryKey;
  EXPECT_EQ(registry.openKey(hklm, kLogsRoot, logs), 0u);
  registry.closeKey(logs);
  registry.closeKey(hklm);
}

TEST(Win32RegistryConnect, UnreachableComputerFails) {
  Win32Registry registry;
  RegistryKey hklm = kNoRegistryKey;
  // A name in the reserved .invalid domain never resolves, so the connection must fail and leave
  // the key unset.
  EXPECT_NE(registry.connect(u"\\\\qm-no-such-host.invalid", hklm), 0u);
  EXPECT_EQ(hklm, kNoRegistryKey);
}

} // namespace
} // namespace quillmark
