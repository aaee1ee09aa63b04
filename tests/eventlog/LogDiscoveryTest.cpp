// Discovery of the registered logs and the target computer of the reader.
#include "eventlog/EventLogReader.h"
#include "eventlog/MessageExpansion.h"
#include "platform/offline/registry/OfflineRegistry.h"

#include "FakePlatform.h"
#include "RealFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FakePlatform;

// A default Platform, with no registry, still yields the standard three logs with no file; a
// second DiscoverContainers returns 0 and leaves three entries.
TEST(LogDiscoveryTest, WithoutARegistryTheStandardLogsAreListed) {
  Platform none;
  TEventLog reader(false, none);
  ASSERT_EQ(reader.ContainerCount(), 3u);
  EXPECT_EQ(reader.GetCont(0), (TLogContainer{u"Application", u""}));
  EXPECT_EQ(reader.GetCont(1), (TLogContainer{u"Security", u""}));
  EXPECT_EQ(reader.GetCont(2), (TLogContainer{u"System", u""}));
  EXPECT_EQ(reader.DiscoverContainers(), 0);
  EXPECT_EQ(reader.ContainerCount(), 3u); // rebuilt, not appended
}

// Constructed with true, the reader lists nothing and holds no connection until asked.
TEST(LogDiscoveryTest, NoContainersLeavesTheListEmpty) {
  Platform none;
  TEventLog reader(true, none);
  EXPECT_EQ(reader.ContainerCount(), 0u);
  EXPECT_EQ(reader.registryConnection(), 0u);
}

// SetMachine keeps the name verbatim: no case change, no backslashes added, an empty name allowed.
TEST(LogDiscoveryTest, MachineIsStoredAsGiven) {
  Platform none;
  TEventLog reader(true, none);
  for (const char16_t *name : {u"HostA", u"hosta", u"\\\\HostB", u""}) {
    reader.SetMachine(name);
    EXPECT_EQ(reader.Machine(), name);
  }
}

constexpr char16_t kLogs[] = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";

class LogDiscoveryRegistryTest : public ::testing::Test {
protected:
  // Enumeration runs in upper-case order: Application with a File value, Locked which refuses to
  // open, NoFile with no values, then System.
  LogDiscoveryRegistryTest() {
    const std::u16string logs(kLogs);
    fake.registry.value(logs + u"\\Application", u"File",
                        u"%SystemRoot%\\system32\\config\\AppEvent.Evt");
    fake.registry.key(logs + u"\\Locked").denied = true;
    fake.registry.key(logs + u"\\NoFile");
    fake.registry.value(logs + u"\\System", u"File",
                        u"%SystemRoot%\\system32\\config\\SysEvent.Evt");
  }
  FakePlatform fake;
};

// The constructor given false has already discovered once; the explicit call reuses that
// connection, so connect ran once, and every log key opened was closed again.
TEST_F(LogDiscoveryRegistryTest, ListsEveryReadableLogWithItsFileAsStored) {
  TEventLog reader(false, fake.platform);
  EXPECT_EQ(reader.DiscoverContainers(), 0);
  ASSERT_EQ(reader.ContainerCount(), 3u);
  EXPECT_EQ(reader.GetCont(0),
            (TLogContainer{u"Application", u"%SystemRoot%\\system32\\config\\AppEvent.Evt"}));
  // The key that cannot be opened is left out; the ones after it are listed.
  EXPECT_EQ(reader.GetCont(1), (TLogContainer{u"NoFile", u""}));
  EXPECT_EQ(reader.GetCont(2).Name, u"System");
  EXPECT_EQ(fake.registry.connects, 1);
  EXPECT_EQ(fake.registry.openHandles(), 1u); // the connection only
}

// A failed connection returns its code as the result, falls back to the standard three logs and
// keeps no handle, so the next discovery connects again.
TEST_F(LogDiscoveryRegistryTest, AnUnreachableComputerGivesTheThreeStandardLogs) {
  fake.registry.connectError = kErrorBadNetPath;
  TEventLog reader(true, fake.platform);
  reader.SetMachine(u"FARAWAY");
  EXPECT_EQ(reader.DiscoverContainers(), static_cast<std::int32_t>(kErrorBadNetPath));
  ASSERT_EQ(reader.ContainerCount(), 3u);
  EXPECT_EQ(reader.GetCont(0), (TLogContainer{u"Application", u""}));
  EXPECT_EQ(reader.GetCont(1), (TLogContainer{u"Security", u""}));
  EXPECT_EQ(reader.GetCont(2), (TLogContainer{u"System", u""}));
  EXPECT_EQ(reader.registryConnection(), 0u);
  reader.DiscoverContainers();
  EXPECT_EQ(fake.registry.connects, 2); // tried again
}

TEST_F(LogDiscoveryRegistryTest, MachineNamesWithBackslashesAreUsedUnchanged) {
  fake.registry.connectError = kErrorBadNetPath;
  TEventLog reader(true, fake.platform);
  const struct {
    std::u16string machine;
    std::u16string connection;
  } cases[] = {
      {u"HostA", u"\\\\HostA"}, {u"\\\\HostB", u"\\\\HostB"}, {u"x\\\\y", u"x\\\\y"}, {u"", u""}};
  for (const auto &c : cases) {
    reader.SetMachine(c.machine);
    reader.DiscoverContainers();
    EXPECT_EQ(fake.registry.connectNames.back(), c.connection);
  }
}

// Switching to hosta keeps the handle because machine names are compared without regard to case;
// HostB closes it at once, the next RefreshData(false) connects again, and an empty name then has
// nothing to close.
TEST_F(LogDiscoveryRegistryTest, AnotherMachineClosesTheConnectionTheSameOneInOtherCaseDoesNot) {
  TEventLog reader(true, fake.platform);
  EXPECT_EQ(reader.registryConnection(), 0u);
  EXPECT_EQ(fake.registry.connects, 0);
  reader.SetMachine(u"HostA");
  reader.DiscoverContainers();
  const RegistryHandle first = reader.registryConnection();
  ASSERT_NE(first, 0u);
  reader.SetMachine(u"hosta");
  EXPECT_EQ(reader.registryConnection(), first);
  EXPECT_EQ(fake.registry.openHandles(), 1u);
  reader.SetMachine(u"HostB");
  EXPECT_EQ(reader.registryConnection(), 0u);
  EXPECT_EQ(fake.registry.openHandles(), 0u);
  reader.RefreshData(false);
  EXPECT_EQ(fake.registry.connects, 2);
  reader.SetMachine(u"");
  EXPECT_EQ(fake.registry.openHandles(), 0u);
}

// Runs discovery against an OfflineRegistry over a real SYSTEM hive unpacked into a temporary
// folder; the logs come back in sorted order and the File values in the case stored in the hive.
TEST(LogDiscoveryHiveTest, TheRealHiveListsItsLogsAndFindsSourceKeysWithoutRegardToCase) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows builds read no hive files (they have no hivex)";
#endif
  test::TempFolder root;
  if (!testing::unpackRealHive(root.path() / "System32" / "config" / "SYSTEM"))
    GTEST_SKIP() << "real hive fixture not available";
  FakePlatform fake;
  OfflineRegistry registry{WindowsPathMapper(root.path())};
  fake.platform.registry = &registry;
  TEventLog reader(false, fake.platform);
  ASSERT_EQ(reader.ContainerCount(), 9u);
  EXPECT_EQ(
      reader.GetCont(0),
      (TLogContainer{u"Application", u"%SystemRoot%\\system32\\winevt\\Logs\\Application.evtx"}));
  EXPECT_EQ(reader.GetCont(1),
            (TLogContainer{u"HardwareEvents",
                           u"%systemroot%\\system32\\winevt\\logs\\HardwareEvents.evtx"}));
  EXPECT_EQ(reader.GetCont(2), (TLogContainer{u"Internet Explorer", u""}));
  EXPECT_EQ(reader.GetCont(6),
            (TLogContainer{u"Security", u"%SystemRoot%\\System32\\winevt\\Logs\\Security.evtx"}));
  EXPECT_EQ(reader.GetCont(7),
            (TLogContainer{u"System", u"%SystemRoot%\\system32\\winevt\\Logs\\System.evtx"}));

  // Records of source LSASRV find the key LsaSrv: its module is looked for in the Windows folder.
  reader.SetSourceName(u"System");
  std::u16string category;
  std::u16string description;
  // The source LSASRV is spelled differently from its key LsaSrv, so a module path being checked
  // at all shows that the key was found.
  ExpandMessageTexts(reader, u"LSASRV", 0x40000000, 0, {}, category, description);
  ASSERT_FALSE(fake.files.checked.empty());
  // The checked path is upper-cased so the expectation holds whatever case the hive and
  // environment give it.
  EXPECT_EQ(testing::upper(fake.files.checked.back()), u"C:\\WINDOWS\\SYSTEM32\\LSASRV.DLL");
}

} // namespace
} // namespace quillmark
