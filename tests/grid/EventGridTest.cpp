/*
 * Tests a grid of typed cells that converts text by column kind and ignores cells outside its
 * bounds. It keeps a time key and optional record details per row, and these move with the row
 * when it is sorted. Recorder registers as an observer and logs each notification as a line of
 * text; take() drains that log. Outside a BeginUpdate/EndUpdate bracket every change is reported
 * at once. Inside one, appended rows stay unpublished until publishAppendedRows, a sort or the
 * last close, and changes to published rows are merged and reported at that close.
 */
#include "grid/EventGrid.h"
#include "eventfile/ConversionError.h"
#include "grid/EventGridColumns.h"

#include "EventFileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quillmark {
using namespace std::string_literals;

namespace {

// Records the notifications, as a view adapter would receive them.
class Recorder : public EventGridObserver {
public:
  // Registers on construction and unregisters on destruction, so it must not outlive the grid;
  // each test declares it after the grid so that it is destroyed first.
  explicit Recorder(TEventGrid &grid) : grid_(grid) { grid.addObserver(this); }
  ~Recorder() override { grid_.removeObserver(this); }

  void rowsAppended(int first, int count) override {
    // Captures publishedRowCount at the moment of the call, so the tests can check that the grid
    // already counts the announced rows as published when observers hear of them.
    log.push_back("appended " + std::to_string(first) + " " + std::to_string(count) +
                  " published " + std::to_string(grid_.publishedRowCount()));
  }
  void rowsCleared() override { log.push_back("cleared"); }
  void cellsChanged(int firstRow, int lastRow) override {
    log.push_back("changed " + std::to_string(firstRow) + " " + std::to_string(lastRow));
  }
  void rowsReordered() override { log.push_back("reordered"); }
  void updateEnded(bool repaint) override { log.push_back(repaint ? "ended" : "ended quietly"); }

  // Returns the entries and empties the log, so each expectation sees only what was reported since
  // the previous take.
  std::vector<std::string> take() { return std::exchange(log, {}); }
  std::vector<std::string> log;

private:
  TEventGrid &grid_;
};

using Log = std::vector<std::string>;

TEST(EventGridTest, NewRowsHoldZeroAndEmptyTextNotTheColumnDefaults) {
  TEventGrid grid(eventGridColumns());
  ASSERT_EQ(grid.columnCount(), 8);
  grid.AddRow(2);
  ASSERT_EQ(grid.RowCount(), 2);
  for (int c = 0; c < 8; ++c) {
    // Status is the integer column, so a fresh cell reads "0"; every other column reads empty.
    EXPECT_EQ(grid.GetCells(c, 1), c == colStatus ? u"0" : u"");
  }
  // Zero and negative counts add no rows.
  grid.AddRow(0);
  grid.AddRow(-3);
  EXPECT_EQ(grid.RowCount(), 2);
}

TEST(EventGridTest, SetCellsFollowsTheColumnKind) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow();
  // The leading space and the $ hex prefix are accepted: 0x1F reads back as 31, and empty text
  // stores 0.
  grid.SetCells(colStatus, 0, u" $1F");
  EXPECT_EQ(grid.GetCells(colStatus, 0), u"31");
  grid.SetCells(colStatus, 0, u"");
  EXPECT_EQ(grid.GetCells(colStatus, 0), u"0");
  grid.SetCells(colStatus, 0, u"-7");
  // A trailing space is refused with ConversionError before the cell is written.
  EXPECT_THROW(grid.SetCells(colStatus, 0, u"4 "), ConversionError);
  EXPECT_EQ(grid.GetCells(colStatus, 0), u"-7"); // the cell keeps its value

  // The s suffix keeps the embedded NUL, so the text column must store quotes, commas, both
  // line-break orders, the bar, the NUL and a surrogate pair unchanged.
  const std::u16string text = u"  any \"text\", with\r\nbreaks\n\r|\0 and \U0001F600"s;
  grid.SetCells(colDetails, 0, text);
  EXPECT_EQ(grid.GetCells(colDetails, 0), text);
  // The event column stores text as given, although it sorts by number.
  grid.SetCells(colEvent, 0, u"not a number");
  EXPECT_EQ(grid.GetCells(colEvent, 0), u"not a number");
}

TEST(EventGridTest, CellsOutsideTheGridReadEmptyAndIgnoreWrites) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow();
  // With 8 columns and one row, columns -1 and 8 and rows -1 and 1 all fall outside the grid.
  for (const auto &[c, r] : {std::pair{-1, 0}, {8, 0}, {0, -1}, {0, 1}, {99, 99}}) {
    EXPECT_NO_THROW(grid.SetCells(c, r, u"junk"));
    EXPECT_EQ(grid.GetCells(c, r), u"");
    EXPECT_EQ(grid.cellText(c, r), u"");
    EXPECT_EQ(grid.cellInteger(c, r), 0);
    grid.setCellInteger(c, r, 5);
  }
  EXPECT_EQ(grid.RowCount(), 1);
  // Row 0's status is still 0, so no write outside the grid landed on a neighbouring cell.
  EXPECT_EQ(grid.GetCells(colStatus, 0), u"0");
}

TEST(EventGridTest, ClearRowsEmptiesEverythingAndTheGridIsReusable) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow(3);
  grid.SetCells(colSource, 2, u"Disk");
  grid.setRowTimeKey(2, 1.5);
  grid.ClearRows();
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(grid.GetCells(colSource, 2), u"");
  grid.AddRow();
  EXPECT_EQ(grid.GetCells(colSource, 0), u"");
  // ClearRows also drops the time keys, so a reused row index starts with none.
  EXPECT_FALSE(grid.rowTimeKey(0).has_value());
}

TEST(EventGridTest, OutsideABracketEveryChangeIsReportedAtOnce) {
  TEventGrid grid(eventGridColumns());
  Recorder recorder(grid);
  grid.AddRow(2);
  grid.SetCells(colSource, 1, u"x");
  // Writing through Cell(...).AsInteger counts as a change, just like SetCells.
  grid.Cell(colStatus, 0).AsInteger(2);
  grid.ClearRows();
  // No "ended" entries appear, because no bracket was opened.
  EXPECT_EQ(recorder.take(),
            (Log{"appended 0 2 published 2", "changed 1 1", "changed 0 0", "cleared"}));
}

TEST(EventGridTest, InsideABracketAppendsArriveAsOneBatchWhenTheLastBracketCloses) {
  TEventGrid grid(eventGridColumns());
  Recorder recorder(grid);
  grid.AddRow(2);
  recorder.take();

  // Brackets nest; only the close that takes the count back to zero reports anything.
  grid.BeginUpdate();
  grid.BeginUpdate();
  for (int i = 0; i < 3; ++i) {
    grid.AddRow(1);
    grid.SetCells(colSource, grid.RowCount() - 1, u"new");
  }
  // Rows 1 and 0 are already published, so their changes are merged into one range, "changed 0 1".
  // Changes to rows 2 to 4 are not reported separately, because those rows are announced as
  // appended.
  grid.SetCells(colSource, 1, u"old row");
  grid.SetCells(colSource, 0, u"old row");
  EXPECT_EQ(grid.RowCount(), 5);
  // RowCount includes pending rows, but the published count stays 2 until the bracket closes.
  EXPECT_EQ(grid.publishedRowCount(), 2);
  grid.EndUpdate(true);
  EXPECT_TRUE(recorder.take().empty());
  // The repaint flag of the closing call decides between "ended" and "ended quietly"; the inner
  // EndUpdate(true) has no effect on it.
  grid.EndUpdate(false);
  // At the close, changes come first, then the pending appends, then the end of the update.
  EXPECT_EQ(recorder.take(), (Log{"changed 0 1", "appended 2 3 published 5", "ended quietly"}));
  // An EndUpdate without a matching BeginUpdate is ignored and leaves updateCount at 0.
  grid.EndUpdate(); // a surplus close is ignored
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_EQ(grid.updateCount(), 0);
}

TEST(EventGridTest, RowsPublishedInsideABracketReachViewsInBatchesTheRestAtItsClose) {
  TEventGrid grid(eventGridColumns());
  Recorder recorder(grid);
  grid.BeginUpdate();
  // With no argument, all pending rows are published; here there are none, so nothing is logged.
  grid.publishAppendedRows(); // nothing to publish yet
  grid.AddRow(5);
  grid.publishAppendedRows(2);
  // Publishing 0 rows sends no notification.
  grid.publishAppendedRows(0);
  EXPECT_EQ(recorder.take(), (Log{"appended 0 2 published 2"}));
  // A published row changed inside the bracket is reported when it closes, one not yet
  // published with its rows.
  grid.SetCells(colSource, 1, u"changed");
  // Row 3 is still unpublished, so its new text travels with its append and gets no change entry
  // of its own.
  grid.SetCells(colSource, 3, u"filled");
  grid.AddRow(2);
  grid.publishAppendedRows();
  // Rows 2 to 6 were pending, so five rows are announced and the published count reaches 7. The
  // change to row 1 is still held back.
  EXPECT_EQ(recorder.take(), (Log{"appended 2 5 published 7"}));
  EXPECT_EQ(grid.cellText(colSource, 3), u"filled");
  grid.AddRow(1);
  // EndUpdate with no argument closes with repaint, so the log shows "ended".
  grid.EndUpdate();
  EXPECT_EQ(recorder.take(), (Log{"changed 1 1", "appended 7 1 published 8", "ended"}));
  grid.publishAppendedRows(); // all published: nothing more to say
  EXPECT_TRUE(recorder.take().empty());
}

TEST(EventGridTest, ClearInsideABracketIsReportedAtOnceAndDropsPendingRows) {
  TEventGrid grid(eventGridColumns());
  Recorder recorder(grid);
  grid.AddRow(1);
  grid.BeginUpdate();
  grid.AddRow(4);
  // The clear is reported at once, and the four pending rows are dropped without ever being
  // announced.
  grid.ClearRows();
  EXPECT_EQ(grid.publishedRowCount(), 0);
  grid.AddRow(2);
  // Rows added after the clear are announced from index 0 when the bracket closes.
  grid.EndUpdate();
  EXPECT_EQ(recorder.take(),
            (Log{"appended 0 1 published 1", "cleared", "appended 0 2 published 2", "ended"}));
}

TEST(EventGridTest, SortPublishesPendingRowsThenReportsTheNewOrder) {
  TEventGrid grid(eventGridColumns());
  Recorder recorder(grid);
  grid.BeginUpdate();
  grid.AddRow(2);
  grid.SetCells(colSource, 0, u"b");
  grid.SetCells(colSource, 1, u"a");
  // Rows must be published before views are told of a new order, so the sort first announces the
  // two pending rows.
  grid.sortRows(colSource, true);
  EXPECT_EQ(recorder.take(), (Log{"appended 0 2 published 2", "reordered"}));
  grid.EndUpdate();
  EXPECT_EQ(recorder.take(), (Log{"ended"}));
  EXPECT_EQ(grid.GetCells(colSource, 0), u"a");
}

// Rows as (status, date text, event text, source) with a time key per row (NaN for none).
struct SortRow {
  int status;
  std::u16string date;
  std::u16string event;
  std::u16string source;
  double key;
};

// Builds a fresh grid from the rows, sorts it once, and returns the sources in their new order.
std::vector<std::u16string> sortedSources(const std::vector<SortRow> &rows, int column,
                                          bool ascending) {
  TEventGrid grid(eventGridColumns());
  for (const SortRow &row : rows) {
    grid.AddRow();
    const int r = grid.RowCount() - 1;
    grid.setCellInteger(colStatus, r, row.status);
    grid.SetCells(colDate, r, row.date);
    grid.SetCells(colEvent, r, row.event);
    grid.SetCells(colSource, r, row.source);
    if (!std::isnan(row.key))
      grid.setRowTimeKey(r, row.key);
  }
  grid.sortRows(column, ascending);
  std::vector<std::u16string> sources;
  for (int r = 0; r < grid.RowCount(); ++r) {
    sources.push_back(grid.GetCells(colSource, r));
  }
  return sources;
}

// Status ascending gives -1 alpha, 0 Alpha, 2 beta, 2 Beta, 4 gamma; beta stays before Beta
// because that is their input order.
TEST(EventGridTest, SortOrdersByTheColumnSortTypeAndKeepsTiesInOrder) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  const std::vector<SortRow> rows = {
      {2, u"14/03/2020 09:00:00", u"1001", u"beta", 43904.375},
      {0, u"02/01/2021 08:00:00", u"99", u"Alpha", 44198.333},
      {4, u"01/12/2019 07:00:00", u"1001", u"gamma", 43800.29},
      {-1, u"(loaded)", u"n/a", u"alpha", none},
      {2, u"03/03/2020 10:00:00", u"200", u"Beta", 43893.4},
  };
  using V = std::vector<std::u16string>;
  // Status: numeric; equal numbers keep their order.
  EXPECT_EQ(sortedSources(rows, colStatus, true),
            (V{u"alpha", u"Alpha", u"beta", u"Beta", u"gamma"}));
  // Descending reverses the keys but not the ties: beta still comes before Beta.
  EXPECT_EQ(sortedSources(rows, colStatus, false),
            (V{u"gamma", u"beta", u"Beta", u"Alpha", u"alpha"}));
  // Date: by time key, not by the day-first text; a row without key goes last.
  EXPECT_EQ(sortedSources(rows, colDate, true),
            (V{u"gamma", u"Beta", u"beta", u"Alpha", u"alpha"}));
  // Event: by number; a text that is no number after all numbers.
  EXPECT_EQ(sortedSources(rows, colEvent, true),
            (V{u"Alpha", u"Beta", u"beta", u"gamma", u"alpha"}));
  // Source: alphabetic, blind to the case of a to z; ties keep their order.
  EXPECT_EQ(sortedSources(rows, colSource, true),
            (V{u"Alpha", u"alpha", u"beta", u"Beta", u"gamma"}));
}

// Statuses 3, 2, 1 with keys 10, 11, 12 are sorted ascending. Row r should then hold status r+1,
// the details of old row 2-r and key 12-r, which shows the whole row moved together.
TEST(EventGridTest, SortMovesWholeRowsWithTheirTimeKeys) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow(3);
  for (int r = 0; r < 3; ++r) {
    grid.setCellInteger(colStatus, r, 3 - r);
    grid.SetCells(colDetails, r, u"details " + std::u16string(1, static_cast<char16_t>(u'0' + r)));
    grid.setRowTimeKey(r, 10.0 + r);
  }
  grid.sortRows(colStatus, true);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(grid.cellInteger(colStatus, r), r + 1);
    EXPECT_EQ(grid.GetCells(colDetails, r),
              u"details " + std::u16string(1, static_cast<char16_t>(u'2' - r)));
    EXPECT_EQ(grid.rowTimeKey(r), 12.0 - r);
  }
}

// Each row's details name the row by its record number; the details of row "Rn" are n.
RecordDetails detailsOf(std::uint32_t n) {
  // For example, n = 3 gives qualifiers 0x3000 and three bytes of 0xA3, and n = 4 gives no data
  // bytes.
  return {n, static_cast<std::uint16_t>(n * 0x1000), std::vector<std::uint8_t>(n % 4, 0xA0 | n)};
}

// The details text cell holds each row's original index, so after every column and direction it
// tells which record details the row must still carry.
TEST(EventGridTest, RecordDetailsMoveWithTheirRowsOnEverySort) {
  // Rows 1 and 4 (loaded ones, say) have no details.
  const std::u16string sources[] = {u"delta", u"alpha", u"echo", u"bravo", u"charlie", u"alpha"};
  const int statuses[] = {2, 0, 4, 1, 3, 0};
  const int rows = 6;
  const int sortColumns[] = {colSource, colStatus, colEvent, colDate};
  for (const int column : sortColumns) {
    for (const bool ascending : {true, false}) {
      TEventGrid grid(eventGridColumns());
      grid.AddRow(rows);
      for (int r = 0; r < rows; ++r) {
        const auto u = static_cast<std::size_t>(r);
        grid.SetCells(colSource, r, sources[u]);
        grid.setCellInteger(colStatus, r, statuses[u]);
        // Event numbers run 6 down to 1, so an event sort reverses the row order.
        grid.SetCells(colEvent, r, std::u16string(1, static_cast<char16_t>(u'0' + rows - r)));
        grid.SetCells(colDetails, r, std::u16string(1, static_cast<char16_t>(u'0' + r)));
        if (r != 1 && r != 4) {
          const RecordDetails details = detailsOf(static_cast<std::uint32_t>(r));
          grid.setRowDetails(r, details.recordNumber, details.qualifiers, details.data);
        }
      }
      grid.sortRows(column, ascending);
      for (int r = 0; r < rows; ++r) {
        // The first code unit minus '0' recovers the original row index.
        const int was = grid.GetCells(colDetails, r)[0] - u'0';
        if (was == 1 || was == 4)
          EXPECT_EQ(grid.rowDetails(r), std::nullopt) << column << " " << ascending << " " << r;
        else
          EXPECT_EQ(grid.rowDetails(r), detailsOf(static_cast<std::uint32_t>(was)))
              << column << " " << ascending << " " << r;
      }
    }
  }
}

TEST(EventGridTest, RecordDetailsStartAbsentAndGoWithClearAndRemovedRows) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow(2);
  EXPECT_EQ(grid.rowDetails(0), std::nullopt); // no row has details yet
  const std::uint8_t data[] = {1, 2, 3};
  // Setting details on row 1 leaves row 0 without any.
  grid.setRowDetails(1, 7, 0xC000, data);
  EXPECT_EQ(grid.rowDetails(0), std::nullopt);
  EXPECT_EQ(grid.rowDetails(1), (RecordDetails{7, 0xC000, {1, 2, 3}}));
  grid.AddRow(2); // rows added after one with details have none
  EXPECT_EQ(grid.rowDetails(2), std::nullopt);
  EXPECT_EQ(grid.rowDetails(3), std::nullopt);
  grid.setRowDetails(3, 9, 0, {});
  EXPECT_EQ(grid.rowDetails(3), (RecordDetails{9, 0, {}})); // details without data
  grid.BeginUpdate();
  grid.AddRow();
  grid.setRowDetails(4, 10, 0, data);
  // Row 4 is still unpublished inside the bracket, and removing it also drops its details.
  grid.removeLastRow(); // a refused row takes its details with it
  grid.AddRow();
  EXPECT_EQ(grid.rowDetails(4), std::nullopt);
  grid.EndUpdate();
  // Outside the grid, and setting them there, does nothing.
  grid.setRowDetails(-1, 1, 1, data);
  grid.setRowDetails(5, 1, 1, data);
  EXPECT_EQ(grid.rowDetails(-1), std::nullopt);
  EXPECT_EQ(grid.rowDetails(5), std::nullopt);

  // ClearRows drops the details too, so row 0 has none afterwards.
  grid.ClearRows();
  grid.AddRow();
  EXPECT_EQ(grid.rowDetails(0), std::nullopt);
}

TEST(EventGridTest, ColumnsAppendedLaterGiveExistingRowsInitialValues) {
  // A default-constructed grid has no columns; they are added one by one.
  TEventGrid grid;
  grid.addColumn({u"colA", ctString, u"A", 10, true, stAlphabetic, u"x"});
  grid.AddRow(2);
  grid.addColumn({u"colB", ctInteger, u"B", 10, true, stNumeric, u"9"});
  // The column's default text "9" is not used: existing rows get 0 for an integer column and empty
  // text for a string column.
  EXPECT_EQ(grid.GetCells(1, 1), u"0");
  EXPECT_EQ(grid.GetCells(0, 1), u"");
  grid.setColumnVisible(0, false);
  grid.setColumnWidth(0, 33);
  EXPECT_FALSE(grid.column(0).Visible);
  EXPECT_EQ(grid.column(0).Width, 33);
}

} // namespace
} // namespace quillmark
