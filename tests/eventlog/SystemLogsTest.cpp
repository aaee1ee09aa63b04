// The list of a system's logs: registered logs first, the standard three at the top, then the
// channel logs no registered log has.
#include "eventlog/SystemLogs.h"

#include "EvtxGenerator.h"
#include "TestSupport.h"
#include "platform/Utf.h"
#include "platform/offline/OfflineSystem.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

std::vector<std::uint8_t> evtxLog(std::uint32_t count) {
  std::vector<EvtxGeneratedEvent> events(1);
  events[0].provider = u"Quill";
  events[0].repeat = count;
  return writeEvtxLog(events, {});
}

// One "[key]" line per registered log, in this order, with its File value when it has one.
std::string registryExport(const std::vector<std::pair<std::string, std::string>> &logs) {
  std::string reg = "Windows Registry Editor Version 5.00\r\n";
  for (const auto &[name, file] : logs) {
    reg += "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\" + name + "]\r\n";
    if (!file.empty())
      reg += "\"File\"=\"%SystemRoot%\\\\System32\\\\winevt\\\\Logs\\\\" + file + "\"\r\n";
  }
  return reg;
}

TEST(SystemLogsTest, RegisteredLogsComeFirstThenTheChannelsNoneOfThemHas) {
  test::TempFolder root("system-logs");
  root.write("System32/config/SYSTEM.reg", registryExport({{"Zeta", ""},
                                                           {"System", "Sys.evtx"},
                                                           {"alpha", ""},
                                                           {"Application", "Application.evtx"},
                                                           {"Gone", "Missing.evtx"},
                                                           {"Security", ""}}));
  const auto logs = root.path() / "System32" / "winevt" / "Logs";
  // Application's and System's files (the latter under another name), a file of a registered
  // log without a File value, two channels and a file of another kind.
  for (const char *file : {"Application.evtx", "Sys.evtx", "zeta.EVTX",
                           "Quill-Test%4Operational.evtx", "b-channel.evtx"})
    test::writeFile(logs / file, evtxLog(2));
  root.write("System32/winevt/Logs/readme.txt", "x");
  OfflineSystem system(root.path());
  Platform platform;
  system.install(platform);

  using enum SystemLogKind;
  // The file's name as the disk has it; Windows' own lookups ignore case, so there the name
  // asked for comes back.
#ifdef _WIN32
  const std::u16string zetaFile = u"Zeta.evtx";
#else
  const std::u16string zetaFile = u"zeta.EVTX";
#endif
  const std::vector<SystemLog> expected = {
      {u"Application", u"System32/winevt/Logs/Application.evtx", registered},
      {u"System", u"System32/winevt/Logs/Sys.evtx", registered},
      // No File value, no default file and no channel file: listed, with no file.
      {u"Security", u"", registered},
      {u"alpha", u"", registered},
      {u"Gone", u"", registered},
      {u"Zeta", u"System32/winevt/Logs/" + zetaFile, registered},
      {u"b-channel", u"System32/winevt/Logs/b-channel.evtx", channel},
      {u"Quill-Test/Operational", u"System32/winevt/Logs/Quill-Test%4Operational.evtx", channel},
  };
  const std::vector<SystemLog> found = listSystemLogs(platform);
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i)
    EXPECT_EQ(found[i], expected[i])
        << i << ": " << utf16ToUtf8(found[i].name) << " " << utf16ToUtf8(found[i].file);
}

TEST(SystemLogsTest, WithoutARegistryTheStandardLogsAndTheChannelFolderAreListed) {
  test::TempFolder root("system-logs-bare");
  test::writeFile(root.path() / "System32/winevt/Logs/System.evtx", evtxLog(1));
  test::writeFile(root.path() / "System32/winevt/Logs/Setup.evtx", evtxLog(1));
  OfflineSystem system(root.path());
  Platform platform;
  system.install(platform);
  platform.registry = nullptr;
  using enum SystemLogKind;
  const std::vector<SystemLog> expected = {
      {u"Application", u"", registered},
      {u"System", u"System32/winevt/Logs/System.evtx", registered},
      {u"Security", u"", registered},
      {u"Setup", u"System32/winevt/Logs/Setup.evtx", channel},
  };
  EXPECT_EQ(listSystemLogs(platform), expected);
  // With no service at all the three standard logs remain, files unknown.
  Platform none;
  const std::vector<SystemLog> standard = {{u"Application", u"", registered},
                                           {u"System", u"", registered},
                                           {u"Security", u"", registered}};
  EXPECT_EQ(listSystemLogs(none), standard);
}

TEST(SystemLogsTest, FindsALogByNameWithoutRegardToCase) {
  const std::vector<SystemLog> logs = {{u"Application", u"a", SystemLogKind::registered},
                                       {u"Quill-Test/Operational", u"q", SystemLogKind::channel}};
  ASSERT_NE(findSystemLog(logs, u"quill-test/OPERATIONAL"), nullptr);
  EXPECT_EQ(findSystemLog(logs, u"quill-test/OPERATIONAL")->file, u"q");
  EXPECT_EQ(findSystemLog(logs, u"APPLICATION"), &logs[0]);
  EXPECT_EQ(findSystemLog(logs, u"Quill-Test"), nullptr);
  EXPECT_EQ(findSystemLog(logs, u""), nullptr);
}

} // namespace
} // namespace quillmark
