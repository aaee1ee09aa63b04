/*
 * Tests appendEventRow, which appends one row built from a TLogRecord and returns its index. It
 * writes the eight shown columns, the integer status and the row's time key from DateTime. It also
 * stores record details from the record number, the qualifiers and the bytes parsed from
 * BinaryData. PinnedFormats fixes the date and time formats, so the expected texts stay stable.
 */
#include "grid/EventRowFiller.h"
#include "grid/EventGridColumns.h"

#include "EventFileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

TEST(EventRowFillerTest, FillsTheEightColumnsAsTheRetrievalDoes) {
  test::PinnedFormats formats;
  TEventGrid grid(eventGridColumns());
  // The existing row must stay empty, and the new row must come after it at index 1.
  grid.AddRow(); // an earlier row is left alone

  TLogRecord record;
  record.EventType = etAuditFailure;
  record.DateTime = test::encodeDateTime(2019, 7, 1, 23, 4, 5);
  record.Source = u"Security";
  record.Category = u"(12)";
  record.EventID = 4625;
  record.Username = u"S-1-5-21-1-2-3-500";
  // Domain, BinaryData and CharData hold marker text that no column may show.
  record.Domain = u"NOT SHOWN";
  record.Computer = u"HOST1";
  record.Description = u"Logon failed.\r\n\r\nReason: bad password";
  record.BinaryData = u"NOT SHOWN";
  record.CharData = u"NOT SHOWN";

  const int row = appendEventRow(grid, record);
  ASSERT_EQ(row, 1);
  ASSERT_EQ(grid.RowCount(), 2);
  // etAuditFailure shows as status 4, and the date uses the pinned day-first format with seconds.
  const std::u16string expected[] = {
      u"4",    u"01/07/2019 23:04:05", u"(12)",  u"Security",
      u"4625", u"S-1-5-21-1-2-3-500",  u"HOST1", u"Logon failed.\r\n\r\nReason: bad password"};
  for (int c = 0; c < kEventColumnCount; ++c)
    EXPECT_EQ(grid.GetCells(c, row), expected[c]) << "column " << c;
  EXPECT_EQ(grid.cellInteger(colStatus, row), 4);
  EXPECT_EQ(grid.rowTimeKey(row), record.DateTime);
  EXPECT_EQ(grid.GetCells(colSource, 0), u"");
}

TEST(EventRowFillerTest, BlankRecordAndMidnightAndLargeEventNumbers) {
  // With date 0 the day shows as 1899-12-30, the zero of the date encoding, and a midnight time
  // adds no time part to the date cell.
  test::PinnedFormats formats("%Y-%m-%d", "%H:%M");
  TEventGrid grid(eventGridColumns());
  appendEventRow(grid, TLogRecord{});
  EXPECT_EQ(grid.GetCells(colStatus, 0), u"0");
  EXPECT_EQ(grid.GetCells(colDate, 0), u"1899-12-30");
  EXPECT_EQ(grid.GetCells(colEvent, 0), u"0");

  TLogRecord record;
  record.EventType = etInformation;
  record.DateTime = test::encodeDateTime(2024, 1, 2);
  // 0xC0000101 must show as 3221225729 and not as a negative number.
  record.EventID = 0xC0000101u; // not produced by the reader, but shown unsigned all the same
  appendEventRow(grid, record);
  EXPECT_EQ(grid.GetCells(colDate, 1), u"2024-01-02");
  EXPECT_EQ(grid.GetCells(colEvent, 1), u"3221225729");
  // etInformation shows as status 2.
  EXPECT_EQ(grid.GetCells(colStatus, 1), u"2");
}

TEST(EventRowFillerTest, KeepsTheRecordNumberQualifiersAndDataBytesAsRecordDetails) {
  struct Case {
    std::u16string binaryData;
    std::vector<std::uint8_t> data;
  };
  // The reader's data text, and what a hand-made one that does not read as such gives.
  const Case cases[] = {
      {u"", {}},         {u"41,00,2C,FF", {0x41, 0x00, 0x2C, 0xFF}},
      {u"0a", {0x0A}},   {u"41,4G,42", {0x41}},
      {u"NOT DATA", {}},
  };
  TEventGrid grid(eventGridColumns());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    TLogRecord record;
    // This record number is above the signed 32-bit range, so it must be kept unsigned.
    record.RecordNumber = 4000000000u;
    record.Qualifiers = 0xC000;
    record.BinaryData = c.binaryData;
    const int row = appendEventRow(grid, record);
    EXPECT_EQ(grid.rowDetails(row), (RecordDetails{4000000000u, 0xC000, c.data})) << i;
  }
}

} // namespace
} // namespace quillmark
