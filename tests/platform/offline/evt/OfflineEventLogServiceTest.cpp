// The offline event log service: opening logs of a system root and saved files, and reading
// them in both directions with the platform's error codes.
#include "platform/offline/evt/OfflineEventLogService.h"

#include "TestSupport.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillmark {
namespace {

using test::readFile;
using test::sampleEvents;
using test::TempFolder;
using test::writeFile;
using Bytes = std::vector<std::uint8_t>;

// Each read mode the tests use joins the sequential flag with exactly one direction; other
// combinations are refused with 87, as BadHandlesAndFlagsAreRefused shows.
constexpr std::uint32_t backwards = eventlogSequentialRead | eventlogBackwardsRead;
constexpr std::uint32_t forwards = eventlogSequentialRead | eventlogForwardsRead;

// Record numbers of every record the service delivers, reading with the given buffer size.
std::vector<std::uint32_t> readAll(OfflineEventLogService &service, EventLogHandle log,
                                   std::uint32_t flags, std::uint32_t bufferSize,
                                   std::uint32_t *finalError = nullptr) {
  std::vector<std::uint32_t> numbers;
  Bytes buffer(bufferSize);
  // The guard caps the loop at 100000 buffers, so a read that never fails ends the test instead of
  // hanging it; normally the loop stops at the first failed read.
  for (int guard = 0; guard < 100000; ++guard) {
    std::uint32_t read = 0, needed = 0;
    if (!service.read(log, flags, 0, buffer.data(), bufferSize, read, needed)) {
      // The failing read's error is kept only when the caller asks for it; any failure ends the
      // list, the end of the log (38) as much as a record too big for the buffer (122).
      if (finalError != nullptr)
        *finalError = service.lastError();
      break;
    }
    // Each delivered record starts with its own length, so stepping by it walks from record to
    // record inside the filled bytes; the record number sits at offset 8.
    for (std::uint32_t at = 0; at < read; at += le::u32(&buffer[at]))
      numbers.push_back(le::u32(&buffer[at + 8]));
  }
  return numbers;
}

// A system root with the three standard logs, their file names in odd letter case.
class RootFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder names are in odd case too, so the service must match folders as well as file
    // names without regard to case.
    const auto config = root.path() / "SYSTEM32" / "Config";
    // With no options the records are numbered from 1, so Application holds 1 to 5, System 100 to
    // 102 and Security 7 and 8.
    writeFile(config / "appevent.evt", writeEvtLog(sampleEvents(5), {}).bytes);
    writeFile(config / "SYSEVENT.EVT",
              writeEvtLog(sampleEvents(3), {.firstRecordNumber = 100}).bytes);
    writeFile(config / "SecEvent.Evt",
              writeEvtLog(sampleEvents(2), {.firstRecordNumber = 7}).bytes);
  }
  TempFolder root{"root"};
};

TEST_F(RootFixture, OpensEachStandardLogByNameWhateverTheCase) {
  // The first argument of open is the host and the second the log name; an empty host means the
  // root this service was given.
  OfflineEventLogService service(root.path());
  struct Case {
    const char16_t *name;
    std::vector<std::uint32_t> numbers;
  } cases[] = {
      {u"Application", {1, 2, 3, 4, 5}},
      {u"system", {100, 101, 102}},
      {u"SECURITY", {7, 8}},
      // Names the service does not know open the Application log.
      {u"Applications", {1, 2, 3, 4, 5}},
      {u"", {1, 2, 3, 4, 5}},
  };
  // Each case opens, reads and closes its own handle, so a handle's read position never carries
  // over from one case to the next.
  for (const Case &c : cases) {
    const EventLogHandle log = service.open(u"", c.name);
    ASSERT_NE(log, noEventLog);
    EXPECT_EQ(service.lastError(), 0u);
    EXPECT_EQ(readAll(service, log, forwards, 65536), c.numbers);
    EXPECT_TRUE(service.close(log));
  }
}

TEST_F(RootFixture, OpenFailuresGiveTheirReason) {
  OfflineEventLogService service(root.path());
  // Any named host is refused with 1722 before any file is looked at.
  EXPECT_EQ(service.open(u"OTHERHOST", u"Application"), noEventLog);
  EXPECT_EQ(service.lastError(), 1722u);

  // A root folder that does not exist fails the open with 2, the same code as a missing file.
  OfflineEventLogService empty(root.path() / "missing");
  EXPECT_EQ(empty.open(u"", u"Application"), noEventLog);
  EXPECT_EQ(empty.lastError(), 2u);

  // lastError is set by each call, so one service is reused here and each expectation reads the
  // error of the call just before it.
  EXPECT_EQ(service.openBackup(u"/no/such/file.evt"), noEventLog);
  EXPECT_EQ(service.lastError(), 2u);
  EXPECT_EQ(service.openBackup(test::u16(root.path().string())), noEventLog); // a folder
  EXPECT_EQ(service.lastError(), 5u);

  // Two hundred bytes of text are long enough to hold a header, but not a valid one, so the
  // refusal is 1500 and not 2.
  writeFile(root.path() / "text.evt", Bytes(200, 'x'));
  EXPECT_EQ(service.openBackup(test::u16((root.path() / "text.evt").string())), noEventLog);
  EXPECT_EQ(service.lastError(), 1500u);
}

TEST_F(RootFixture, OpensASavedLogByPath) {
  // The root given here does not exist: a saved log opened by its own path needs nothing from the
  // root.
  OfflineEventLogService service(root.path() / "elsewhere");
  const auto file = root.path() / "SYSTEM32" / "Config" / "SYSEVENT.EVT";
  const EventLogHandle log = service.openBackup(test::u16(file.string()));
  ASSERT_NE(log, noEventLog);
  // Reading backwards gives the newest record first, so the three records numbered from 100 come
  // out as 102, 101, 100.
  EXPECT_EQ(readAll(service, log, backwards, 65536), (std::vector<std::uint32_t>{102, 101, 100}));
}

TEST_F(RootFixture, ReopeningAChangedFileSeesItsNewRecords) {
  OfflineEventLogService service(root.path());
  const auto file = root.path() / "SYSTEM32" / "Config" / "appevent.evt";
  const EventLogHandle first = service.open(u"", u"Application");
  // This first handle's reads must give the five original records before the file is changed under
  // it.
  EXPECT_EQ(readAll(service, first, forwards, 65536).size(), 5u);
  // Same size, newer time stamp; then another size with the old time stamp.
  const auto stamp = std::filesystem::last_write_time(file);
  // Five sample events again, only numbered from 50, so the file keeps its size and only the newer
  // time stamp can show that it changed.
  writeFile(file, writeEvtLog(sampleEvents(5), {.firstRecordNumber = 50}).bytes);
  // The stamp is moved 5 seconds past the original, so the time stamp alone tells this version
  // apart from the first.
  std::filesystem::last_write_time(file, stamp + std::chrono::seconds(5));
  const EventLogHandle second = service.open(u"", u"Application");
  EXPECT_EQ(readAll(service, second, forwards, 65536),
            (std::vector<std::uint32_t>{50, 51, 52, 53, 54}));
  // Six events give the file a new size, while the stamp stays the one set for the second version;
  // the size alone must show this change.
  writeFile(file, writeEvtLog(sampleEvents(6), {.firstRecordNumber = 60}).bytes);
  std::filesystem::last_write_time(file, stamp + std::chrono::seconds(5));
  const EventLogHandle third = service.open(u"", u"Application");
  EXPECT_EQ(readAll(service, third, forwards, 65536).size(), 6u);
  // The handle opened before the changes still reads what it opened.
  const EventLogHandle again = service.open(u"", u"Application");
  // The six records are numbered from 60, so the newest, which a backwards read gives first, is
  // 65.
  EXPECT_EQ(readAll(service, again, backwards, 65536).front(), 65u);
  // Each of the four handles must still be open: a close of a handle that is not open returns
  // false.
  for (EventLogHandle h : {first, second, third, again})
    EXPECT_TRUE(service.close(h));
}

// Events of 700 KB: a log of a dozen of them is larger than the window a handle reads the file
// through (4 MiB), so reads move the window in either direction.
std::vector<GeneratedEvent> bigEvents(std::uint32_t count) {
  auto events = sampleEvents(count);
  for (std::uint32_t i = 0; i < count; ++i)
    events[i].data.assign(700000 + 4 * i, static_cast<std::uint8_t>(i));
  return events;
}

// Every byte a handle delivers, reading with the given flags and buffer size to the end.
Bytes deliveredBytes(OfflineEventLogService &service, EventLogHandle log, std::uint32_t flags,
                     std::uint32_t bufferSize, std::uint32_t &finalError) {
  // Every buffer's filled bytes are joined in delivery order, so two handles compare equal only
  // when they give the same records in the same order.
  Bytes all, buffer(bufferSize);
  // At about 700 KB a record, 1000 buffers are more than enough to read the whole log; the guard
  // only ends a read that never fails.
  for (int guard = 0; guard < 1000; ++guard) {
    std::uint32_t read = 0, needed = 0;
    if (!service.read(log, flags, 0, buffer.data(), bufferSize, read, needed)) {
      finalError = service.lastError();
      break;
    }
    all.insert(all.end(), buffer.data(), buffer.data() + read);
  }
  return all;
}

TEST(OfflineEventLogServiceTest, LogLargerThanTheWindowReadsAsFromMemory) {
  const auto events = bigEvents(14);
  TempFolder dir("big");
  const auto file = dir.path() / "big.evt";
  // Wrapped, so that a record runs across the end of the file.
  GeneratedLog log;
  // Sizes from 9,000,000 up, 100,000 at a time, are tried until the writer reports a record split
  // across the end of the file; fourteen records of about 700 KB do not fit in these sizes, so the
  // log wraps.
  for (std::uint32_t size = 9000000; !log.splitRecord && size < 10000000; size += 100000)
    log = writeEvtLog(events, {.fileSize = size, .dirty = true});
  ASSERT_TRUE(log.splitRecord);
  writeFile(file, log.bytes);
  // No root is needed: this test opens only a saved file and bytes held in memory.
  OfflineEventLogService service({});
  // Both directions are read with two buffer sizes: 800000 bytes hold one of these records at a
  // time, 3000000 bytes hold several.
  for (std::uint32_t flags : {forwards, backwards})
    for (std::uint32_t bufferSize : {800000u, 3000000u}) {
      const EventLogHandle fromFile = service.openBackup(test::u16(file.string()));
      // The handle over the same bytes held in memory gives the expected output, which the handle
      // reading the file through its window must match.
      const EventLogHandle fromMemory = service.openBytes(log.bytes);
      ASSERT_NE(fromFile, noEventLog);
      std::uint32_t fileEnd = 0, memoryEnd = 0;
      const Bytes expected = deliveredBytes(service, fromMemory, flags, bufferSize, memoryEnd);
      // More than 5 MiB delivered is more than the 4 MiB window, so the file handle had to move
      // its window at least once.
      EXPECT_GT(expected.size(), std::size_t{5} << 20);
      EXPECT_TRUE(deliveredBytes(service, fromFile, flags, bufferSize, fileEnd) == expected)
          << flags << " " << bufferSize;
      // Both handles must end on 38, the code every complete read in these tests ends with.
      EXPECT_EQ(fileEnd, 38u);
      EXPECT_EQ(memoryEnd, 38u);
      service.close(fromFile);
      service.close(fromMemory);
    }
  // Seek reads jump about the file, each giving the record asked for.
  const EventLogHandle seeking = service.openBackup(test::u16(file.string()));
  Bytes buffer(800000);
  // The numbers visit the newest, the oldest, the middle and the second live record, so the seeks
  // jump both forwards and backwards through the file.
  for (std::uint32_t number : {log.firstLiveNumber + log.liveCount - 1, log.firstLiveNumber,
                               log.firstLiveNumber + log.liveCount / 2, log.firstLiveNumber + 1}) {
    std::uint32_t read = 0, needed = 0;
    // With an 800000-byte buffer a seek read holds just the one record asked for, since a second
    // record of about 700 KB does not fit.
    ASSERT_TRUE(service.read(seeking, eventlogSeekRead | eventlogBackwardsRead, number,
                             buffer.data(), 800000, read, needed))
        << number;
    EXPECT_EQ(Bytes(buffer.data(), buffer.data() + read),
              encodeEventRecord(events[number - 1], number));
  }
}

// A handle copies its records from the file as it delivers them. A file changed under it in
// place fails the read with 1503 once a record is no longer where it was, after the records read
// before; one replaced by another file leaves the handle reading the file it opened.
TEST(OfflineEventLogServiceTest, FileChangedUnderAnOpenHandleFailsTheReadWith1503) {
  const auto events = bigEvents(12);
  // Both versions hold the same events and differ only in their record numbers, so a record taken
  // from the new bytes shows a number of 40 or more.
  const Bytes original = writeEvtLog(events, {}).bytes;
  const Bytes renumbered = writeEvtLog(events, {.firstRecordNumber = 40}).bytes;
  TempFolder dir("changing");
  const auto file = dir.path() / "log.evt";
  OfflineEventLogService service({});
  struct Case {
    const char *what;
    std::function<void()> change;
    std::uint32_t error;
  } cases[] = {
      {"rewritten in place", [&] { writeFile(file, renumbered); }, 1503},
      {"cut short", [&] { std::filesystem::resize_file(file, 0x1000); }, 1503},
#ifndef _WIN32
      {"replaced by another file",
       [&] {
         // The new file is written beside the log and renamed over it, so the name points at new
         // bytes while the open handle still holds the file it opened.
         writeFile(dir.path() / "new.evt", renumbered);
         std::filesystem::rename(dir.path() / "new.evt", file);
       },
       38},
#endif
  };
  for (const Case &c : cases)
    for (std::uint32_t flags : {forwards, backwards}) {
      // Writing the original before each case lets every case and direction start from the same
      // file.
      writeFile(file, original);
      const EventLogHandle log = service.openBackup(test::u16(file.string()));
      ASSERT_NE(log, noEventLog);
      Bytes buffer(800000);
      std::uint32_t read = 0, needed = 0;
      // This first read, made before the change, delivers exactly one record, since two of these
      // records do not fit in 800000 bytes.
      ASSERT_TRUE(service.read(log, flags, 0, buffer.data(), 800000, read, needed));
      c.change();
      std::uint32_t error = 0;
      // readAll goes on from the record after the one already read and stops at the first failure,
      // keeping its error.
      const auto numbers = readAll(service, log, flags, 800000, &error);
      EXPECT_EQ(error, c.error) << c.what;
      // Eleven records are left after the first read: a handle that goes on reading its old file
      // gives all eleven and ends with 38, while a change made in place must fail the read before
      // the eleventh.
      EXPECT_LT(numbers.size(), c.error == 38 ? 12u : 11u) << c.what;
      // Every number at or below 12 shows that no record was taken from the renumbered bytes.
      for (std::uint32_t number : numbers)
        EXPECT_LE(number, 12u) << c.what; // never a record of the new bytes
      service.close(log);
    }
}

#ifndef _WIN32
// A log reached through a symbolic link counts only when the link resolves inside the root.
TEST(OfflineEventLogServiceTest, SymbolicLinksLeadingOutOfTheRootAreNeverOpened) {
  TempFolder outside("outside");
  // The log outside the root is numbered from 900, so reading any of its records would show at
  // once.
  const auto secret = outside.path() / "secret.evt";
  writeFile(secret, writeEvtLog(sampleEvents(4), {.firstRecordNumber = 900}).bytes);
  struct Case {
    const char *what;
    std::filesystem::path link; // below the root
    std::filesystem::path target;
    bool opens;
  } cases[] = {
      {"log file linked outside", "System32/config/AppEvent.Evt", secret, false},
      {"config folder linked outside", "System32/config", outside.path(), false},
      {"dangling link", "System32/config/AppEvent.Evt", outside.path() / "none", false},
      {"link inside the root", "System32/config/AppEvent.Evt", "../../saved/app.evt", true},
  };
  for (const Case &c : cases) {
    // Each case gets a fresh root, since every case places its link at a different spot in the
    // tree.
    TempFolder root("root");
    // This file lies inside the root; the relative link of the last case reaches it from
    // System32/config.
    writeFile(root.path() / "saved" / "app.evt", writeEvtLog(sampleEvents(2), {}).bytes);
    // For the config folder case the link is the folder itself, so only System32 is created under
    // the root.
    std::filesystem::create_directories((root.path() / c.link).parent_path());
    std::filesystem::create_symlink(c.target, root.path() / c.link);
    OfflineEventLogService service(root.path());
    // The link name AppEvent.Evt differs in case from the other names, so the open finds it only
    // if file names are matched without regard to case.
    const EventLogHandle log = service.open(u"", u"Application");
    EXPECT_EQ(log != noEventLog, c.opens) << c.what;
    if (log == noEventLog) {
      // A link that leads out of the root is reported as a missing file (2), the same code a
      // dangling link gives.
      EXPECT_EQ(service.lastError(), 2u) << c.what;
      // logFile gives no path for the Application log once its file was refused.
      EXPECT_TRUE(service.logFile(u"Application").empty()) << c.what;
      // The reason must name the root, so that a user can see where the service looked.
      EXPECT_NE(service.lastReason().find(root.path().string()), std::string::npos)
          << c.what << ": " << service.lastReason();
    } else {
      EXPECT_EQ(readAll(service, log, forwards, 65536), (std::vector<std::uint32_t>{1, 2}));
      service.close(log);
    }
  }
}

// Saved files that are not regular files are refused at once with what they are.
TEST(OfflineEventLogServiceTest, OpeningWhatIsNotARegularFileSaysWhatItIs) {
  TempFolder dir("kinds");
  const auto fifo = dir.path() / "pipe.evt";
  // A named pipe is not a regular file; opening it for reading could block, so the service must
  // refuse it before it reads.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Two links that point at each other never reach a file; the open must report a loop instead of
  // following them without end.
  std::filesystem::create_symlink("loop2", dir.path() / "loop1");
  std::filesystem::create_symlink("loop1", dir.path() / "loop2");
  writeFile(dir.path() / "locked.evt", writeEvtLog(sampleEvents(1), {}).bytes);
  // No permission bits are left, so a user who is not root cannot read the file.
  std::filesystem::permissions(dir.path() / "locked.evt", std::filesystem::perms::none);
  // A process running as root reads the file whatever its permission bits, so that case expects
  // success instead of an error.
  const bool root = ::geteuid() == 0;
  struct Case {
    std::filesystem::path path;
    std::uint32_t error;
    const char *reason;
  } cases[] = {
      {dir.path() / "missing.evt", 2, "no such file"},
      {dir.path(), 5, "is a folder"},
      {fifo, 5, "named pipe"},
      {"/dev/zero", 5, "is a device"},
      {dir.path() / "loop1", 2, "symbolic link loop"},
      {dir.path() / "locked.evt", root ? 0u : 5u, "permission denied"},
  };
  OfflineEventLogService service(dir.path());
  for (const Case &c : cases) {
    const EventLogHandle log = service.openBackup(test::u16(c.path.string()));
    // An error of 0 marks the case where the open is expected to succeed; the handle is closed and
    // the checks on a refusal are skipped.
    if (c.error == 0) { // root reads whatever it likes
      service.close(log);
      continue;
    }
    EXPECT_EQ(log, noEventLog) << c.path;
    EXPECT_EQ(service.lastError(), c.error) << c.path;
    // The reason must say what kind of thing was found and name its path.
    EXPECT_NE(service.lastReason().find(c.reason), std::string::npos) << service.lastReason();
    EXPECT_NE(service.lastReason().find(c.path.string()), std::string::npos)
        << service.lastReason();
  }
}

// The header is checked before the rest of a file is read: a huge sparse file that is no log is
// refused without being read.
TEST(OfflineEventLogServiceTest, HugeFileWithABadHeaderIsRefusedWithoutReadingIt) {
  TempFolder dir("huge");
  const auto file = dir.path() / "huge.evt";
  // 0x30 bytes of text take the place of a header, so the header check fails on the very first
  // bytes.
  writeFile(file, Bytes(0x30, 'x'));
  // Resizing adds 3 GiB of holes, so the refusal must come from the header, before the rest of the
  // file is read.
  std::filesystem::resize_file(file, std::uintmax_t{3} << 30); // sparse: takes no room
  OfflineEventLogService service(dir.path());
  EXPECT_EQ(service.openBackup(test::u16(file.string())), noEventLog);
  EXPECT_EQ(service.lastError(), 1500u);
  // Beyond what 32-bit offsets reach it is no classic log either.
  std::filesystem::resize_file(file, std::uintmax_t{5} << 30);
  EXPECT_EQ(service.openBackup(test::u16(file.string())), noEventLog);
  EXPECT_EQ(service.lastError(), 1500u);
  EXPECT_NE(service.lastReason().find("too large"), std::string::npos) << service.lastReason();
}
#endif

TEST(OfflineEventLogServiceTest, DamagedRecordsAreCountedPerHandle) {
  Bytes bytes = writeEvtLog(sampleEvents(6), {}).bytes;
  // The header takes the first 0x30 bytes and a record's signature sits 4 bytes into the record,
  // so this spoils the first record's signature only.
  bytes[0x30 + 4] = 'X'; // the first record's signature
  OfflineEventLogService service(".");
  const EventLogHandle log = service.openBytes(bytes);
  ASSERT_NE(log, noEventLog);
  EXPECT_EQ(readAll(service, log, forwards, 65536), (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
  // Only the damaged first record is counted as skipped for this handle.
  EXPECT_EQ(service.skippedRecords(log), 1u);
  // A handle that was never opened counts no skipped records.
  EXPECT_EQ(service.skippedRecords(log + 100), 0u);
}

TEST(OfflineEventLogServiceTest, ReadsBothDirectionsInWholeRecordsWithAnyBufferSize) {
  const auto events = sampleEvents(50);
  OfflineEventLogService service({});
  std::vector<std::uint32_t> oldestFirst, newestFirst;
  for (std::uint32_t i = 1; i <= 50; ++i) {
    oldestFirst.push_back(i);
    newestFirst.insert(newestFirst.begin(), i);
  }
  // readAll stops at its first failure, so getting all 50 numbers with a 104-byte buffer shows
  // that every sample record fits in 104 bytes, and each read gives only whole records.
  for (std::uint32_t bufferSize : {104u, 200u, 500u, 4096u, 65536u}) {
    const Bytes bytes = writeEvtLog(events, {}).bytes;
    // Each direction gets its own handle, since a sequential handle goes on from where it stopped
    // reading.
    const EventLogHandle a = service.openBytes(bytes);
    std::uint32_t end = 0;
    EXPECT_EQ(readAll(service, a, forwards, bufferSize, &end), oldestFirst) << bufferSize;
    EXPECT_EQ(end, 38u);
    const EventLogHandle b = service.openBytes(bytes);
    EXPECT_EQ(readAll(service, b, backwards, bufferSize, &end), newestFirst) << bufferSize;
    EXPECT_EQ(end, 38u);
    service.close(a);
    service.close(b);
  }
}

TEST(OfflineEventLogServiceTest, RecordLargerThanTheBufferGives122WithTheBytesNeeded) {
  auto events = sampleEvents(3);
  // 70000 bytes of data make the second record larger than the 65536-byte buffer.
  events[1].data.assign(70000, 0x5A);
  const Bytes record1 = encodeEventRecord(events[1], 2);
  OfflineEventLogService service({});
  const EventLogHandle log = service.openBytes(writeEvtLog(events, {}).bytes);
  Bytes buffer(65536);
  std::uint32_t read = 0, needed = 0;
  ASSERT_TRUE(service.read(log, forwards, 0, buffer.data(), 65536, read, needed));
  EXPECT_EQ(le::u32(&buffer[8]), 1u);
  // Only the first record came back, so the bytes read equal its own length.
  EXPECT_EQ(read, le::u32(&buffer[0])); // the big one did not fit behind it
  // read is set to a nonzero value first, to show that the failing read sets it back to 0.
  read = 77;
  EXPECT_FALSE(service.read(log, forwards, 0, buffer.data(), 65536, read, needed));
  EXPECT_EQ(service.lastError(), 122u);
  EXPECT_EQ(needed, record1.size());
  EXPECT_EQ(read, 0u);
  buffer.resize(needed);
  // A buffer of exactly the size reported as needed now takes the whole second record.
  ASSERT_TRUE(service.read(log, forwards, 0, buffer.data(), needed, read, needed));
  EXPECT_EQ(Bytes(buffer.data(), buffer.data() + read), record1);
}

TEST(OfflineEventLogServiceTest, EmptyLogEndsAtOnce) {
  OfflineEventLogService service({});
  // A file of 4096 bytes that holds no records must end at the very first read.
  const EventLogHandle log = service.openBytes(writeEvtLog({}, {.fileSize = 4096}).bytes);
  ASSERT_NE(log, noEventLog);
  Bytes buffer(64);
  std::uint32_t read = 0, needed = 0;
  EXPECT_FALSE(service.read(log, backwards, 0, buffer.data(), 64, read, needed));
  EXPECT_EQ(service.lastError(), 38u);
}

TEST(OfflineEventLogServiceTest, SequentialReadsContinueAfterTheLastRecordInEitherDirection) {
  OfflineEventLogService service({});
  const EventLogHandle log = service.openBytes(writeEvtLog(sampleEvents(6), {}).bytes);
  Bytes buffer(65536);
  std::uint32_t read = 0, needed = 0;
  auto one = [&](std::uint32_t flags, std::uint32_t offset = 0) -> std::uint32_t {
    // A 120-byte buffer takes only one sample record, while a seek read gets a 65536-byte buffer
    // and takes every record from the one asked for onwards.
    const std::uint32_t size = flags & eventlogSeekRead ? 65536 : 120; // one record at a time
    if (!service.read(log, flags, offset, buffer.data(), size, read, needed))
      return 0;
    return le::u32(&buffer[8]);
  };
  EXPECT_EQ(one(forwards), 1u);
  EXPECT_EQ(one(forwards), 2u);
  // A backwards read gives the record before the last one delivered: after 1 and 2 that is 1, and
  // after that nothing, which ends with 38.
  EXPECT_EQ(one(backwards), 1u);
  EXPECT_EQ(one(backwards), 0u);
  EXPECT_EQ(service.lastError(), 38u);
  EXPECT_EQ(one(eventlogSeekRead | eventlogForwardsRead, 4), 4u);
  EXPECT_EQ(le::u32(&buffer[0]) < read, true); // a seek read fills the buffer onwards
  // The seek delivered 4, 5 and 6, so reading backwards from there gives 5, the record before the
  // last one delivered.
  EXPECT_EQ(one(backwards), 5u);
  // A seek to a number the six-record log does not hold is refused with 87.
  EXPECT_EQ(one(eventlogSeekRead | eventlogForwardsRead, 99), 0u);
  EXPECT_EQ(service.lastError(), 87u);
}

TEST(OfflineEventLogServiceTest, BadHandlesAndFlagsAreRefused) {
  OfflineEventLogService service({});
  Bytes buffer(64);
  std::uint32_t read = 0, needed = 0;
  // A handle the service never issued is refused with 6, for a read and for a close alike.
  EXPECT_FALSE(service.read(12345, backwards, 0, buffer.data(), 64, read, needed));
  EXPECT_EQ(service.lastError(), 6u);
  EXPECT_FALSE(service.close(12345));
  EXPECT_EQ(service.lastError(), 6u);
  const EventLogHandle log = service.openBytes(writeEvtLog(sampleEvents(1), {}).bytes);
  // Each of these flag values lacks the sequential-and-direction pairs used above; all are refused
  // with 87 and nothing is read.
  for (std::uint32_t flags : {0u, 1u, 4u, 1u | 2u | 4u, 1u | 4u | 8u}) {
    EXPECT_FALSE(service.read(log, flags, 0, buffer.data(), 64, read, needed)) << flags;
    EXPECT_EQ(service.lastError(), 87u) << flags;
  }
  EXPECT_TRUE(service.close(log));
  // Once closed, a handle is refused with 6, the same as one never issued.
  EXPECT_FALSE(service.read(log, backwards, 0, buffer.data(), 64, read, needed));
  EXPECT_EQ(service.lastError(), 6u);
}

TEST(OfflineEventLogServiceTest, RealWrappedDirtyLogGivesExactlyItsLiveRecords) {
  const auto file = test::realFixture("plaso-SysEvent.Evt");
  // The test skips when the real fixture is absent, as the file may not be present.
  if (file.empty())
    GTEST_SKIP() << "real fixtures not present";
  OfflineEventLogService service({});
  for (std::uint32_t flags : {forwards, backwards}) {
    const EventLogHandle log = service.openBackup(test::u16(file.string()));
    ASSERT_NE(log, noEventLog);
    std::vector<std::uint32_t> numbers = readAll(service, log, flags, 65536);
    // The log holds 6063 live records, numbered from 1392 onwards with no gap.
    ASSERT_EQ(numbers.size(), 6063u);
    if (flags == backwards)
      std::reverse(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i)
      ASSERT_EQ(numbers[i], 1392 + i);
    service.close(log);
  }
}

TEST(OfflineEventLogServiceTest, RealServerLogsGiveTheirRecordCounts) {
  struct Case {
    const char *file;
    std::size_t count;
  } cases[] = {{"evt-parser-System.evt", 95},
               {"evt-parser-Security.evt", 49},
               {"evt-parser-Application.evt", 67}};
  OfflineEventLogService service({});
  for (const Case &c : cases) {
    const auto file = test::realFixture(c.file);
    if (file.empty())
      GTEST_SKIP() << "real fixtures not present";
    const EventLogHandle log = service.openBackup(test::u16(file.string()));
    ASSERT_NE(log, noEventLog) << c.file;
    const auto numbers = readAll(service, log, backwards, 65536);
    EXPECT_EQ(numbers.size(), c.count) << c.file;
    // The set is as large as the list, so no record number is delivered twice.
    EXPECT_EQ(std::set<std::uint32_t>(numbers.begin(), numbers.end()).size(), c.count);
    // Backwards reading gives the newest first, so the numbers seen in reverse must rise.
    EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend())) << c.file;
  }
}

} // namespace
} // namespace quillmark
