// The table model over the grid model: no rows of its own, rows reaching views in batches,
// changes, clearing and sorting, checked by the toolkit's model tester throughout.
#include "app/grid/EventGridModel.h"
#include "AppTestSupport.h"
#include "app/Pictures.h"
#include "grid/EventGridColumns.h"
#include "grid/EventRowFiller.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

namespace {

TLogRecord record(TEventType type, std::u16string source, DayCount time, std::uint32_t id) {
  TLogRecord r;
  r.EventType = type;
  r.Source = std::move(source);
  r.DateTime = time;
  r.EventID = id;
  r.Description = u"Details of " + r.Source;
  return r;
}

// 2020-01-01 plus days, at 10:00.
DayCount day(int days) {
  return 43831.0 + days + 10.0 / 24.0;
}

// The record of the row-th row of a fill: a day later per row, its event ID the row's number, so
// that a view's rows can be told apart.
TLogRecord rowRecord(TEventType type, std::u16string source, int row) {
  return record(type, std::move(source), day(row), static_cast<std::uint32_t>(row));
}

struct Fixture {
  Fixture()
      : grid(eventGridColumns()), pictures(makeEventPictures()), model(grid, pictures),
        tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest) {}
  TEventGrid grid;
  ImageList pictures;
  EventGridModel model;
  QAbstractItemModelTester tester;
};

QStringList columnTexts(const QAbstractItemModel &model, int col) {
  QStringList texts;
  for (int row = 0; row < model.rowCount(); ++row)
    texts << model.index(row, col).data(EventGridModel::kCellTextRole).toString();
  return texts;
}

} // namespace

class EventGridModelTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { pinRegionalSettings(); }

  void rowsAddedInsideABracketArriveAsOneBatch() {
    Fixture f;
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy repaint(&f.model, &EventGridModel::repaintRequested);
    f.grid.BeginUpdate();
    for (int i = 0; i < 500; ++i)
      appendEventRow(f.grid, rowRecord(etInformation, u"Source", i));
    QCOMPARE(f.model.rowCount(), 0);
    QCOMPARE(inserted.count(), 0);
    f.grid.EndUpdate(true);
    QCOMPARE(f.model.rowCount(), 500);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 499);
    QCOMPARE(repaint.count(), 1);
    // Outside a bracket each row arrives at once.
    appendEventRow(f.grid, record(etWarning, u"Late", day(0), 1));
    QCOMPARE(f.model.rowCount(), 501);
    QCOMPARE(inserted.count(), 2);
  }

  void viewsFetchRowsFilledInsideABracketABatchAtATime() {
    // Without the model tester, which fetches everything it can whenever rows arrive.
    struct {
      TEventGrid grid{eventGridColumns()};
      ImageList pictures = makeEventPictures();
      EventGridModel model{grid, pictures};
    } f;
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy repaint(&f.model, &EventGridModel::repaintRequested);
    QVERIFY(!f.model.canFetchMore({}));
    const int filled = EventGridModel::kFetchBatch * 2 + 10;
    f.grid.BeginUpdate();
    for (int i = 0; i < filled; ++i)
      appendEventRow(f.grid, rowRecord(etInformation, u"Source", i));
    QVERIFY(f.model.canFetchMore({}));
    f.model.fetchMore({});
    QVERIFY(!f.model.canFetchMore(f.model.index(0, 0))); // a table: no rows below a row
    QCOMPARE(f.model.rowCount(), EventGridModel::kFetchBatch);
    QCOMPARE(f.model.index(EventGridModel::kFetchBatch - 1, colEvent).data().toString(),
             QString::number(EventGridModel::kFetchBatch - 1));
    f.model.fetchMore({});
    f.model.fetchMore({});
    QCOMPARE(f.model.rowCount(), filled);
    QVERIFY(!f.model.canFetchMore({}));
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(repaint.count(), 0); // the bracket is still open
    // Rows the filler publishes itself arrive the same way, and the close shows the rest.
    appendEventRow(f.grid, record(etWarning, u"Later", day(0), 7));
    f.grid.publishAppendedRows();
    appendEventRow(f.grid, record(etWarning, u"Last", day(0), 8));
    QCOMPARE(f.model.rowCount(), filled + 1);
    f.grid.EndUpdate(true);
    QCOMPARE(f.model.rowCount(), filled + 2);
    QCOMPARE(inserted.count(), 5);
    QCOMPARE(repaint.count(), 1);
  }

  void cellsAndPicturesComeFromTheGrid() {
    Fixture f;
    const TEventType types[] = {etError, etWarning, etInformation, etAuditSuccess, etAuditFailure};
    for (const TEventType type : types)
      appendEventRow(f.grid, record(type, u"S", day(1), 7));
    for (int row = 0; row < 5; ++row) {
      const QModelIndex status = f.model.index(row, colStatus);
      QCOMPARE(status.data(EventGridModel::kCellTextRole).toString(), QString::number(row));
      QVERIFY(!status.data(Qt::DisplayRole).isValid());
      const QVariant picture = status.data(Qt::DecorationRole);
      QCOMPARE(picture.isValid(), row <= 2);
      if (picture.isValid())
        QCOMPARE(picture.value<QPixmap>().toImage(), f.pictures.picture(row).toImage());
      QCOMPARE(f.model.index(row, colDate).data().toString(),
               QStringLiteral("02/01/2020 10:00:00"));
      QCOMPARE(f.model.index(row, colEvent).data().toString(), QStringLiteral("7"));
      QCOMPARE(f.model.index(row, colDetails).data().toString(), QStringLiteral("Details of S"));
      QVERIFY(!(f.model.flags(status) & Qt::ItemIsEditable));
      QVERIFY(f.model.flags(status) & Qt::ItemIsSelectable);
    }
    QCOMPARE(f.model.headerData(colDate, Qt::Horizontal).toString(), QStringLiteral("Date"));
    QCOMPARE(f.model.headerData(colDate, Qt::Horizontal, Qt::InitialSortOrderRole).toInt(),
             static_cast<int>(Qt::AscendingOrder));
    // A changed cell is told to the views.
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    f.grid.Cell(colSource, 3).AsString(u"Changed");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.model.index(3, colSource).data().toString(), QStringLiteral("Changed"));
  }

  void clearingEmptiesTheViews() {
    Fixture f;
    for (int i = 0; i < 3; ++i)
      appendEventRow(f.grid, rowRecord(etError, u"S", i));
    QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
    f.grid.BeginUpdate();
    f.grid.ClearRows(); // told at once, also inside a bracket
    QCOMPARE(f.model.rowCount(), 0);
    appendEventRow(f.grid, record(etError, u"T", day(9), 9));
    QCOMPARE(f.model.rowCount(), 0);
    f.grid.EndUpdate(true);
    QCOMPARE(f.model.rowCount(), 1);
    QCOMPARE(reset.count(), 1);
  }

  void sortingOrdersTheGridsOwnRows() {
    Fixture f;
    appendEventRow(f.grid, record(etError, u"beta", day(20), 9));
    appendEventRow(f.grid, record(etWarning, u"Alpha", day(41), 100));
    appendEventRow(f.grid, record(etInformation, u"gamma", day(-1), 20));
    QPersistentModelIndex selected = f.model.index(1, colSource);
    f.model.sort(colEvent, Qt::AscendingOrder);
    QCOMPARE(columnTexts(f.model, colEvent), (QStringList{"9", "20", "100"}));
    QVERIFY(!selected.isValid()); // it would name another event now
    f.model.sort(colDate, Qt::AscendingOrder);
    QCOMPARE(columnTexts(f.model, colSource), (QStringList{"gamma", "beta", "Alpha"}));
    f.model.sort(colDate, Qt::DescendingOrder);
    QCOMPARE(columnTexts(f.model, colSource), (QStringList{"Alpha", "beta", "gamma"}));
    f.model.sort(colSource, Qt::AscendingOrder);
    QCOMPARE(columnTexts(f.model, colSource), (QStringList{"Alpha", "beta", "gamma"}));
    f.model.sort(colStatus, Qt::DescendingOrder);
    QCOMPARE(columnTexts(f.model, colStatus), (QStringList{"2", "1", "0"}));
    // The grid itself holds the new order.
    QCOMPARE(f.grid.GetCells(colStatus, 0), std::u16string(u"2"));
  }

  void loadedDatesSortByTheTimeTheirTextReads() {
    Fixture f;
    const char16_t *texts[] = {u"10/02/2020 10:00:00", u"not a date", u"20/01/2020 10:00:00",
                               u"20/01/2020", u"31/12/2019 23:59:59"};
    for (const char16_t *text : texts) {
      f.grid.AddRow(1);
      f.grid.Cell(colDate, f.grid.RowCount() - 1).AsString(text);
    }
    f.model.sort(colDate, Qt::AscendingOrder);
    QCOMPARE(columnTexts(f.model, colDate),
             (QStringList{"31/12/2019 23:59:59", "20/01/2020", "20/01/2020 10:00:00",
                          "10/02/2020 10:00:00", "not a date"}));
  }

  void sortingWaitsWhileTheGridIsBeingFilled() {
    Fixture f;
    appendEventRow(f.grid, record(etError, u"b", day(2), 2));
    appendEventRow(f.grid, record(etError, u"a", day(1), 1));
    f.grid.BeginUpdate();
    appendEventRow(f.grid, record(etError, u"c", day(3), 3));
    f.model.sort(colSource, Qt::AscendingOrder);
    f.grid.EndUpdate(true);
    QCOMPARE(columnTexts(f.model, colSource), (QStringList{"b", "a", "c"}));
  }

  // A row filter hides rows without removing them: rows appended later, published in batches,
  // sorted or changed are tested again, and the grid and view rows map both ways.
  void rowFilterHidesRowsAndFollowsChanges() {
    Fixture f;
    for (int i = 0; i < 6; ++i)
      appendEventRow(f.grid, rowRecord(i % 2 == 0 ? etError : etWarning, u"S", i));
    const auto errors = [&f](int row) { return f.grid.cellInteger(colStatus, row) == etError; };
    f.model.setRowFilter(errors);
    QVERIFY(f.model.hasRowFilter());
    QCOMPARE(columnTexts(f.model, colEvent), (QStringList{"0", "2", "4"}));
    QCOMPARE(f.grid.RowCount(), 6);
    QCOMPARE(f.model.gridRow(1), 2);
    QCOMPARE(f.model.gridRow(3), -1);
    QCOMPARE(f.model.viewRow(4), 2);
    QCOMPARE(f.model.viewRow(3), -1);
    QCOMPARE(f.model.shownGridRows(), (std::vector<int>{0, 2, 4}));
    // Appended rows, one at a time and in published batches.
    appendEventRow(f.grid, rowRecord(etError, u"S", 6));
    appendEventRow(f.grid, rowRecord(etWarning, u"S", 7));
    f.grid.BeginUpdate();
    for (int i = 8; i < 12; ++i)
      appendEventRow(f.grid, rowRecord(i % 2 == 0 ? etError : etWarning, u"S", i));
    f.grid.publishAppendedRows(2); // the model tester then fetches the others
    f.grid.EndUpdate(true);
    QCOMPARE(columnTexts(f.model, colEvent), (QStringList{"0", "2", "4", "6", "8", "10"}));
    // Sorting orders the grid; the same events stay shown.
    f.model.sort(colDate, Qt::DescendingOrder);
    QCOMPARE(columnTexts(f.model, colEvent), (QStringList{"10", "8", "6", "4", "2", "0"}));
    // A changed cell is tested again.
    f.grid.setCellInteger(colStatus, 1, etWarning); // event 10, after the hidden 11
    QCOMPARE(columnTexts(f.model, colEvent), (QStringList{"8", "6", "4", "2", "0"}));
    // No filter: every row again, in the grid's order.
    f.model.setRowFilter({});
    QCOMPARE(f.model.rowCount(), 12);
    QCOMPARE(f.model.gridRow(11), 11);
    // Clearing keeps the filter for the rows that come next.
    f.model.setRowFilter(errors);
    f.grid.ClearRows();
    QCOMPARE(f.model.rowCount(), 0);
    appendEventRow(f.grid, rowRecord(etWarning, u"S", 0));
    appendEventRow(f.grid, rowRecord(etError, u"S", 1));
    QCOMPARE(columnTexts(f.model, colEvent), QStringList{"1"});
  }

  // Hidden rows keep their record details, and shown ones find theirs through the mapping
  // after a sort through the view.
  void rowFilterKeepsEveryRowsRecordDetails() {
    Fixture f;
    for (int i = 0; i < 6; ++i) {
      TLogRecord r = rowRecord(i % 2 == 0 ? etError : etWarning, u"S", i);
      r.RecordNumber = 100 + static_cast<std::uint32_t>(i);
      appendEventRow(f.grid, r);
    }
    const auto recordNumberOf = [&f](int gridRow) {
      const std::optional<RecordDetails> details = f.grid.rowDetails(gridRow);
      return details ? static_cast<int>(details->recordNumber) : -1;
    };
    f.model.setRowFilter([&f](int row) { return f.grid.cellInteger(colStatus, row) == etError; });
    f.model.sort(colDate, Qt::DescendingOrder);
    QCOMPARE(columnTexts(f.model, colEvent), (QStringList{"4", "2", "0"}));
    for (int v = 0; v < f.model.rowCount(); ++v)
      QCOMPARE(recordNumberOf(f.model.gridRow(v)),
               100 + f.model.index(v, colEvent).data(EventGridModel::kCellTextRole).toInt());
    f.model.setRowFilter({});
    QCOMPARE(f.model.rowCount(), 6);
    for (int v = 0; v < 6; ++v)
      QCOMPARE(recordNumberOf(f.model.gridRow(v)), 105 - v);
  }

  // A filter on times reads loaded rows' times from their text.
  void rowFilterGivesLoadedRowsTheirTimes() {
    Fixture f;
    for (const char16_t *text : {u"10/02/2020 10:00:00", u"20/01/2020"}) {
      f.grid.AddRow(1);
      f.grid.Cell(colDate, f.grid.RowCount() - 1).AsString(text);
    }
    QVERIFY(!f.grid.rowTimeKey(0));
    f.model.setRowFilter([&f](int row) { return f.grid.rowTimeKey(row).value_or(0) > 43850; });
    QCOMPARE(columnTexts(f.model, colDate), QStringList{"10/02/2020 10:00:00"});
  }

  // A column can show other texts than its cells' (the dates in another zone); the cells' own
  // texts stay what the files keep.
  void shownTextReplacesAColumnsDisplay() {
    Fixture f;
    appendEventRow(f.grid, rowRecord(etError, u"S", 0));
    QSignalSpy header(&f.model, &QAbstractItemModel::headerDataChanged);
    f.model.setShownText(colDate, [](int row) { return QStringLiteral("shown %1").arg(row); });
    QCOMPARE(header.count(), 1);
    QCOMPARE(f.model.index(0, colDate).data().toString(), QStringLiteral("shown 0"));
    QCOMPARE(f.model.index(0, colDate).data(EventGridModel::kCellTextRole).toString(),
             QStringLiteral("01/01/2020 10:00:00"));
    f.model.setShownText(colDate, {});
    QCOMPARE(f.model.index(0, colDate).data().toString(), QStringLiteral("01/01/2020 10:00:00"));
  }
};

QTEST_MAIN(EventGridModelTest)
#include "EventGridModelTest.moc"
