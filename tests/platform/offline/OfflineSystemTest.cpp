/*
 * Builds a fake Windows folder in a temporary directory and checks how the offline system resolves
 * classic event logs. The folder holds a registry in .reg text form and generated one-record logs.
 * A log's file comes from its File value under the current control set when that names an existing
 * file inside the Windows folder, with %SystemRoot% and %windir% expanded. Otherwise the standard
 * logs fall back to default names under System32/config. A File value outside the folder resolves
 * to nothing. The last checks cover what install puts into a Platform bundle and what happens when
 * there is no registry file at all.
 */
#include "platform/offline/OfflineSystem.h"

#include "EvtGenerator.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::TempFolder;

// A log of one record from source.
std::string logBytes(const std::u16string &source) {
  // Both timestamps get the same value, so the record is well formed; only the source differs
  // between the files, which tells them apart.
  GeneratedEvent event;
  event.timeGenerated = event.timeWritten = 1700000000;
  event.source = source;
  event.computer = u"WKS";
  const auto log = writeEvtLog({event}, LogLayout{});
  return std::string(log.bytes.begin(), log.bytes.end());
}

// Select\Current = 1 makes ControlSet001 the current set. The Application File value is written as
// hex(2) bytes, the .reg form of an expandable string, continued across two lines with a trailing
// backslash. System names a file that does not exist, Security names an .evtx file, and Custom has
// no File value.
constexpr std::string_view kRegistry =
    "Windows Registry Editor Version 5.00\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\Select]\n"
    "\"Current\"=dword:00000001\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EventLog\\Application]\n"
    "\"File\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,25,00,5c,00,"
    "\\\n"
    "  4c,00,6f,00,67,00,73,00,5c,00,61,00,70,00,70,00,2e,00,65,00,76,00,74,00,00,00\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EventLog\\System]\n"
    "\"File\"=\"%SystemRoot%\\\\Missing\\\\sys.evt\"\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EventLog\\Security]\n"
    "\"File\"=\"%windir%\\\\System32\\\\winevt\\\\Logs\\\\Security.evtx\"\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EventLog\\Custom]\n";

class OfflineSystemTest : public ::testing::Test {
protected:
  OfflineSystemTest() {
    // The registry is read from this .reg text file at the path where a system keeps its SYSTEM
    // hive.
    root.write("System32/config/SYSTEM.reg", kRegistry);
    root.write("LOGS/App.EVT", logBytes(u"FromFileValue"));
    root.write("System32/config/SysEvent.Evt", logBytes(u"FromDefaultName"));
    root.write("System32/config/AppEvent.Evt", logBytes(u"DefaultApplication"));
    // The length is given explicitly because the content holds a NUL; built from the literal alone
    // the string would stop before it. The file starts with ElfFile rather than a classic log
    // header.
    root.write("System32/winevt/Logs/Security.evtx", std::string("ElfFile\0rest", 12));
  }
  TempFolder root;
};

// Log names are matched without regard to case: "application" finds the Application key.
TEST_F(OfflineSystemTest, ALogsFileIsTheOneItsFileValueNamesElseTheDefault) {
  OfflineSystem system(root.path());
  auto &service = system.eventLog();
  EXPECT_TRUE(std::filesystem::equivalent(service.logFile(u"application"),
                                          root.path() / "LOGS" / "App.EVT"));
  // A name the registry does not know opens the Application log.
  EXPECT_TRUE(std::filesystem::equivalent(service.logFile(u"Applications"),
                                          root.path() / "LOGS" / "App.EVT"));
  // A File value naming no existing file falls back to the default name.
  EXPECT_TRUE(std::filesystem::equivalent(service.logFile(u"System"),
                                          root.path() / "System32" / "config" / "SysEvent.Evt"));
  // A registered log of another name has no default file.
  EXPECT_TRUE(service.logFile(u"Custom").empty());
  // An empty server name is passed. With no file to open, the handle is noEventLog and the error
  // is kErrorFileNotFound.
  const EventLogHandle log = service.open(u"", u"Custom");
  EXPECT_EQ(log, noEventLog);
  EXPECT_EQ(service.lastError(), kErrorFileNotFound);
}

TEST_F(OfflineSystemTest, AnEvtxLogCannotBeOpenedAsAClassicLog) {
  OfflineSystem system(root.path());
  auto &service = system.eventLog();
  EXPECT_TRUE(
      std::filesystem::equivalent(service.logFile(u"Security"),
                                  root.path() / "System32" / "winevt" / "Logs" / "Security.evtx"));
  // The File value resolves, but the file's contents are not a classic log, so open fails with
  // kErrorEventLogFileCorrupt rather than a not-found error.
  EXPECT_EQ(service.open(u"", u"Security"), noEventLog);
  EXPECT_EQ(service.lastError(), kErrorEventLogFileCorrupt);
}

TEST_F(OfflineSystemTest, EveryServiceGoesIntoTheBundle) {
  OfflineSystem system(root.path());
  Platform platform;
  system.install(platform);
  // install points the bundle at the system's own event log and registry objects. Environment,
  // file system, accounts and message modules are only checked for being set, and no time zone is
  // installed.
  EXPECT_EQ(platform.eventLog, &system.eventLog());
  EXPECT_EQ(platform.registry, &system.registry());
  EXPECT_NE(platform.messageModules, nullptr);
  EXPECT_NE(platform.environment, nullptr);
  EXPECT_NE(platform.fileSystem, nullptr);
  EXPECT_NE(platform.accounts, nullptr);
  EXPECT_EQ(platform.timeZone, nullptr);
  // The installed environment reports the Windows folder as C:\WINDOWS, the prefix that File
  // values are expanded and compared against.
  const std::u16string block = platform.environment->environmentStrings();
  EXPECT_NE(block.find(u"SystemRoot=C:\\WINDOWS"), std::u16string::npos);
}

// A File value outside the Windows folder names a file this system root cannot hold: the log
// is not read at all, rather than its default file in its place.
TEST(OfflineSystemFileValueTest, AFileValueOutsideTheWindowsFolderOpensNothing) {
  TempFolder root;
  root.write("System32/config/SYSTEM.reg",
             "Windows Registry Editor Version 5.00\n"
             "[HKEY_LOCAL_MACHINE\\SYSTEM\\Select]\n"
             "\"Current\"=dword:00000001\n"
             "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EventLog\\Application]\n"
             "\"File\"=\"D:\\\\logs\\\\app.evtx\"\n"
             "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EventLog\\System]\n"
             "\"File\"=\"C:\\\\Other\\\\sys.evt\"\n");
  root.write("System32/config/AppEvent.Evt", logBytes(u"DefaultApplication"));
  root.write("System32/config/SysEvent.Evt", logBytes(u"DefaultSystem"));
  OfflineSystem system(root.path());
  auto &service = system.eventLog();
  // Both logs have default files on disk, yet each resolves to nothing. The reason text states
  // that the File value cannot be followed.
  for (const char16_t *name : {u"Application", u"System"}) {
    EXPECT_TRUE(service.logFile(name).empty());
    EXPECT_EQ(service.open(u"", name), noEventLog);
    EXPECT_EQ(service.lastError(), kErrorFileNotFound);
    EXPECT_NE(service.lastReason().find("cannot be followed"), std::string::npos)
        << service.lastReason();
  }
}

// With no SYSTEM.reg, "SYSTEM" in any case maps to SysEvent.Evt. Every other name, even an unknown
// one, maps to AppEvent.Evt.
TEST(OfflineSystemWithoutRegistryTest, TheStandardLogsKeepTheirDefaultFiles) {
  TempFolder root;
  root.write("System32/config/SysEvent.Evt", logBytes(u"S"));
  root.write("System32/config/AppEvent.Evt", logBytes(u"A"));
  OfflineSystem system(root.path());
  EXPECT_TRUE(std::filesystem::equivalent(system.eventLog().logFile(u"SYSTEM"),
                                          root.path() / "System32" / "config" / "SysEvent.Evt"));
  EXPECT_TRUE(std::filesystem::equivalent(system.eventLog().logFile(u"Whatever"),
                                          root.path() / "System32" / "config" / "AppEvent.Evt"));
}

} // namespace
} // namespace quillmark
