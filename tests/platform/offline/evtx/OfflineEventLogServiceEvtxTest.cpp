// The offline event log service over .evtx files: served by their signature whatever their name,
// read both ways and by seek, channel logs opened by their channel names, and a Windows 7 system
// folder's logs found through its registry.
#include "platform/offline/OfflineSystem.h"
#include "platform/offline/evt/OfflineEventLogService.h"

#include "EvtxGenerator.h"
#include "RealFixtures.h"
#include "TestSupport.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quillmark {
namespace {

constexpr std::uint32_t forwards = eventlogSequentialRead | eventlogForwardsRead;
constexpr std::uint32_t backwards = eventlogSequentialRead | eventlogBackwardsRead;

// Record numbers of every record a read loop gets, one small buffer at a time.
std::vector<std::uint32_t> readAll(OfflineEventLogService &service, EventLogHandle log,
                                   std::uint32_t flags, std::uint32_t recordOffset = 0) {
  std::vector<std::uint32_t> numbers;
  std::vector<std::uint8_t> buffer(512);
  for (int guard = 0; guard < 1000000; ++guard) {
    std::uint32_t read = 0, needed = 0;
    if (!service.read(log, flags, recordOffset, buffer.data(),
                      static_cast<std::uint32_t>(buffer.size()), read, needed)) {
      if (service.lastError() != kErrorInsufficientBuffer)
        break;
      buffer.resize(needed);
      continue;
    }
    for (std::uint32_t at = 0; at < read; at += le::u32(&buffer[at]))
      numbers.push_back(le::u32(&buffer[at + 8]));
    flags = (flags & ~eventlogSeekRead) | eventlogSequentialRead;
  }
  return numbers;
}

std::vector<std::uint8_t> generated(std::uint32_t count, std::uint64_t firstId) {
  std::vector<EvtxGeneratedEvent> events(1);
  events[0].provider = u"Quill";
  events[0].values = {{0x01, {'x', 0, 0, 0}}};
  events[0].repeat = count;
  EvtxLayout layout;
  layout.firstRecordId = firstId;
  return writeEvtxLog(events, layout);
}

TEST(OfflineEventLogServiceEvtxTest, AnEvtxFileIsReadAsOneWhateverItsName) {
  test::TempFolder dir("evtx-names");
  const std::vector<std::uint8_t> bytes = generated(600, 41);
  for (const char *name : {"log.evtx", "Saved.EVT", "no-extension"}) {
    test::writeFile(dir.path() / name, bytes);
    OfflineEventLogService service({});
    const EventLogHandle log = service.openBackup((dir.path() / name).u16string());
    ASSERT_NE(log, noEventLog) << name << " error " << service.lastError();
    const std::vector<std::uint32_t> numbers = readAll(service, log, forwards);
    ASSERT_EQ(numbers.size(), 600u) << name;
    EXPECT_EQ(numbers.front(), 41u);
    EXPECT_EQ(numbers.back(), 640u);
    service.close(log);
  }
}

TEST(OfflineEventLogServiceEvtxTest, RecordsComeInNumberOrderBothWaysAndBySeek) {
  OfflineEventLogService service({});
  const EventLogHandle log = service.openBytes(generated(1500, 1));
  ASSERT_NE(log, noEventLog);
  std::vector<std::uint32_t> numbers = readAll(service, log, forwards);
  ASSERT_EQ(numbers.size(), 1500u);
  for (std::size_t i = 0; i < numbers.size(); ++i)
    ASSERT_EQ(numbers[i], i + 1);
  const EventLogHandle back = service.openBytes(generated(1500, 1));
  numbers = readAll(service, back, backwards);
  ASSERT_EQ(numbers.size(), 1500u);
  EXPECT_EQ(numbers.front(), 1500u);
  EXPECT_EQ(numbers.back(), 1u);
  // A seek read starts at that number and goes on in its direction.
  numbers = readAll(service, log, eventlogSeekRead | eventlogBackwardsRead, 1000);
  ASSERT_EQ(numbers.size(), 1000u);
  EXPECT_EQ(numbers.front(), 1000u);
  std::uint32_t read = 0, needed = 0;
  std::vector<std::uint8_t> buffer(4096);
  EXPECT_FALSE(service.read(log, eventlogSeekRead | eventlogForwardsRead, 1501, buffer.data(), 4096,
                            read, needed));
  EXPECT_EQ(service.lastError(), kErrorInvalidParameter);
}

// Every record a whole read delivers, bytes and all.
std::vector<std::uint8_t> readBytes(OfflineEventLogService &service, EventLogHandle log,
                                    std::uint32_t flags) {
  std::vector<std::uint8_t> all, buffer(4096);
  for (;;) {
    std::uint32_t read = 0, needed = 0;
    if (!service.read(log, flags, 0, buffer.data(), static_cast<std::uint32_t>(buffer.size()), read,
                      needed)) {
      if (service.lastError() != kErrorInsufficientBuffer)
        break;
      buffer.resize(needed);
      continue;
    }
    all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read));
  }
  return all;
}

// A file is read a chunk at a time through each handle's window: what it delivers is what the
// same bytes in memory deliver, both ways, and what damage cost is told as skipped records.
TEST(OfflineEventLogServiceEvtxTest, AFileReadByChunksGivesWhatItsBytesGiveAndCountsTheLost) {
  test::TempFolder dir("evtx-window");
  std::vector<EvtxGeneratedEvent> events(1);
  events[0].provider = u"Quill";
  events[0].values = {{0x01, {'x', 0, 'y', 0, 0, 0}}};
  events[0].repeat = 2000;
  EvtxLayout layout;
  layout.badHeaderChecksums = {1};
  layout.badRecordSizes = {10, 11};
  layout.badRecords = {500};
  const std::vector<std::uint8_t> bytes = writeEvtxLog(events, layout);
  test::writeFile(dir.path() / "damaged.evtx", bytes);
  for (const std::uint32_t flags : {forwards, backwards}) {
    OfflineEventLogService service({});
    const EventLogHandle file = service.openBackup((dir.path() / "damaged.evtx").u16string());
    ASSERT_NE(file, noEventLog) << service.lastReason();
    const EventLogHandle memory = service.openBytes(bytes);
    ASSERT_NE(memory, noEventLog);
    const std::vector<std::uint8_t> fromFile = readBytes(service, file, flags);
    EXPECT_EQ(fromFile, readBytes(service, memory, flags));
    EXPECT_EQ(readAll(service, service.openBackup((dir.path() / "damaged.evtx").u16string()), flags)
                  .size(),
              1997u);
    EXPECT_EQ(service.skippedRecords(file), 3u);
    EXPECT_EQ(service.skippedRecords(memory), 3u);
  }
}

// Records that frame but do not decode are found as a handle reads their chunk: each handle on
// the shared image counts them once, a read passes over them (a seek to one finds no record,
// as for a number no record has), and a file none of whose records decodes is refused.
TEST(OfflineEventLogServiceEvtxTest, UndecodableRecordsAreCountedByEachHandleThatReadsThem) {
  test::TempFolder dir("evtx-undecodable");
  std::vector<EvtxGeneratedEvent> events(1);
  events[0].provider = u"Quill";
  events[0].values = {{0x01, {'x', 0, 0, 0}}};
  events[0].repeat = 1500;
  EvtxLayout layout;
  layout.badRecordSizes = {7};
  layout.badRecords = {1, 900, 1500};
  test::writeFile(dir.path() / "log.evtx", writeEvtxLog(events, layout));
  const std::u16string path = (dir.path() / "log.evtx").u16string();
  OfflineEventLogService service({});
  const EventLogHandle first = service.openBackup(path);
  const EventLogHandle second = service.openBackup(path);
  ASSERT_NE(first, noEventLog);
  ASSERT_NE(second, noEventLog);
  // Before a read only the record that is not whole is known lost.
  EXPECT_EQ(service.skippedRecords(first), 1u);
  std::vector<std::uint32_t> numbers = readAll(service, first, backwards);
  ASSERT_EQ(numbers.size(), 1496u);
  EXPECT_EQ(numbers.front(), 1499u);
  EXPECT_EQ(numbers.back(), 2u);
  EXPECT_EQ(service.skippedRecords(first), 4u);
  EXPECT_EQ(service.skippedRecords(second), 1u);
  // Read again from the start, nothing more is counted.
  EXPECT_EQ(readAll(service, first, eventlogSeekRead | eventlogForwardsRead, 2).size(), 1496u);
  EXPECT_EQ(service.skippedRecords(first), 4u);

  std::uint8_t buffer[4096];
  std::uint32_t read = 0, needed = 0;
  EXPECT_FALSE(service.read(second, eventlogSeekRead | eventlogForwardsRead, 900, buffer,
                            sizeof buffer, read, needed));
  EXPECT_EQ(service.lastError(), kErrorInvalidParameter);
  ASSERT_TRUE(service.read(second, eventlogSeekRead | eventlogForwardsRead, 899, buffer,
                           sizeof buffer, read, needed));
  // The record after 899 in the buffer is 901.
  ASSERT_GT(read, le::u32(buffer));
  EXPECT_EQ(le::u32(buffer + 8), 899u);
  EXPECT_EQ(le::u32(buffer + le::u32(buffer) + 8), 901u);
  EXPECT_EQ(readAll(service, second, forwards).back(), 1499u);
  // This handle read from 899 on: record 1's chunk was never decoded through it.
  EXPECT_EQ(service.skippedRecords(second), 3u);

  // Every record framed, none decoding: damaged, not empty.
  EvtxLayout allBad;
  for (std::uint64_t id = 1; id <= 20; ++id)
    allBad.badRecords.push_back(id);
  events[0].repeat = 20;
  EXPECT_EQ(service.openBytes(writeEvtxLog(events, allBad)), noEventLog);
  EXPECT_EQ(service.lastError(), kErrorEventLogFileCorrupt);
}

TEST(OfflineEventLogServiceEvtxTest, ACancelFlagStopsTheLoadingOfAnEvtxFileBetweenChunks) {
  test::TempFolder dir("evtx-cancel");
  const std::vector<std::uint8_t> bytes = generated(5000, 1);
  const std::size_t chunks = (bytes.size() - 0x1000) / 0x10000;
  ASSERT_GE(chunks, 3u);
  const std::u16string path = (dir.path() / "big.evtx").u16string();
  test::writeFile(dir.path() / "big.evtx", bytes);

  std::atomic<bool> cancel{true};
  OfflineEventLogService service({});
  std::size_t chunksStarted = 0;
  service.setBeforeChunkHook([&] {
    // Set midway: after the second chunk has been read.
    if (++chunksStarted == 3)
      cancel = true;
  });
  service.setCancelFlag(&cancel);
  // Set before the open: not one chunk is read.
  EXPECT_EQ(service.openBackup(path), noEventLog);
  EXPECT_EQ(service.lastError(), kErrorCancelled);
  EXPECT_NE(service.lastReason().find("cancelled"), std::string::npos) << service.lastReason();
  EXPECT_EQ(chunksStarted, 1u);

  chunksStarted = 0;
  cancel = false;
  EXPECT_EQ(service.openBackup(path), noEventLog);
  EXPECT_EQ(service.lastError(), kErrorCancelled);
  EXPECT_EQ(chunksStarted, 3u);

  // Cleared, or no flag at all: the file loads whole; a cancelled load left nothing behind that
  // a later open would take for the file.
  chunksStarted = 0;
  cancel = false;
  service.setBeforeChunkHook({});
  for (const bool withFlag : {true, false}) {
    service.setCancelFlag(withFlag ? &cancel : nullptr);
    const EventLogHandle log = service.openBackup(path);
    ASSERT_NE(log, noEventLog) << service.lastError();
    EXPECT_EQ(readAll(service, log, forwards).size(), 5000u);
    service.close(log);
  }
}

TEST(OfflineEventLogServiceEvtxTest, ADamagedEvtxFileIsRefusedAsCorrupt) {
  OfflineEventLogService service({});
  std::vector<std::uint8_t> bytes = generated(3, 1);
  bytes[0x1000] = 'X'; // the only chunk's signature
  EXPECT_EQ(service.openBytes(bytes), noEventLog);
  EXPECT_EQ(service.lastError(), kErrorEventLogFileCorrupt);
}

// A modern system folder: logs registered with and without a File value, and channel logs that
// only the channel folder holds.
class OfflineEventLogServiceChannelTest : public ::testing::Test {
protected:
  OfflineEventLogServiceChannelTest() {
    const std::string reg =
        "Windows Registry Editor Version 5.00\r\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application]\r\n"
        "\"File\"=\"%SystemRoot%\\\\System32\\\\winevt\\\\Logs\\\\Application.evtx\"\r\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\NoFile]\r\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Gone]\r\n"
        "\"File\"=\"%SystemRoot%\\\\System32\\\\winevt\\\\Logs\\\\Missing.evtx\"\r\n";
    test::writeFile(root.path() / "System32" / "config" / "SYSTEM.reg",
                    std::vector<std::uint8_t>(reg.begin(), reg.end()));
    const auto logs = root.path() / "System32" / "winevt" / "Logs";
    test::writeFile(logs / "Application.evtx", generated(5, 1));
    test::writeFile(logs / "NoFile.evtx", generated(6, 1));
    // Gone's key names another file: the registry's word stands, and this one is not Gone's.
    test::writeFile(logs / "Gone.evtx", generated(7, 1));
    test::writeFile(logs / "Quill-Test%4Operational.evtx", generated(8, 1));
  }
  std::size_t count(const std::u16string &name) {
    const EventLogHandle log = system.eventLog().open(u"", name);
    if (log == noEventLog)
      return 0;
    const std::size_t records = readAll(system.eventLog(), log, backwards).size();
    system.eventLog().close(log);
    return records;
  }
  test::TempFolder root{"channel-service"};
  OfflineSystem system{root.path()};
};

TEST_F(OfflineEventLogServiceChannelTest, AChannelNameOpensTheChannelFoldersFile) {
  EXPECT_EQ(count(u"Quill-Test/Operational"), 8u);
  EXPECT_EQ(count(u"quill-test/OPERATIONAL"), 8u);
  EXPECT_EQ(count(u"Application"), 5u);
  // A registered log without a File value is kept under its own name.
  EXPECT_EQ(count(u"NoFile"), 6u);
  // A name that is neither registered nor a channel opens the Application log, as ever.
  EXPECT_EQ(count(u"Nowhere/Operational"), 5u);
}

TEST_F(OfflineEventLogServiceChannelTest, ARegisteredLogWhoseFileIsMissingSaysWhy) {
  OfflineEventLogService &service = system.eventLog();
  EXPECT_EQ(service.open(u"", u"Gone"), noEventLog);
  EXPECT_EQ(service.lastError(), kErrorFileNotFound);
  EXPECT_NE(service.lastReason().find("Missing.evtx"), std::string::npos) << service.lastReason();
  EXPECT_EQ(service.logFileOf(u"Gone"), u"");
}

TEST_F(OfflineEventLogServiceChannelTest, ListsTheChannelsAndNamesEachLogsFile) {
  OfflineEventLogService &service = system.eventLog();
  const std::vector<ChannelLogFile> expected = {
      {u"Application", u"System32/winevt/Logs/Application.evtx"},
      {u"Gone", u"System32/winevt/Logs/Gone.evtx"},
      {u"NoFile", u"System32/winevt/Logs/NoFile.evtx"},
      {u"Quill-Test/Operational", u"System32/winevt/Logs/Quill-Test%4Operational.evtx"},
  };
  EXPECT_EQ(service.channelLogs(), expected);
  EXPECT_EQ(service.logFileOf(u"Application"), u"System32/winevt/Logs/Application.evtx");
  EXPECT_EQ(service.logFileOf(u"NoFile"), u"System32/winevt/Logs/NoFile.evtx");
  EXPECT_EQ(service.logFileOf(u"Quill-Test/Operational"),
            u"System32/winevt/Logs/Quill-Test%4Operational.evtx");
}

TEST(OfflineEventLogServiceEvtxTest, AWindows7FolderListsItsLogsThroughItsRegistry) {
  test::TempFolder root("win7");
  struct Log {
    const char16_t *name;
    const char *fixture;
    const char *file;
    std::size_t count;
  };
  const Log logs[] = {{u"System", "evtx/system.evtx", "System.evtx", 1881},
                      {u"Security", "evtx/security.evtx", "Security.evtx", 2261},
                      {u"Application", "evtx/Application_no_crc32.evtx", "Application.evtx", 17}};
  for (const Log &l : logs) {
    const auto fixture = test::realFixture(l.fixture);
    if (fixture.empty())
      GTEST_SKIP() << "no real .evtx fixtures";
    test::writeFile(root.path() / "System32" / "winevt" / "Logs" / l.file, test::readFile(fixture));
  }
  if (!quillmark::testing::unpackRealHive(root.path() / "System32" / "config" / "SYSTEM"))
    GTEST_SKIP() << "no real Windows 7 hive";
  OfflineSystem system(root.path());
  OfflineEventLogService &service = system.eventLog();
  for (const Log &l : logs) {
    const EventLogHandle log = service.open(u"", l.name);
    ASSERT_NE(log, noEventLog) << l.file << " error " << service.lastError();
    EXPECT_EQ(readAll(service, log, backwards).size(), l.count) << l.file;
    service.close(log);
  }
}

} // namespace
} // namespace quillmark
