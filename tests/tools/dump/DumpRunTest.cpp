// quillmark-dump end to end: logs of a system root and saved files as JSON lines, the list of a
// system's logs, options and errors.
#include "DumpRun.h"

#include "DumpToolRun.h"
#include "EvtxGenerator.h"
#include "FakeEventLogService.h"
#include "RealFixtures.h"
#include "TempSystemFolder.h"
#include "TestSupport.h"
#include "platform/LittleEndian.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quillmark {
namespace {

using test::DumpToolRun;
using test::jsonField;
using test::runDumpTool;
using test::slurp;

// Builds a temporary system folder holding two .Evt logs. Application has 20 sample events, two of
// them altered. System has 400 sample events written with a file size of 8192 and the dirty flag
// set. rootArg keeps the folder's path for --root.
class DumpRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::vector<GeneratedEvent> events = test::sampleEvents(20);
    // Event 3 gets a tab and a double quote in its insert strings, so the Description field can
    // show how such characters come through.
    events[3].strings = {u"tab\there", u"quote\"d"};
    // Event 5 gets a SID and four data bytes, which appear in Username and BinaryData.
    events[5].sid = sidFromText("S-1-5-18");
    events[5].data = {0x41, 0x00, 0x2C, 0xFF};
    root.writeSystemFile("config/AppEvent.Evt", writeEvtLog(events, {}).bytes);
    root.writeSystemFile(
        "config/SysEvent.Evt",
        writeEvtLog(test::sampleEvents(400), {.fileSize = 8192, .dirty = true}).bytes);
    rootArg = root.path().string();
  }
  test::TempSystemFolder root{"dump"};
  std::string rootArg;
};

TEST_F(DumpRunTest, PrintsOneJsonObjectPerRecordNewestFirst) {
  const DumpToolRun r = runDumpTool({"--root", rootArg.c_str(), "--utc"});
  ASSERT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.lines.size(), 20u);
  const std::string &last = r.lines.back(); // the oldest, sampleEvent(0)
  // rfind with position 0 only matches at the start, so this checks that the line begins with
  // these fields in this order and with these values.
  EXPECT_EQ(last.rfind("{\"EventType\":2,\"DateTime\":40179,\"Source\":\"SourceA\",\"Category\":"
                       "\"0\",\"EventID\":1000,",
                       0),
            0u)
      << last;
  EXPECT_EQ(jsonField(r.lines[14], "Username"), "S-1-5-18");
  EXPECT_EQ(jsonField(r.lines[14], "BinaryData"), "41,00,2C,FF");
  // The two insert strings come out joined by a carriage return.
  EXPECT_EQ(jsonField(r.lines[16], "Description"), "tab\there\rquote\"d");
  std::vector<std::string> keys;
  // Every `":` ends a key, and the key starts just after the last quote before it. Each match
  // moves the search one character on.
  for (std::size_t at = 0; (at = last.find("\":", at)) != std::string::npos; ++at) {
    const std::size_t open = last.rfind('"', at - 1);
    keys.push_back(last.substr(open + 1, at - open - 1));
  }
  // This is the complete key order that every record object must keep.
  EXPECT_EQ(keys, (std::vector<std::string>{"EventType", "DateTime", "Source", "Category",
                                            "EventID", "Username", "Domain", "Computer",
                                            "Description", "BinaryData", "CharData"}));
}

TEST_F(DumpRunTest, OldestFirstAndSortChangeTheOrder) {
  const DumpToolRun newest = runDumpTool({"--root", rootArg.c_str(), "--log", "System", "--utc"});
  const DumpToolRun oldest =
      runDumpTool({"--root", rootArg.c_str(), "--log", "System", "--utc", "--oldest-first"});
  ASSERT_EQ(newest.status, 0);
  ASSERT_FALSE(newest.lines.empty());
  // Reversing the default newest-first lines must give exactly the --oldest-first output.
  EXPECT_EQ(std::vector<std::string>(newest.lines.rbegin(), newest.lines.rend()), oldest.lines);
  const DumpToolRun sorted =
      runDumpTool({"--root", rootArg.c_str(), "--log", "System", "--utc", "--sort"});
  // The sample events have distinct times, so a sort by time gives the same order as oldest-first.
  EXPECT_EQ(sorted.lines, oldest.lines); // distinct times: sorting gives the oldest first
}

TEST_F(DumpRunTest, LocalTimeUnlessUtcIsAsked) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows process keeps the system's zone whatever TZ says; "
                  "Win32TimeZoneServiceTest checks local times per zone";
#endif
  // The run takes its local zone from TZ. January in Berlin is one hour ahead of UTC.
  test::ScopedEnv tz("TZ", "Europe/Berlin");
  const DumpToolRun local = runDumpTool({"--root", rootArg.c_str()});
  const DumpToolRun utc = runDumpTool({"--root", rootArg.c_str(), "--utc"});
  ASSERT_EQ(local.lines.size(), utc.lines.size());
  // DateTime counts days, so one hour shows up as a difference of 1/24.
  const double difference = std::stod(jsonField(local.lines[0], "DateTime")) -
                            std::stod(jsonField(utc.lines[0], "DateTime"));
  EXPECT_NEAR(difference, 1.0 / 24.0, 1e-9); // January: one hour east
}

TEST_F(DumpRunTest, FilterPrintsOnlyTheRecordsItLetsThrough) {
  const DumpToolRun all = runDumpTool({"--root", rootArg.c_str(), "--utc"});
  ASSERT_EQ(all.lines.size(), 20u);
  // Each filter with the event numbers it lets through: sources cycle A to E, one record every
  // 61 seconds from 2010-01-01 00:00 UTC, numbers from 1000.
  const struct {
    const char *filter;
    std::vector<int> ids;
  } cases[] = {
      {"SourceB", {1016, 1011, 1006, 1001}},
      {"id:1003-1005 source:sourced", {1003}},
      {"after:2010-01-01T00:18:18 before:2010-01-01T00:19:20", {1019, 1018}},
      {"type:error", {}},
      {"type:information id:1000,1019", {1019, 1000}},
  };
  // Event i has source letter i mod 5 and time i × 61 s. "SourceB" matches events 1, 6, 11 and 16.
  // "sourced" matches SourceD, so source names ignore letter case. 00:18:18 is 1098 s, which is
  // exactly event 18, so after: includes its bound. Event 19 at 1159 s falls before 00:19:20. No
  // sample event has the type error.
  for (const auto &each : cases) {
    const DumpToolRun r =
        runDumpTool({"--root", rootArg.c_str(), "--utc", "--filter", each.filter});
    ASSERT_EQ(r.status, 0) << r.error;
    std::vector<int> ids;
    for (const std::string &line : r.lines) {
      ids.push_back(std::stoi(jsonField(line, "EventID")));
      // Printed exactly as without the filter.
      EXPECT_NE(std::find(all.lines.begin(), all.lines.end(), line), all.lines.end()) << line;
    }
    EXPECT_EQ(ids, each.ids) << each.filter;
  }
  // A bad filter fails the run with status 1, and the error quotes the value that could not be
  // read.
  const DumpToolRun bad = runDumpTool({"--root", rootArg.c_str(), "--filter", "type:error id:x"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.error.find("\"x\" is not an event number"), std::string::npos) << bad.error;
}

// A CSV file's rows, quoted fields taken whole.
std::vector<std::vector<std::string>> csvRows(const std::string &text) {
  // Parsing starts with one row holding one empty field. Quotes switch quoted mode on and off,
  // commas open a new field, and CRLF opens a new row.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes, a doubled quote stands for one quote character, and both characters are
      // consumed.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        rows.back().back() += text[++i];
      else if (c == '"')
        quoted = false;
      else
        rows.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  // A text that ends with CRLF leaves a last row with one empty field, which is dropped. An empty
  // text gives no rows at all.
  if (rows.back() == std::vector<std::string>(1))
    rows.pop_back();
  return rows;
}

TEST_F(DumpRunTest, CsvHasOneRowPerRecordWithLocalOffsetsOrUtc) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows process keeps the system's zone whatever TZ says";
#endif
  test::ScopedEnv tz("TZ", "Europe/Berlin");
  const std::string csv = (root.path() / "events.csv").string();
  const auto rowsOf = [&](std::vector<const char *> args) {
    // Every run writes the same CSV path under the same root, so each call sees only the rows of
    // its own run.
    args.insert(args.begin(), {"--root", rootArg.c_str(), "--csv", csv.c_str()});
    const DumpToolRun r = runDumpTool(args);
    EXPECT_EQ(r.status, 0) << r.error;
    // With --csv the records go to the file and nothing goes to standard output.
    EXPECT_TRUE(r.lines.empty());
    std::FILE *file = std::fopen(csv.c_str(), "rb");
    // A file that was not written gives no rows, so the size assertions below fail instead of
    // reading a null file.
    return file == nullptr ? std::vector<std::vector<std::string>>() : csvRows(slurp(file));
  };
  const auto local = rowsOf({});
  ASSERT_EQ(local.size(), 21u);
  // The header starts with the UTF-8 byte order mark, which csvRows keeps as part of the first
  // field.
  EXPECT_EQ(local[0], (std::vector<std::string>{"\xEF\xBB\xBFType", "Date", "Source", "Category",
                                                "Event", "User", "Computer", "Description"}));
  // Rows come newest first, so row 20 is event 0. It was written at 00:00 UTC and shows as
  // 01:00+01:00 in Berlin.
  EXPECT_EQ(local[20], (std::vector<std::string>{"Information", "2010-01-01T01:00:00+01:00",
                                                 "SourceA", "0", "1000", "", "HOST", "event 0"}));
  EXPECT_EQ(local[17][7], "tab\there\rquote\"d");
  const auto utc = rowsOf({"--utc"});
  ASSERT_EQ(utc.size(), 21u);
  EXPECT_EQ(utc[20][1], "2010-01-01T00:00:00Z");
  // The filter takes local times as the records are printed, also when the CSV's read is in UTC.
  const DumpToolRun printed =
      runDumpTool({"--root", rootArg.c_str(), "--filter", "after:2010-01-01T01:10"});
  // after:01:10 local is 00:10 UTC, which is 600 s. Events 10 through 19, at 610 s to 1159 s,
  // pass, giving 10 lines.
  EXPECT_EQ(printed.lines.size(), 10u);
  const auto filtered = rowsOf({"--filter", "after:2010-01-01T01:10"});
  ASSERT_EQ(filtered.size(), 11u);
  // Row 10 is the oldest row that passed, event 10 at 610 s. That is 00:10:10 UTC, shown as
  // 01:10:10+01:00.
  EXPECT_EQ(filtered[10][1], "2010-01-01T01:10:10+01:00");
  // A file that cannot be written leaves one line and status 1.
  const std::string nowhere = (root.path() / "no" / "such" / "out.csv").string();
  const DumpToolRun failed = runDumpTool({"--root", rootArg.c_str(), "--csv", nowhere.c_str()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(std::count(failed.error.begin(), failed.error.end(), '\n'), 1) << failed.error;
}

TEST_F(DumpRunTest, UnknownLogNamesReadTheApplicationLog) {
  const DumpToolRun r = runDumpTool({"--root", rootArg.c_str(), "--log", "Applications"});
  EXPECT_EQ(r.lines.size(), 20u);
}

TEST_F(DumpRunTest, BadInputGivesOneLineAndStatus1) {
  const std::string missing = (root.path() / "none.evt").string();
  const std::string notLog = (root.path() / "text.evt").string();
  test::writeFile(notLog, std::vector<std::uint8_t>(300, 'x'));
  const std::string emptyRoot = (root.path() / "System32").string();
  // Each case must end with status 1, nothing on standard output, and at most one error line.
  const std::vector<std::vector<const char *>> cases = {
      {"--evt", missing.c_str()},    {"--evt", notLog.c_str()}, {"--root", missing.c_str()},
      {"--root", emptyRoot.c_str()}, {"--no-such-option"},
  };
  for (const auto &args : cases) {
    // This compares pointers. It is true only for the case built from notLog's own buffer, which
    // is skipped under Wine.
    if (args.size() > 1 && args[1] == notLog.c_str() && test::underWine())
      continue; // test::wineSavedLogStub
    const DumpToolRun r = runDumpTool(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_TRUE(r.lines.empty());
    EXPECT_FALSE(r.error.empty());
    EXPECT_LE(std::count(r.error.begin(), r.error.end(), '\n'), 1) << r.error;
  }
}

// Output that cannot be written (a full device) is an error, whether it fails on a block of the
// read or on the last flush, for records, sorted records, event list rows and the usage text.
TEST_F(DumpRunTest, WriteErrorsOnTheOutputGiveStatus1) {
  std::error_code ec;
  // Every write to /dev/full fails because the device reports no space left.
  if (!std::filesystem::exists("/dev/full", ec))
    GTEST_SKIP() << "no /dev/full on this system";
  const std::string qmk = (root.path() / "rows.qmk").string();
  // Writes the System records into a .qmk file first, so that the --from-qmk case has input to
  // read.
  ASSERT_EQ(
      runDumpTool({"--root", rootArg.c_str(), "--log", "System", "--qmk", qmk.c_str()}).status, 0);
  const std::vector<std::vector<const char *>> cases = {
      {"--root", rootArg.c_str(), "--log", "System"},
      {"--root", rootArg.c_str(), "--sort"},
      {"--from-qmk", qmk.c_str()},
      {"--help"},
  };
  // Calls runDump directly instead of through runDumpTool, so that standard output can be
  // /dev/full. The error stream goes to a temporary file that is read back afterwards.
  for (const auto &args : cases) {
    DumpOptions options;
    std::string error;
    ASSERT_TRUE(parseDumpOptions(static_cast<int>(args.size()), args.data(), options, error));
    std::FILE *out = std::fopen("/dev/full", "w");
    ASSERT_NE(out, nullptr);
    std::FILE *err = std::tmpfile();
    const int status = runDump(options, defaultPlatform(), out, err);
    std::fclose(out);
    const std::string message = slurp(err);
    EXPECT_EQ(status, 1) << args[0] << " " << args.back();
    // Whichever write fails, the message starts with the same prefix.
    EXPECT_EQ(message.rfind("quillmark-dump: cannot write the output: ", 0), 0u) << message;
  }
}

#ifndef _WIN32
// Each reason names the path and what is wrong with it.
TEST_F(DumpRunTest, UnreadableInputsSayWhatIsWrong) {
  const std::string fifo = (root.path() / "pipe.evt").string();
  // Creates a named pipe, which must be refused as input instead of being read.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = (root.path() / "loop").string();
  // The relative target "loop" resolves to the link itself, so following it loops.
  std::filesystem::create_symlink("loop", loop);
  const std::string folder = root.path().string();
  // An existing file that is not a folder, used as --root.
  const std::string file = (root.system32() / "config" / "AppEvent.Evt").string();
  const std::string missing = (root.path() / "nothing").string();
  struct Case {
    std::vector<const char *> args;
    std::string expected;
  } cases[] = {
      {{"--evt", folder.c_str()}, folder + ": is a folder"},
      {{"--evt", fifo.c_str()}, fifo + ": is a named pipe"},
      {{"--evt", "/dev/zero"}, "/dev/zero: is a device"},
      {{"--evt", loop.c_str()}, loop + ": symbolic link loop"},
      {{"--evt", missing.c_str()}, missing + ": no such file"},
      {{"--root", missing.c_str()}, missing + " (from --root): no such folder"},
      {{"--root", file.c_str()}, file + " (from --root): not a folder"},
  };
  for (const Case &c : cases) {
    const DumpToolRun r = runDumpTool(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
  }
  // With no --root given, the root comes from this variable, and the error names the variable as
  // the source of the path.
  test::ScopedEnv variable("QUILLMARK_SYSTEM_ROOT", file.c_str());
  const DumpToolRun r = runDumpTool({});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.error.find(file + " (from QUILLMARK_SYSTEM_ROOT): not a folder"), std::string::npos)
      << r.error;
}
#endif

TEST_F(DumpRunTest, DamagedRecordsAreListedAroundAndCountedInAWarning) {
  std::vector<std::uint8_t> bytes = writeEvtLog(test::sampleEvents(11), {}).bytes;
  // Spoil the signatures of records 3 and 7.
  std::uint32_t at = 0x30;
  // Records start at offset 0x30, after the file header. Each record opens with its 4-byte
  // little-endian length, followed by its signature, so writing at +4 spoils the signature. The
  // loop steps from record to record by these lengths. Indexes 2 and 6 are the third and seventh
  // records.
  for (int i = 0; i < 11; ++i) {
    const std::uint32_t length = le::u32(bytes.data() + at);
    if (i == 2 || i == 6)
      bytes[at + 4] = 'X';
    at += length;
  }
  const std::string file = (root.path() / "damaged.evt").string();
  test::writeFile(file, bytes);
  if (test::underWine())
    GTEST_SKIP() << test::wineSavedLogStub;
  // The 11 records minus 2 damaged ones leave 9 lines. The run still succeeds, and the loss is
  // reported only as a warning.
  const DumpToolRun r = runDumpTool({"--evt", file.c_str()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines.size(), 9u);
  EXPECT_EQ(r.error, "quillmark-dump: warning: 2 records lost to damage\n");
}

// A log whose file changes during the read: the records printed before the failure stay, and
// the reason follows on the error stream with status 1.
TEST_F(DumpRunTest, AReadThatFailsMidwayKeepsItsRecordsAndFails) {
  using Step = test::FakeEventLogService::Step;
  test::FakeEventLogService service;
  std::vector<std::uint8_t> batch;
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Three records with record numbers 1 to 3 are joined into one delivered batch.
    const std::vector<std::uint8_t> record = encodeEventRecord(test::sampleEvent(i), i + 1);
    batch.insert(batch.end(), record.begin(), record.end());
  }
  // The fake service hands over the batch, then reports that the log file changed.
  service.script = {Step::deliver(batch), Step::fail(kErrorEventLogFileChanged)};
  Platform platform{&service};
  // Clearing the root variable sends the run to the platform's log service instead of a system
  // folder.
  test::ScopedEnv noRoot("QUILLMARK_SYSTEM_ROOT", nullptr);
  const DumpToolRun r = runDumpTool({}, platform);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines.size(), 3u);
  // All three records printed before the failure remain. The error names the log, the reason and
  // the error code.
  EXPECT_EQ(r.error, "quillmark-dump: cannot read log Application: log file changed during the "
                     "read (error 1503)\n");

  // The same read to its end is no failure.
  service.script = {Step::deliver(batch)};
  const DumpToolRun whole = runDumpTool({}, platform);
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.lines.size(), 3u);
  EXPECT_EQ(whole.error, "");
}

TEST_F(DumpRunTest, AnUnreadableRegistryIsReportedInAWarning) {
  // A SYSTEM file that is not a registry export costs only the registry lookups. All 20 records
  // still print with status 0.
  const auto file = root.writeSystemFile("config/SYSTEM.reg", {'n', 'o', 'n', 'e'});
  const DumpToolRun r = runDumpTool({"--root", rootArg.c_str()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines.size(), 20u);
  EXPECT_EQ(r.error.rfind("quillmark-dump: warning: cannot read the registry: " + file.string() +
                              ": not a registry export file",
                          0),
            0u)
      << r.error;
}

TEST_F(DumpRunTest, HelpPrintsUsage) {
  const DumpToolRun r = runDumpTool({"--help"});
  EXPECT_EQ(r.status, 0);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_NE(r.lines[0].find("usage"), std::string::npos);
}

TEST(DumpRunSampleTest, BundledSampleHasBothLogs) {
  // The build supplies the sample root. Tests skip when it has not been generated.
  const std::filesystem::path sample = QM_SAMPLE_ROOT_FOR_TESTS;
  std::error_code ec;
  if (!std::filesystem::is_directory(sample, ec))
    GTEST_SKIP() << "sample root not generated";
  const std::string root = sample.string();
  const DumpToolRun app = runDumpTool({"--root", root.c_str()});
  const DumpToolRun sys = runDumpTool({"--root", root.c_str(), "--log", "System"});
  EXPECT_EQ(app.lines.size(), 300u);
  EXPECT_EQ(sys.lines.size(), 129u);
  std::map<std::string, int> types;
  for (const std::string &line : app.lines)
    ++types[jsonField(line, "EventType")];
  // The Application sample uses five distinct EventType values.
  EXPECT_EQ(types.size(), 5u); // every event type
}

TEST(DumpRunSampleTest, BundledSampleShowsMessageTextsAndCategoryNames) {
  const std::filesystem::path sample = QM_SAMPLE_ROOT_FOR_TESTS;
  std::error_code ec;
  if (!std::filesystem::is_directory(sample, ec))
    GTEST_SKIP() << "sample root not generated";
  const std::string root = sample.string();
  const DumpToolRun app = runDumpTool({"--root", root.c_str(), "--log", "Application"});
  ASSERT_EQ(app.status, 0) << app.error;
  std::map<std::string, std::string> firstText;
  std::map<std::string, std::string> firstCategory;
  for (const std::string &line : app.lines) {
    // emplace keeps the first line for each source. Lines come newest first, so that is the
    // source's newest record.
    firstText.emplace(jsonField(line, "Source"), jsonField(line, "Description"));
    firstCategory.emplace(jsonField(line, "Source"), jsonField(line, "Category"));
  }
  EXPECT_EQ(firstCategory["BackupAgent"], "Transfer");
  EXPECT_EQ(firstText["DiskWatch"], "Drive C: is 73 percent full (128849018880 bytes in use).");
  EXPECT_EQ(firstCategory["Security Sample"], "Logon");
  // Sources without a registry key keep their number and insert text.
  EXPECT_EQ(firstCategory["MailRelay"], "4");
  // --no-expand gives the raw texts again.
  const DumpToolRun raw =
      runDumpTool({"--root", root.c_str(), "--log", "Application", "--no-expand"});
  ASSERT_EQ(raw.lines.size(), app.lines.size());
  // Without expansion, the oldest Application record's category shows its raw number.
  EXPECT_EQ(jsonField(raw.lines.back(), "Category"), "1");
  // --lookup-sid names the well-known accounts.
  const DumpToolRun named =
      runDumpTool({"--root", root.c_str(), "--log", "Security", "--lookup-sid"});
  ASSERT_FALSE(named.lines.empty());
  EXPECT_EQ(jsonField(named.lines.front(), "Username"), "LOCAL SERVICE");
  EXPECT_EQ(jsonField(named.lines.front(), "Domain"), "NT AUTHORITY");
}

TEST(DumpRunEvtxTest, ALogKeptAsEvtxIsReportedNotShownEmpty) {
  test::TempSystemFolder root("evtx");
  root.writeHive("SYSTEM", "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\"
                           "Application]\r\n"
                           "\"File\"=\"%SystemRoot%\\\\System32\\\\winevt\\\\Logs\\\\"
                           "Application.evtx\"\r\n");
  // A 12-byte stub that begins like an .evtx file, registered as Application's file.
  const std::string evtx("ElfFile\0\0\0\0\0", 12);
  root.writeSystemFile("winevt/Logs/Application.evtx",
                       std::vector<std::uint8_t>(evtx.begin(), evtx.end()));
  const std::string path = root.path().string();
  const DumpToolRun r = runDumpTool({"--root", path.c_str()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.lines.empty());
  // The run fails with a reason that names the file as .evtx, instead of printing an empty log.
  EXPECT_NE(r.error.find("Application.evtx is an .evtx log"), std::string::npos) << r.error;
}

// The modern sample system keeps the sample's events as .evtx logs: through --root, with the
// texts of the sources' messages, and a log file on its own through --evt.
TEST(DumpRunEvtxTest, TheModernSampleIsDumpedThroughRootAndByFile) {
  const std::filesystem::path modern =
      std::filesystem::path(QM_SAMPLE_ROOT_FOR_TESTS).parent_path() / "modern";
  const std::filesystem::path classic = QM_SAMPLE_ROOT_FOR_TESTS;
  // The modern sample is generated alongside the classic one. Its System.evtx is taken as the sign
  // that it exists.
  if (!std::filesystem::exists(modern / "System32" / "winevt" / "Logs" / "System.evtx"))
    GTEST_SKIP() << "modern sample not generated";
  const std::string modernRoot = modern.string(), classicRoot = classic.string();
  const DumpToolRun ours = runDumpTool({"--root", modernRoot.c_str(), "--log", "System", "--utc"});
  const DumpToolRun theirs =
      runDumpTool({"--root", classicRoot.c_str(), "--log", "System", "--utc"});
  ASSERT_EQ(ours.status, 0) << ours.error;
  ASSERT_EQ(ours.lines.size(), 250u);
  // The classic sample's System log is the reference for the newest event.
  ASSERT_FALSE(theirs.lines.empty());
  // The newest event reads as in the classic sample it was converted from.
  for (const char *key : {"Source", "EventID", "Description", "Username"})
    EXPECT_EQ(jsonField(ours.lines.front(), key), jsonField(theirs.lines.front(), key)) << key;
  if (test::underWine())
    GTEST_SKIP() << test::wineSavedLogStub;
  const std::string file = (modern / "System32" / "winevt" / "Logs" / "Application.evtx").string();
  const DumpToolRun byFile = runDumpTool({"--evt", file.c_str(), "--no-expand"});
  ASSERT_EQ(byFile.status, 0) << byFile.error;
  // Read by file without expansion, the modern Application log gives its 318 records.
  EXPECT_EQ(byFile.lines.size(), 318u);
}

// The TAB-separated fields of a line of --list-logs.
std::vector<std::string> fields(const std::string &line) {
  // Splits on every tab. A line with no tab gives one field, and a trailing tab gives a last empty
  // field.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    parts.push_back(line.substr(start, tab - start));
  parts.push_back(line.substr(start));
  return parts;
}

std::vector<std::uint8_t> evtxLog(std::uint32_t count) {
  // One event description repeated count times, so the log holds count records, as the listing's 3
  // and 4 show.
  std::vector<EvtxGeneratedEvent> events(1);
  events[0].provider = u"Quill";
  events[0].values = {{0x01, {'x', 0, 0, 0}}};
  events[0].repeat = count;
  return writeEvtxLog(events, {});
}

TEST(DumpRunLogListTest, ListsEachLogWithItsFileAndRecordCountOrWhyItCannotBeRead) {
  test::TempSystemFolder root("list-logs");
  // Two logs are registered: Gone names a file that is not there, and Application names one that
  // is. Damaged and the Quill-Test file lie in the folder without a registry entry.
  const std::string reg =
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Gone]\r\n"
      "\"File\"=\"%SystemRoot%\\\\System32\\\\winevt\\\\Logs\\\\Missing.evtx\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application]\r\n"
      "\"File\"=\"%SystemRoot%\\\\System32\\\\winevt\\\\Logs\\\\Application.evtx\"\r\n";
  root.writeHive("SYSTEM", reg);
  root.writeSystemFile("winevt/Logs/Application.evtx", evtxLog(3));
  root.writeSystemFile("winevt/Logs/Quill-Test%4Operational.evtx", evtxLog(4));
  // A 12-byte stub that begins like an .evtx file but cannot be read as a log.
  const std::string stub("ElfFile\0\0\0\0\0", 12);
  root.writeSystemFile("winevt/Logs/Damaged.evtx",
                       std::vector<std::uint8_t>(stub.begin(), stub.end()));
  const std::string path = root.path().string();

  const DumpToolRun list = runDumpTool({"--root", path.c_str(), "--list-logs"});
  ASSERT_EQ(list.status, 0) << list.error;
  // The output has four lines: the two registered logs, then the two files found only in the
  // folder.
  ASSERT_EQ(list.lines.size(), 4u);
  EXPECT_EQ(list.lines[0], "Application\tSystem32/winevt/Logs/Application.evtx\t3");
  const std::vector<std::string> gone = fields(list.lines[1]);
  ASSERT_EQ(gone.size(), 3u) << list.lines[1];
  EXPECT_EQ(gone[0], "Gone");
  // A log whose file is missing shows "-" as its path, and its reason names the file it looked
  // for.
  EXPECT_EQ(gone[1], "-");
  EXPECT_TRUE(gone[2].starts_with("unreadable: ")) << gone[2];
  EXPECT_NE(gone[2].find("Missing.evtx"), std::string::npos) << gone[2];
  const std::vector<std::string> damaged = fields(list.lines[2]);
  ASSERT_EQ(damaged.size(), 3u) << list.lines[2];
  EXPECT_EQ(damaged[0], "Damaged");
  EXPECT_EQ(damaged[1], "System32/winevt/Logs/Damaged.evtx");
  EXPECT_TRUE(damaged[2].starts_with("unreadable: ")) << damaged[2];
  // In the file name, %4 stands for the slash of the channel name Quill-Test/Operational.
  EXPECT_EQ(list.lines[3],
            "Quill-Test/Operational\tSystem32/winevt/Logs/Quill-Test%4Operational.evtx\t4");

  // --log takes a channel's name, in any letter case.
  for (const char *name : {"Quill-Test/Operational", "quill-test/operational"}) {
    // The channel name selects the 4-record file whatever its letter case.
    const DumpToolRun channel = runDumpTool({"--root", path.c_str(), "--log", name});
    ASSERT_EQ(channel.status, 0) << channel.error;
    EXPECT_EQ(channel.lines.size(), 4u) << name;
  }
  // A registered log whose file is missing says why when it is read.
  const DumpToolRun missing = runDumpTool({"--root", path.c_str(), "--log", "Gone"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.error.find("Missing.evtx"), std::string::npos) << missing.error;
}

// The modern sample lists its channel log beside the standard three, and every log's events
// take their texts from the sources under that log's key.
TEST(DumpRunLogListTest, TheModernSampleHasAChannelLog) {
  const std::filesystem::path modern =
      std::filesystem::path(QM_SAMPLE_ROOT_FOR_TESTS).parent_path() / "modern";
  if (!std::filesystem::exists(modern / "System32" / "winevt" / "Logs" / "System.evtx"))
    GTEST_SKIP() << "modern sample not generated";
  const std::string root = modern.string();
  const DumpToolRun list = runDumpTool({"--root", root.c_str(), "--list-logs"});
  ASSERT_EQ(list.status, 0) << list.error;
  // The three standard logs come first, then the channel log, each with its record count.
  const std::vector<std::string> expected = {
      "Application\tSystem32/winevt/Logs/Application.evtx\t318",
      "System\tSystem32/winevt/Logs/System.evtx\t250",
      "Security\tSystem32/winevt/Logs/Security.evtx\t22",
      "Quillmark-Sample-Monitor/Operational\t"
      "System32/winevt/Logs/Quillmark-Sample-Monitor%4Operational.evtx\t42"};
  EXPECT_EQ(list.lines, expected);
  const DumpToolRun channel =
      runDumpTool({"--root", root.c_str(), "--log", "Quillmark-Sample-Monitor/Operational"});
  ASSERT_EQ(channel.status, 0) << channel.error;
  EXPECT_EQ(channel.lines.size(), 42u);
  EXPECT_EQ(jsonField(channel.lines.front(), "Source"), "Quillmark-Sample-Monitor");

  const DumpToolRun system = runDumpTool({"--root", root.c_str(), "--log", "System"});
  const DumpToolRun raw = runDumpTool({"--root", root.c_str(), "--log", "System", "--no-expand"});
  ASSERT_EQ(system.lines.size(), raw.lines.size());
  std::size_t expanded = 0;
  // Expansion must change the Description of more than half of the System records, which shows the
  // texts come from the sources under System's key.
  for (std::size_t i = 0; i < system.lines.size(); ++i)
    if (jsonField(system.lines[i], "Description") != jsonField(raw.lines[i], "Description"))
      ++expanded;
  EXPECT_GT(expanded, system.lines.size() / 2);
}

// A Windows 7 system folder: its real SYSTEM hive and real .evtx files in its channel folder.
TEST(DumpRunRealTest, AWindows7FolderListsEveryRegisteredLogAndChannelFile) {
  test::TempSystemFolder root("win7-logs");
  std::vector<std::string> files;
  const std::filesystem::path evtx = test::realFixtures() / "evtx";
  std::error_code ec;
  if (test::realFixtures().empty() || !std::filesystem::is_directory(evtx, ec))
    GTEST_SKIP() << "no real .evtx fixtures";
  // Copies every real .evtx fixture into the channel folder and remembers its file name.
  for (const auto &entry : std::filesystem::directory_iterator(evtx)) {
    root.copySystemFile(entry.path(),
                        std::filesystem::path("winevt") / "Logs" / entry.path().filename());
    files.push_back(entry.path().filename().string());
  }
  // The test needs both the fixtures and the real hive, and skips if either is absent.
  if (!quillmark::testing::unpackRealHive(root.system32() / "config" / "SYSTEM"))
    GTEST_SKIP() << "no real Windows 7 hive";
  const std::string path = root.path().string();
  const DumpToolRun list = runDumpTool({"--root", path.c_str(), "--list-logs"});
  ASSERT_EQ(list.status, 0) << list.error;
  std::map<std::string, std::vector<std::string>> byName;
  // fields is called twice per line. The map is keyed by the log name in the first field.
  for (const std::string &line : list.lines)
    byName[fields(line)[0]] = fields(line);
  // The logs the hive registers under its EventLog key.
  for (const char *registered :
       {"Application", "HardwareEvents", "Internet Explorer", "Key Management Service",
        "Media Center", "OAlerts", "Security", "System", "Windows PowerShell"})
    EXPECT_EQ(byName.count(registered), 1u) << registered;
  // Every file of the channel folder is read by one log: the registered log that names it, or
  // the channel it stands for.
  for (const std::string &file : files) {
    const std::string relative = "System32/winevt/Logs/" + file;
    // The path in field 1 must match exactly one line for each copied file.
    EXPECT_EQ(std::count_if(list.lines.begin(), list.lines.end(),
                            [&](const std::string &line) { return fields(line)[1] == relative; }),
              1)
        << file;
  }
  // System's line must have its record count in the third field. That count must also match the
  // lines printed in the run below.
  ASSERT_EQ(byName["System"].size(), 3u);
  EXPECT_EQ(byName["System"][2], "1881");
  EXPECT_EQ(byName["Security"][2], "2261");
  // Application's file is not there: listed, with the reason.
  EXPECT_TRUE(byName["Application"][2].starts_with("unreadable: ")) << byName["Application"][2];

  const DumpToolRun system = runDumpTool({"--root", path.c_str(), "--log", "System", "--utc"});
  ASSERT_EQ(system.status, 0) << system.error;
  EXPECT_EQ(system.lines.size(), 1881u);
}

TEST(DumpRunRealTest, RealLogsGiveTheirRecordCounts) {
  if (test::underWine())
    GTEST_SKIP() << test::wineSavedLogStub;
  struct Case {
    const char *file;
    std::size_t count;
  } cases[] = {{"plaso-SysEvent.Evt", 6063},
               {"evt-parser-System.evt", 95},
               {"evt-parser-Security.evt", 49},
               {"evt-parser-Application.evt", 67}};
  for (const Case &c : cases) {
    const auto file = test::realFixture(c.file);
    // Missing fixtures skip the whole test at the first case.
    if (file.empty())
      GTEST_SKIP() << "real fixtures not present";
    const std::string path = file.string();
    const DumpToolRun r = runDumpTool({"--evt", path.c_str(), "--utc"});
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.lines.size(), c.count) << c.file;
  }
}

// Fields of each record as the independent reader prints them, oldest first.
std::vector<std::map<std::string, std::string>> readWithEvtexport(const std::string &file) {
  std::vector<std::map<std::string, std::string>> records;
  // Runs evtexport through the shell with the path in single quotes and its errors discarded, then
  // reads its standard output line by line.
  std::FILE *pipe = ::popen(("evtexport '" + file + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr)
    return records;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text = line;
    const std::size_t colon = text.find(": ");
    if (colon == std::string::npos)
      continue;
    // The key is the text up to the first tab or colon, so padding after a key is not part of it.
    std::string key = text.substr(0, text.find_first_of("\t:"));
    std::string value = text.substr(colon + 2);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
      value.pop_back();
    // "Event number" opens each record. Lines before the first record are ignored.
    if (key == "Event number")
      records.emplace_back();
    if (!records.empty())
      records.back()[key] = value;
  }
  ::pclose(pipe);
  return records;
}

TEST(DumpRunRealTest, AgreesWithAnIndependentReader) {
  // std::system returns nonzero when `command -v` finds no evtexport.
  if (std::system("command -v evtexport >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "evtexport not installed";
  for (const char *name :
       {"evt-parser-System.evt", "evt-parser-Security.evt", "evt-parser-Application.evt"}) {
    const auto file = test::realFixture(name);
    if (file.empty())
      GTEST_SKIP() << "real fixtures not present";
    const std::string path = file.string();
    const auto theirs = readWithEvtexport(path);
    const DumpToolRun ours =
        runDumpTool({"--evt", path.c_str(), "--utc", "--oldest-first", "--no-expand"});
    ASSERT_EQ(ours.lines.size(), theirs.size()) << name;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      const auto &t = theirs[i];
      const std::string &line = ours.lines[i];
      SCOPED_TRACE(std::string(name) + " record " + std::to_string(i));
      EXPECT_EQ(jsonField(line, "Source"), t.at("Source name"));
      EXPECT_EQ(jsonField(line, "Computer"), t.at("Computer name"));
      EXPECT_EQ(jsonField(line, "Category"), t.at("Event category"));
      const std::string id = t.at("Event identifier");
      // evtexport prints the identifier in hex, followed by text after a space. Only its low 16
      // bits are compared with EventID; for example, 0xc0000064 gives 0x64, which is 100.
      const unsigned long full = std::stoul(id.substr(0, id.find(' ')), nullptr, 16);
      EXPECT_EQ(jsonField(line, "EventID"), std::to_string(full & 0xFFFF));
      const auto sid = t.find("User security identifier");
      // A record without a SID line must have an empty Username.
      EXPECT_EQ(jsonField(line, "Username"), sid == t.end() ? "" : sid->second);
    }
  }
}

} // namespace
} // namespace quillmark
