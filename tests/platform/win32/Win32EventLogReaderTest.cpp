// The reader and the component over the system's own event log service.
#include "eventlog/EventLogComponent.h"
#include "eventlog/EventLogReader.h"
#include "platform/Registry.h"
#include "platform/SavedLogEventLogService.h"
#include "platform/offline/evt/OfflineEventLogService.h"
#include "platform/win32/Win32EventLogService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// Wine's event log service is a stub whose logs are always empty: a read of the program's log
// name is an empty read that succeeds.
TEST(Win32EventLogReader, WineApplicationsLogReadsNoRecordsAndSucceeds) {
  // Off Wine the log holds records, so the zero counts below would not hold.
  if (!test::underWine())
    GTEST_SKIP() << "a real Application log holds records";
  TEventLog reader(true);
  reader.SetSourceName(u"Applications");
  reader.SetExpandMessages(true);
  reader.SetConvertTimeToLocal(true);
  int handled = 0;
  // Counts the records handed to the callback, which must stay at zero for an empty log.
  reader.SetOnReadEventLog([&handled](TEventLog *, const TLogRecord &, bool &) { ++handled; });
  // 0 from RefreshData means the read succeeded.
  EXPECT_EQ(reader.RefreshData(true), 0u);
  EXPECT_EQ(reader.RecordCount(), 0u);
  EXPECT_EQ(handled, 0);
}

TEST(Win32EventLogReader, WineComponentAsTheWindowDrivesItEndsEmpty) {
  if (!test::underWine())
    GTEST_SKIP() << "a real Application log holds records";
  TDoZoR_EventLog component(nullptr);
  component.SetExpandMessages(true);
  component.SetSourceName(u"Applications");
  component.RefreshData(0x0FFFFFFF);
  EXPECT_EQ(component.RecordCount(), 0u);
  // An empty read still reports data as available, so the window treats it as a finished read
  // rather than a failed one.
  EXPECT_TRUE(component.DataAvailable());
}

// Discovery lists the subkeys of the system's EventLog key in the registry's order, with their
// "File" values as stored.
TEST(Win32EventLogReader, DiscoveryListsTheLogsOfTheSystemsRegistry) {
  // Builds the expected list directly from the Registry. It enumerates by index until enumKey
  // fails, skips subkeys it cannot open and leaves Filename empty when there is no File value.
  Registry &registry = *defaultPlatform().registry;
  RegistryKey hklm = kNoRegistryKey;
  RegistryKey logs = kNoRegistryKey;
  ASSERT_EQ(registry.connect(u"", hklm), 0u);
  ASSERT_EQ(registry.openKey(hklm, u"SYSTEM\\CurrentControlSet\\Services\\EventLog", logs), 0u);
  std::vector<TLogContainer> expected;
  for (std::uint32_t index = 0;; ++index) {
    char16_t name[256];
    std::uint32_t chars = 256;
    if (registry.enumKey(logs, index, name, chars) != 0)
      break;
    TLogContainer container{std::u16string(name, chars), u""};
    RegistryKey log = kNoRegistryKey;
    if (registry.openKey(logs, container.Name, log) != 0)
      continue;
    // Zero-filled so that the length count stops at the first NUL whether or not the stored value
    // had one. The byte count is 512, the size of 256 chars.
    char16_t file[256] = {};
    std::uint32_t bytes = sizeof file;
    if (registry.queryValue(log, u"File", nullptr, reinterpret_cast<std::uint8_t *>(file),
                            &bytes) == 0)
      container.Filename = std::u16string(file, std::char_traits<char16_t>::length(file));
    registry.closeKey(log);
    expected.push_back(container);
  }
  registry.closeKey(logs);
  registry.closeKey(hklm);

  TEventLog reader(false);
  // The reader has its containers right after construction; the test makes no refresh first.
  ASSERT_EQ(reader.ContainerCount(), expected.size());
  bool application = false;
  bool system = false;
  for (std::uint32_t i = 0; i < reader.ContainerCount(); ++i) {
    const TLogContainer container = reader.GetCont(static_cast<std::int32_t>(i));
    EXPECT_EQ(container, expected[i]) << "container " << i;
    application = application || container.Name == u"Application";
    system = system || container.Name == u"System";
  }
  EXPECT_TRUE(application);
  EXPECT_TRUE(system);
  // The reader keeps a registry connection open after discovery.
  EXPECT_NE(reader.registryConnection(), 0u);
}

TEST(Win32EventLogReader, UnreachableComputerGivesTheOpenErrorAndNoRecords) {
  TEventLog reader(true);
  // The .invalid top-level domain is reserved and never resolves, so opening the log must fail.
  reader.SetMachine(u"\\\\qm-no-such-host.invalid");
  reader.SetSourceName(u"Application");
  EXPECT_NE(reader.RefreshData(true), 0u);
  EXPECT_EQ(reader.RecordCount(), 0u);
}

// The system's own reading of a saved log gives the records the offline layer decodes from the
// same file.
TEST(Win32EventLogReader, SavedLogReadsAsTheOfflineLayerReadsIt) {
  if (test::underWine())
    GTEST_SKIP() << test::wineSavedLogStub;
  for (const char *name : {"evt-parser-Application.evt", "evt-parser-System.evt"}) {
    const auto file = test::realFixture(name);
    // A missing fixture skips the whole test, including a second file that might be present.
    if (file.empty())
      GTEST_SKIP() << "real fixtures not present";
    const std::u16string path = test::u16(file.string());

    Win32EventLogService system;
    // Both sides wrap the same file path, and each Platform copy swaps only eventLog, so the log
    // service is the only difference between the two readers.
    SavedLogEventLogService systemFile(system, path);
    Platform systemPlatform = defaultPlatform();
    systemPlatform.eventLog = &systemFile;

    OfflineEventLogService offline(file.parent_path());
    SavedLogEventLogService offlineFile(offline, path);
    Platform offlinePlatform = defaultPlatform();
    offlinePlatform.eventLog = &offlineFile;

    TEventLog fromSystem(true, systemPlatform);
    TEventLog fromOffline(true, offlinePlatform);
    for (TEventLog *reader : {&fromSystem, &fromOffline}) {
      reader->SetSourceName(u"Application");
      EXPECT_EQ(reader->RefreshData(true), 0u) << name;
    }
    // The counts must match before records are compared index by index; DateTime is checked on its
    // own for a clearer message.
    ASSERT_EQ(fromSystem.RecordCount(), fromOffline.RecordCount()) << name;
    for (std::uint32_t i = 0; i < fromSystem.RecordCount(); ++i) {
      const TLogRecord a = fromSystem.GetRecord(static_cast<std::int32_t>(i));
      const TLogRecord b = fromOffline.GetRecord(static_cast<std::int32_t>(i));
      EXPECT_EQ(a.DateTime, b.DateTime) << name << " record " << i;
      EXPECT_TRUE(a.Source == b.Source && a.EventID == b.EventID && a.Username == b.Username &&
                  a.Description == b.Description && a.BinaryData == b.BinaryData)
          << name << " record " << i;
    }
  }
}

} // namespace
} // namespace quillmark
