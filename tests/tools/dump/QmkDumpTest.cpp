// quillmark-dump's event list options: --qmk and --from-qmk.
#include "QmkDump.h"
#include "DumpOptions.h"
#include "DumpRun.h"
#include "DumpToolRun.h"
#include "EventFileTestSupport.h"
#include "grid/EventGrid.h"
#include "grid/EventGridColumns.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

using test::DumpToolRun;
using test::runDumpTool;
using test::slurp;

// The pinned formats fix how dates and times are written and read, so the expected texts hold on
// any machine.
class QmkDumpTest : public ::testing::Test {
protected:
  // Day/month/year and 24-hour time.
  test::PinnedFormats formats;
  // Each test gets its own empty folder, which dir names.
  test::TempFolder temp{"qmkdump"};
  fs::path dir = temp.path();
};

// A file of UTF-16 units without a byte order mark of its own.
void writeUnits(const fs::path &path, std::u16string_view units) {
  test::writeFile(path, test::utf16le(units, false));
}

TEST_F(QmkDumpTest, WritesRecordsAsTheWindowSavesItsRows) {
  // The second record is default-built apart from its type and description, which shows how
  // default fields are written.
  std::vector<TLogRecord> records{test::workedExampleRecord(), TLogRecord{}};
  records[1].EventType = etAuditSuccess;
  records[1].Description = u"lone\nfeed";
  const std::string path = (dir / "out.qmk").string();
  // A temporary file stands for the error stream; slurp reads back whatever was written to it.
  std::FILE *err = std::tmpfile();
  EXPECT_EQ(writeEventList(
                [&](const RecordSink &add) {
                  for (const TLogRecord &record : records)
                    add(record);
                },
                path, err),
            0);
  // A successful write reports nothing.
  EXPECT_EQ(slurp(err), "");

  // The file starts with a byte order mark and ends each row with CR LF. A text holding a comma or
  // a quote is quoted, with its quotes doubled. A line break inside a description is saved as '|'.
  // The zero DateTime shows as a date with no time part.
  const std::u16string expected = u"\uFEFF1,14/03/2020 09:15:02,Disk,Sample,1001,,HOST1,"
                                  u"\"Service started, state \"\"running\"\".|Second line.\"\r\n"
                                  u"3,30/12/1899,,,0,,,lone|feed\r\n";
  // The mark is part of the expected text, so the bytes are compared without a second one.
  EXPECT_EQ(test::readFile(path), test::utf16le(expected, false));
}

TEST_F(QmkDumpTest, WriteFailureGoesToErrAndLeavesNoFile) {
  std::FILE *err = std::tmpfile();
  // The parent folder does not exist, so the file cannot be created there.
  const std::string path = (dir / "missing" / "out.qmk").string();
  EXPECT_EQ(writeEventList([](const RecordSink &add) { add(TLogRecord{}); }, path, err), 1);
  const std::string message = slurp(err);
  EXPECT_NE(message.find("quillmark-dump: Cannot create file"), std::string::npos) << message;
  // Failing must not create the missing folder either.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The input mixes a CR LF row with an LF-only row of two fields; on reading, '|' comes back as CR
// LF.
TEST_F(QmkDumpTest, PrintsEachRowAsAJsonArrayOfItsEightTexts) {
  writeUnits(dir / "in.qmk", u"\uFEFF1,14/03/2020 09:15:02,Disk,Sample,1001,,HOST1,"
                             u"\"Service started, state \"\"running\"\".|Second line.\"\r\n"
                             u"4,x\\y\n");
  // The output has one JSON array per row: a short row is padded to eight empty texts, and a
  // backslash is escaped.
  const DumpToolRun run = runDumpTool({"--from-qmk", (dir / "in.qmk").string().c_str()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.out, "[\"1\",\"14/03/2020 09:15:02\",\"Disk\",\"Sample\",\"1001\",\"\",\"HOST1\","
                     "\"Service started, state \\\"running\\\".\\u000d\\u000aSecond line.\"]\n"
                     "[\"4\",\"x\\\\y\",\"\",\"\",\"\",\"\",\"\",\"\"]\n");
}

TEST_F(QmkDumpTest, FailedLoadPrintsTheRowsSoFarThenTheError) {
  // The second row's first field is not a number.
  writeUnits(dir / "bad.qmk", u"\uFEFF1,a\r\nbad,b\r\n3,c\r\n");
  const DumpToolRun run = runDumpTool({"--from-qmk", (dir / "bad.qmk").string().c_str()});
  EXPECT_EQ(run.status, 1);
  // The first row prints normally, the failing row prints as "0" with empty texts, and the third
  // row is never reached.
  EXPECT_EQ(run.out, "[\"1\",\"a\",\"\",\"\",\"\",\"\",\"\",\"\"]\n"
                     "[\"0\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]\n");
  EXPECT_EQ(run.error, "quillmark-dump: 'bad' is not a valid integer value\n");

  // A missing file prints no rows, and the message names the file.
  const DumpToolRun missing = runDumpTool({"--from-qmk", (dir / "none.qmk").string().c_str()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.error.find("none.qmk"), std::string::npos);
}

TEST_F(QmkDumpTest, FromQmkExcludesTheLogOptions) {
  for (const auto &args :
       std::vector<std::vector<const char *>>{{"--from-qmk", "a.qmk", "--root", "/"},
                                              {"--from-qmk", "a.qmk", "--evt", "x.evt"},
                                              {"--from-qmk", "a.qmk", "--qmk", "b.qmk"}}) {
    // Each mix is refused while the options are read, with one shared message.
    const DumpToolRun run = runDumpTool(args);
    EXPECT_TRUE(run.optionsRefused);
    EXPECT_EQ(run.error, "--from-qmk excludes --root, --evt and --qmk");
  }
  // --qmk given as the last option with no file after it.
  EXPECT_EQ(runDumpTool({"--qmk"}).error, "option --qmk needs a value");
}

TEST_F(QmkDumpTest, RealLogSavedAndLoadedBackKeepsOneRowPerRecord) {
  const std::string log = (fs::path(QM_REAL_FIXTURES) / "evt-parser-Application.evt").string();
  // Skips unless the real log fixture is present and the run is not under Wine.
  if (!fs::exists(log))
    GTEST_SKIP() << "real fixtures not found at " << QM_REAL_FIXTURES;
  if (test::underWine())
    GTEST_SKIP() << test::wineSavedLogStub;
  const DumpToolRun json = runDumpTool({"--evt", log.c_str()});
  ASSERT_EQ(json.status, 0) << json.error;
  // One JSON line per record gives the record count.
  const auto records = std::count(json.out.begin(), json.out.end(), '\n');
  ASSERT_GT(records, 0);

  const std::string saved = (dir / "app.qmk").string();
  // Saving with --qmk writes the file instead of printing the JSON lines.
  const DumpToolRun save = runDumpTool({"--evt", log.c_str(), "--qmk", saved.c_str()});
  ASSERT_EQ(save.status, 0) << save.error;
  EXPECT_EQ(save.out, "");
  const DumpToolRun back = runDumpTool({"--from-qmk", saved.c_str()});
  ASSERT_EQ(back.status, 0) << back.error;
  // Loading the saved file back must give one row per record.
  EXPECT_EQ(std::count(back.out.begin(), back.out.end(), '\n'), records);

  // Each row holds the record's texts in the grid's column order.
  std::istringstream jsonLines(json.out), rowLines(back.out);
  std::string record, row;
  while (std::getline(jsonLines, record) && std::getline(rowLines, row)) {
    // `"Source":` is 9 characters long, so sourceAt lands on the opening quote, and source keeps
    // both quotes.
    const auto sourceAt = record.find("\"Source\":") + 9;
    const std::string source =
        record.substr(sourceAt, record.find('"', sourceAt + 1) - sourceAt + 1);
    // `"EventID":` is 10 characters long; the id is unquoted in the record line but quoted in the
    // row.
    const auto idAt = record.find("\"EventID\":") + 10;
    const std::string id = record.substr(idAt, record.find(',', idAt) - idAt);
    // In the row, the record's Source text must come directly before its EventID text.
    EXPECT_NE(row.find("," + source + ",\"" + id + "\","), std::string::npos) << row;
  }
}

} // namespace
} // namespace quillmark
