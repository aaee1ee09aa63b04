/*
 * Tests OfflineRegistry, which answers registry calls from SYSTEM and SOFTWARE files found under a
 * mapped Windows root, each either a binary hive or a text export named with a .reg suffix. The
 * calls follow the usual shape: connect gives a key for HKEY_LOCAL_MACHINE, openKey follows a
 * backslash path from an open key, enumKey lists subkeys by index, queryValue reads one value and
 * closeKey releases a key. Each call returns a system error code. openHandleCount lets tests check
 * that every opened key was closed, and problem holds text about files that could not be read.
 */
#include "platform/offline/registry/OfflineRegistry.h"
#include "platform/ErrorCodes.h"
#include "platform/offline/files/TextEncoding.h"

#include "RealFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::TempFolder;

// Select\Current is 2, so CurrentControlSet must reach ControlSet002 and never the Old log of
// ControlSet001.
constexpr std::string_view kExport =
    "Windows Registry Editor Version 5.00\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\Select]\n"
    "\"Current\"=dword:00000002\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EventLog\\Old]\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Services\\EventLog\\Application]\n"
    "\"File\"=hex(2):41,00,2e,00,65,00,76,00,74,00,00,00\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Services\\EventLog\\Application\\LsaSrv]\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Services\\EventLog\\System]\n";

class OfflineRegistryTest : public ::testing::Test {
protected:
  // Folder and file names are written in odd case to show they are matched whatever their case.
  OfflineRegistryTest() { root.write("system32/Config/system.REG", kExport); }

  // Connects to this computer and returns its HKEY_LOCAL_MACHINE key, failing the test otherwise.
  RegistryKey connected() {
    RegistryKey hklm = kNoRegistryKey;
    EXPECT_EQ(registry.connect(u"", hklm), kErrorSuccess);
    return hklm;
  }

  std::vector<std::u16string> subkeyNames(RegistryKey key) {
    std::vector<std::u16string> names;
    // Walks indexes from 0 until enumKey stops succeeding; chars goes in as the buffer size and
    // comes back as the name's length.
    for (std::uint32_t i = 0;; ++i) {
      char16_t name[256];
      std::uint32_t chars = 256;
      if (registry.enumKey(key, i, name, chars) != kErrorSuccess) {
        break;
      }
      names.emplace_back(name, chars);
    }
    return names;
  }

  TempFolder root;
  OfflineRegistry registry{WindowsPathMapper(root.path())};
};

TEST_F(OfflineRegistryTest, OnlyThisComputerCanBeReached) {
  // hklm starts nonzero so the test can see that a failed connect resets it.
  RegistryKey hklm = 1;
  // A computer name is refused with or without leading backslashes; only the empty name means this
  // computer.
  EXPECT_EQ(registry.connect(u"\\\\OTHER", hklm), kErrorBadNetPath);
  EXPECT_EQ(hklm, kNoRegistryKey);
  EXPECT_EQ(registry.connect(u"OTHER", hklm), kErrorBadNetPath);
  EXPECT_EQ(registry.connect(u"", hklm), kErrorSuccess);
  EXPECT_NE(hklm, kNoRegistryKey);
  EXPECT_EQ(registry.closeKey(hklm), kErrorSuccess);
  // Closing the same handle a second time fails.
  EXPECT_EQ(registry.closeKey(hklm), kErrorInvalidHandle);
  EXPECT_EQ(registry.openHandleCount(), 0u);
}

// A hive that cannot be opened does not hide a readable export file; files that cannot be read
// are named in the problem.
TEST(OfflineRegistryFilesTest, UnreadableFilesAreReportedAndDoNotHideAReadableOne) {
  struct Case {
    const char *what;
    std::string hive;    // bytes of SYSTEM; "-" for none
    std::string export_; // bytes of SYSTEM.reg; "-" for none
    bool connects;
    std::vector<std::string> named; // in the problem
  } cases[] = {
      {"garbage hive, good export", "garbage", std::string(kExport), true, {}},
      {"empty hive, good export", "", std::string(kExport), true, {}},
      {"garbage hive, no export", "garbage", "-", false, {"SYSTEM: not a readable registry hive"}},
      {"empty export", "-", "", false, {"SYSTEM.reg: not a registry export file"}},
      {"export with a wrong header",
       "-",
       "Registry Editor 9\n[HKEY_LOCAL_MACHINE\\SYSTEM]\n",
       false,
       {"SYSTEM.reg: not a registry export file"}},
      {"both bad",
       "garbage",
       "nonsense",
       false,
       {"SYSTEM: not a readable registry hive", "SYSTEM.reg: not a registry export"}},
      {"none at all", "-", "-", false, {}},
  };
  for (const Case &c : cases) {
    TempFolder root;
    // The placeholder makes System32 exist even when no registry file is written.
    root.write("System32/placeholder", "");
    if (c.hive != "-")
      root.write("System32/config/SYSTEM", c.hive);
    if (c.export_ != "-")
      root.write("System32/config/SYSTEM.reg", c.export_);
    OfflineRegistry registry{WindowsPathMapper(root.path())};
    RegistryKey hklm = kNoRegistryKey;
    // connect succeeds whenever the export is readable, whatever state the hive beside it is in.
    EXPECT_EQ(registry.connect(u"", hklm) == kErrorSuccess, c.connects) << c.what;
    if (c.connects) {
      // After a successful connect, problem stays empty even if the hive beside the export could
      // not be read.
      EXPECT_EQ(registry.problem(), "") << c.what;
      registry.closeKey(hklm);
    }
    for (const std::string &name : c.named) {
      EXPECT_NE(registry.problem().find(name), std::string::npos)
          << c.what << ": " << registry.problem();
    }
    // With no file at all, connect fails but no problem is recorded.
    if (c.named.empty() && !c.connects) {
      EXPECT_EQ(registry.problem(), "") << c.what;
    }
  }
}

TEST_F(OfflineRegistryTest, ARootWithoutRegistryCannotBeConnected) {
  TempFolder empty;
  OfflineRegistry bare{WindowsPathMapper(empty.path())};
  RegistryKey hklm = kNoRegistryKey;
  // A root with no SYSTEM file reports the file as not found and leaves the key unset.
  EXPECT_EQ(bare.connect(u"", hklm), kErrorFileNotFound);
  EXPECT_EQ(hklm, kNoRegistryKey);
}

TEST_F(OfflineRegistryTest, CurrentControlSetFollowsSelectCurrentAndNamesIgnoreCase) {
  const RegistryKey hklm = connected();
  RegistryKey logs = kNoRegistryKey;
  // Path parts match in any case, and CurrentControlSet leads to ControlSet002.
  ASSERT_EQ(registry.openKey(hklm, u"system\\currentcontrolset\\SERVICES\\eventlog", logs),
            kErrorSuccess);
  // Only ControlSet002's two logs are listed, in the order of the export.
  EXPECT_EQ(subkeyNames(logs), (std::vector<std::u16string>{u"Application", u"System"}));
  RegistryKey source = kNoRegistryKey;
  EXPECT_EQ(registry.openKey(logs, u"APPLICATION\\LSASRV", source), kErrorSuccess);
  EXPECT_EQ(registry.closeKey(source), kErrorSuccess);
  // A failed open resets the out key.
  EXPECT_EQ(registry.openKey(logs, u"Application\\Missing", source), kErrorFileNotFound);
  EXPECT_EQ(source, kNoRegistryKey);
  // With no SOFTWARE file, that hive does not exist.
  EXPECT_EQ(registry.openKey(hklm, u"SOFTWARE", source), kErrorFileNotFound);
  // 0xBAD was never handed out as a key.
  EXPECT_EQ(registry.openKey(0xBAD, u"SYSTEM", source), kErrorInvalidHandle);
  registry.closeKey(logs);
  registry.closeKey(hklm);
  EXPECT_EQ(registry.openHandleCount(), 0u);
}

TEST_F(OfflineRegistryTest, EnumerationReportsShortBuffersAndTheEnd) {
  const RegistryKey hklm = connected();
  RegistryKey logs = kNoRegistryKey;
  ASSERT_EQ(registry.openKey(hklm, u"SYSTEM\\ControlSet002\\Services\\EventLog", logs), 0u);
  char16_t name[12];
  std::uint32_t chars = 11; // "Application" needs 12 with its NUL
  // The name and its NUL do not fit, so more-data is returned.
  EXPECT_EQ(registry.enumKey(logs, 0, name, chars), kErrorMoreData);
  chars = 12;
  EXPECT_EQ(registry.enumKey(logs, 0, name, chars), kErrorSuccess);
  // On success chars drops to the name's length without its NUL.
  EXPECT_EQ(chars, 11u);
  EXPECT_EQ(std::u16string(name), u"Application");
  chars = 12;
  // Index 2 lies past the two subkeys.
  EXPECT_EQ(registry.enumKey(logs, 2, name, chars), kErrorNoMoreItems);
  // The root key lists only the hives present, here SYSTEM.
  EXPECT_EQ(subkeyNames(hklm), (std::vector<std::u16string>{u"SYSTEM"}));
}

TEST_F(OfflineRegistryTest, QueryValueGivesTypeSizeAndData) {
  const RegistryKey hklm = connected();
  RegistryKey app = kNoRegistryKey;
  ASSERT_EQ(
      registry.openKey(hklm, u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application", app),
      0u);
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // The value name matches in any case; with no data buffer, only the type and size are returned.
  EXPECT_EQ(registry.queryValue(app, u"file", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(type, kRegExpandSz);
  // The 12 bytes are the six UTF-16 characters of A.evt and its NUL, two bytes each.
  EXPECT_EQ(size, 12u);
  std::uint8_t small[4];
  size = sizeof small;
  // A 4-byte buffer is too small, and the size needed still comes back.
  EXPECT_EQ(registry.queryValue(app, u"File", nullptr, small, &size), kErrorMoreData);
  EXPECT_EQ(size, 12u);
  std::uint8_t buffer[64];
  size = sizeof buffer;
  EXPECT_EQ(registry.queryValue(app, u"File", nullptr, buffer, &size), kErrorSuccess);
  EXPECT_EQ(utf16LeToText(std::span<const std::uint8_t>(buffer, size)),
            std::u16string(u"A.evt") + u'\0');
  size = sizeof buffer;
  // A missing value is reported as not found, like a missing key.
  EXPECT_EQ(registry.queryValue(app, u"Missing", &type, buffer, &size), kErrorFileNotFound);
}

TEST(OfflineRegistryHiveTest, TheHiveWinsOverTheExportFileAndCurrentControlSetResolves) {
  TempFolder root;
  // The real hive is unpacked into place; if it is not available, the test is skipped.
  if (!testing::unpackRealHive(root.path() / "System32" / "config" / "SYSTEM")) {
    GTEST_SKIP() << "real hive fixture not available";
  }
  // An export with other keys is placed beside the hive, and the hive must be the one read.
  root.write("System32/config/SYSTEM.reg", kExport);
  OfflineRegistry registry{WindowsPathMapper(root.path())};
  RegistryKey hklm = kNoRegistryKey;
  ASSERT_EQ(registry.connect(u"", hklm), kErrorSuccess);
  RegistryKey logs = kNoRegistryKey;
  ASSERT_EQ(registry.openKey(hklm, u"SYSTEM\\CurrentControlSet\\Services\\EventLog", logs), 0u);
  std::vector<std::u16string> names;
  for (std::uint32_t i = 0;; ++i) {
    char16_t name[256];
    std::uint32_t chars = 256;
    if (registry.enumKey(logs, i, name, chars) != kErrorSuccess) {
      break;
    }
    names.emplace_back(name, chars);
  }
  // The hive's own order; these logs are not in the export file.
  EXPECT_EQ(names,
            (std::vector<std::u16string>{u"Application", u"HardwareEvents", u"Internet Explorer",
                                         u"Key Management Service", u"Media Center", u"OAlerts",
                                         u"Security", u"System", u"Windows PowerShell"}));
  RegistryKey lsa = kNoRegistryKey;
  // LsaSrv is found under System in the hive, while the export has it under Application.
  EXPECT_EQ(registry.openKey(logs, u"System\\LSASRV", lsa), kErrorSuccess);
  registry.closeKey(lsa);
  registry.closeKey(logs);
  registry.closeKey(hklm);
}

// SOFTWARE sits beside SYSTEM under HKEY_LOCAL_MACHINE, read from its own file; a root with only
// one of them shows only that one, and CurrentControlSet stays a SYSTEM name.
TEST(OfflineRegistrySoftwareTest, TheSoftwareHiveSitsBesideSystem) {
  // The export also holds a SYSTEM key, which must be ignored because this file belongs to
  // SOFTWARE.
  constexpr std::string_view kSoftware =
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WINEVT\\Publishers\\"
      "{11111111-2222-3333-4444-555555555555}]\n"
      "\"MessageFileName\"=\"C:\\\\Windows\\\\System32\\\\quillnet.dll\"\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\Ignored]\n";
  struct Case {
    const char *what;
    bool system;
    bool software;
    std::vector<std::u16string> hives;
  } cases[] = {
      {"both", true, true, {u"SOFTWARE", u"SYSTEM"}},
      {"SOFTWARE only", false, true, {u"SOFTWARE"}},
      {"SYSTEM only", true, false, {u"SYSTEM"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    if (c.system)
      root.write("System32/config/SYSTEM.reg", kExport);
    if (c.software)
      root.write("System32/config/software.reg", kSoftware);
    OfflineRegistry registry{WindowsPathMapper(root.path())};
    RegistryKey hklm = kNoRegistryKey;
    ASSERT_EQ(registry.connect(u"", hklm), kErrorSuccess);
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0;; ++i) {
      char16_t name[256];
      std::uint32_t chars = 256;
      if (registry.enumKey(hklm, i, name, chars) != kErrorSuccess)
        break;
      names.emplace_back(name, chars);
    }
    // HKEY_LOCAL_MACHINE lists exactly the hives found, SOFTWARE before SYSTEM.
    EXPECT_EQ(names, c.hives);
    RegistryKey publisher = kNoRegistryKey;
    const std::u16string path = u"Software\\Microsoft\\Windows\\CurrentVersion\\WINEVT\\"
                                u"Publishers\\{11111111-2222-3333-4444-555555555555}";
    // The path starts with Software in mixed case and opens only when the SOFTWARE file exists.
    ASSERT_EQ(registry.openKey(hklm, path, publisher),
              c.software ? kErrorSuccess : kErrorFileNotFound);
    if (c.software) {
      std::uint32_t type = 0;
      std::uint32_t bytes = 0;
      EXPECT_EQ(registry.queryValue(publisher, u"MessageFileName", &type, nullptr, &bytes),
                kErrorSuccess);
      // Type 1 is a plain string value.
      EXPECT_EQ(type, 1u);
      // The size is in bytes: two per UTF-16 character, NUL included.
      EXPECT_EQ(bytes,
                2u * (std::u16string_view(u"C:\\Windows\\System32\\quillnet.dll").size() + 1));
      registry.closeKey(publisher);
      // The export's SYSTEM keys belong to the SYSTEM hive's file, not this one.
      RegistryKey ignored = kNoRegistryKey;
      EXPECT_EQ(registry.openKey(hklm, u"SOFTWARE\\Ignored", ignored), kErrorFileNotFound);
      // CurrentControlSet is resolved only under SYSTEM.
      EXPECT_EQ(registry.openKey(hklm, u"SOFTWARE\\CurrentControlSet", ignored),
                kErrorFileNotFound);
    }
    RegistryKey services = kNoRegistryKey;
    EXPECT_EQ(registry.openKey(hklm, u"SYSTEM\\CurrentControlSet\\Services", services),
              c.system ? kErrorSuccess : kErrorFileNotFound);
    if (c.system)
      registry.closeKey(services);
    registry.closeKey(hklm);
    // Every key opened in this round has been closed.
    EXPECT_EQ(registry.openHandleCount(), 0u);
  }
}

// A SOFTWARE hive file (written by hivexregedit) is read as the export is, and wins over an
// export beside it.
TEST(OfflineRegistrySoftwareTest, TheSoftwareHiveFileIsRead) {
#ifndef QM_TEST_SOFTWARE_HIVE
  // Without a hive file built by hivexregedit, the test is skipped.
  GTEST_SKIP() << "hivexregedit not available to write a hive";
#else
  TempFolder root;
  // The export holds a key the hive lacks; once the hive is read, that key must not be visible.
  root.write("System32/config/SOFTWARE.reg", "Windows Registry Editor Version 5.00\n"
                                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OnlyInTheExport]\n");
  std::filesystem::copy_file(QM_TEST_SOFTWARE_HIVE, root.path() / "System32/config/SOFTWARE");
  OfflineRegistry registry{WindowsPathMapper(root.path())};
  RegistryKey hklm = kNoRegistryKey;
  ASSERT_EQ(registry.connect(u"", hklm), kErrorSuccess);
  RegistryKey publisher = kNoRegistryKey;
  // The publisher GUID is given in lowercase.
  ASSERT_EQ(registry.openKey(hklm,
                             u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WINEVT\\Publishers\\"
                             u"{8f6b2c1a-3d4e-4f50-9a1b-2c3d4e5f6a7b}",
                             publisher),
            kErrorSuccess);
  std::uint32_t bytes = 0;
  EXPECT_EQ(registry.queryValue(publisher, u"MessageFileName", nullptr, nullptr, &bytes),
            kErrorSuccess);
  EXPECT_EQ(bytes, 2u * (std::u16string_view(u"C:\\Windows\\System32\\quillnet.dll").size() + 1));
  registry.closeKey(publisher);
  RegistryKey other = kNoRegistryKey;
  // The export's own key is not visible, so the hive alone was read.
  EXPECT_EQ(registry.openKey(hklm, u"SOFTWARE\\OnlyInTheExport", other), kErrorFileNotFound);
  registry.closeKey(hklm);
  // A readable hive leaves problem empty.
  EXPECT_TRUE(registry.problem().empty());
#endif
}

} // namespace
} // namespace quillmark
