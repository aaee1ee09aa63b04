// The event grid as the toolkit's item views see it: a thin table model over the grid model,
// holding no rows of its own. It shows the rows the grid has told its observers about: rows
// added inside an update bracket reach the view when the bracket closes or when the filler
// publishes them in batches, and a view that scrolls to the last row shown fetches the rows
// filled meanwhile, a batch at a time. A row filter hides grid rows from the views without
// removing them: the views then see the rows that pass, in the grid's order.
#pragma once

#include "app/Pictures.h"
#include "grid/EventGrid.h"
#include "grid/EventGridObserver.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace quillmark {

class EventGridModel : public QAbstractTableModel, private EventGridObserver {
  Q_OBJECT
public:
  // Every cell's text as the grid gives it (AsString), the picture column's number included.
  static constexpr int kCellTextRole = Qt::UserRole;

  // pictures: the pictures shown for the values of integer columns.
  EventGridModel(TEventGrid &grid, const ImageList &pictures, QObject *parent = nullptr);
  ~EventGridModel() override;

  TEventGrid &grid() const { return grid_; }

  // Whether a grid row is shown; it is asked again for rows appended later and after the rows
  // are reordered.
  using RowTest = std::function<bool(int gridRow)>;
  // Shows only the rows keep accepts; an empty test shows every row. Rows filled from a file
  // get their time keys first, so that the test can take a row's time.
  void setRowFilter(RowTest keep);
  bool hasRowFilter() const { return static_cast<bool>(keep_); }
  // What a column shows instead of its cells' texts (kCellTextRole still gives those); an empty
  // function shows the cells again. The views repaint the column and its header.
  using ShownText = std::function<QString(int gridRow)>;
  void setShownText(int column, ShownText text);

  // Whether the reset the views hear of now keeps the rows in their order (the row filter
  // changed), so that a sort indicator still holds.
  bool resetKeepsOrder() const { return orderKept_; }

  // The grid rows shown, in their order (every published row without a row filter).
  std::vector<int> shownGridRows() const;
  // The grid row a view row shows; -1 outside.
  int gridRow(int viewRow) const;
  // The view row that shows a grid row; -1 when the row is hidden or not shown yet.
  int viewRow(int gridRow) const;

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // Rows filled inside an open update bracket and not yet shown.
  bool canFetchMore(const QModelIndex &parent) const override;
  // Shows up to kFetchBatch more of them.
  void fetchMore(const QModelIndex &parent) override;
  static constexpr int kFetchBatch = 1000;
  // Orders the grid's rows by the column's sort type; ignored while an update bracket is open.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
  // The last open update bracket closed and the caller asked for a repaint.
  void repaintRequested();

private:
  void addTimeKeysFromText(int column);
  void rowsAppended(int first, int count) override;
  void rowsCleared() override;
  void cellsChanged(int firstRow, int lastRow) override;
  void rowsReordered() override;
  void updateEnded(bool repaint) override;

  // Ends a reset that hid or showed rows without moving any.
  void endOrderKeepingReset();
  // Tests the published rows from checked_ on and keeps those that pass.
  void filterPublishedRows();
  void refilter();

  TEventGrid &grid_;
  const ImageList &pictures_;
  int rows_ = 0; // the rows the view has been told about
  RowTest keep_;
  int shownTextColumn_ = -1;
  ShownText shownText_;
  std::vector<int> shown_; // with a row filter: the grid rows shown, ascending
  int checked_ = 0;        // with a row filter: the published grid rows tested so far
  bool inserting_ = false;
  bool orderKept_ = false;
  bool sorting_ = false;
};

} // namespace quillmark
