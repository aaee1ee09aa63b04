// The event grid as the toolkit's item views see it: a thin table model over the grid model,
// holding no rows of its own. It shows the rows the grid has told its observers about: rows
// added inside an update bracket reach the view when the bracket closes or when the filler
// publishes them in batches, and a view that scrolls to the last row shown fetches the rows
// filled meanwhile, a batch at a time.
#pragma once

#include "app/Pictures.h"
#include "grid/EventGrid.h"
#include "grid/EventGridObserver.h"

#include <QAbstractTableModel>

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

  TEventGrid &grid_;
  const ImageList &pictures_;
  int rows_ = 0; // the rows the view has been told about
  bool sorting_ = false;
};

} // namespace quillmark
