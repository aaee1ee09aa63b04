// Grid rows read back as the event fields the filter and the CSV writer take.
#include "grid/EventRowFields.h"
#include "grid/EventGridColumns.h"
#include "grid/EventRowFiller.h"

#include "EventFileTestSupport.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TLogRecord sampleRecord(std::uint32_t id) {
  TLogRecord record;
  record.EventType = etAuditFailure;
  record.DateTime = test::encodeDateTime(2019, 7, 1, 23, 4, 5);
  record.Source = u"Security";
  record.Category = u"(12)";
  record.EventID = id;
  record.Username = u"S-1-5-21-1-2-3-500";
  record.Computer = u"HOST1";
  record.Description = u"Logon failed.";
  return record;
}

// A row filled from a record gives back the record's fields as its row shows them.
TEST(EventRowFieldsTest, ARowFilledFromARecordGivesItsFields) {
  test::PinnedFormats formats;
  TEventGrid grid(eventGridColumns());
  for (const std::uint32_t id : {4625u, 0xFFFFFFFFu}) {
    const TLogRecord record = sampleRecord(id);
    const int row = appendEventRow(grid, record);
    const EventFields fields = eventRowFields(grid, row);
    const EventFields expected = eventFields(record);
    EXPECT_EQ(fields.type, expected.type);
    EXPECT_EQ(fields.time, expected.time);
    EXPECT_EQ(fields.eventId, id);
    EXPECT_EQ(fields.source, expected.source);
    EXPECT_EQ(fields.category, expected.category);
    EXPECT_EQ(fields.user, expected.user);
    EXPECT_EQ(fields.computer, expected.computer);
    EXPECT_EQ(fields.description, expected.description);
  }
}

// Loaded cells that are no event number or type give 0 and Error, and a row without a time key
// the time 0; nothing outside the grid is read.
TEST(EventRowFieldsTest, CellsThatAreNoNumberGiveZero) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow(4);
  grid.SetCells(colEvent, 0, u"12a");
  grid.SetCells(colEvent, 1, u"4294967296"); // one beyond 32 bits
  grid.SetCells(colEvent, 2, u"");
  grid.SetCells(colEvent, 3, u"0042");
  grid.setCellInteger(colStatus, 0, 9);
  const std::uint32_t ids[] = {0, 0, 0, 42};
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(eventRowFields(grid, row).eventId, ids[row]) << row;
  EXPECT_EQ(eventRowFields(grid, 0).type, etError);
  EXPECT_EQ(eventRowFields(grid, 0).time, 0.0);
  EXPECT_EQ(eventRowFields(grid, 7).source, u"");
}

} // namespace
} // namespace quillmark
