// Forwarding the grid model's rows and changes to the toolkit's item views.
#include "app/EventGridModel.h"

#include "eventfile/DateTimeTextParser.h"
#include "platform/RegionalFormats.h"

#include <algorithm>

namespace quillmark {
namespace {
QString toQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar *>(text.data()), static_cast<qsizetype>(text.size()));
}
} // namespace

EventGridModel::EventGridModel(TEventGrid &grid, const ImageList &pictures, QObject *parent)
    : QAbstractTableModel(parent), FGrid(grid), FPictures(pictures),
      FRows(grid.publishedRowCount()) {
  FGrid.addObserver(this);
}

EventGridModel::~EventGridModel() {
  FGrid.removeObserver(this);
}

int EventGridModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : FRows;
}

int EventGridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : FGrid.columnCount();
}

QVariant EventGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= FRows || index.column() >= FGrid.columnCount())
    return {};
  const int col = index.column();
  const int row = index.row();
  const bool picture = FGrid.Columns(col).Kind == ctInteger;
  switch (role) {
  case Qt::DisplayRole:
    if (picture)
      return {}; // the number shows as its picture only
    return toQString(FGrid.cellText(col, row));
  case Qt::DecorationRole:
    if (picture) {
      const QPixmap pixmap = FPictures.picture(FGrid.cellInteger(col, row));
      if (!pixmap.isNull())
        return pixmap;
    }
    return {};
  case CellTextRole:
    return QString::fromStdU16String(FGrid.GetCells(col, row));
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  default:
    return {};
  }
}

QVariant EventGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= FGrid.columnCount())
    return {};
  switch (role) {
  case Qt::DisplayRole:
    return QString::fromStdU16String(FGrid.Columns(section).Caption);
  case Qt::InitialSortOrderRole:
    return static_cast<int>(Qt::AscendingOrder); // a first click sorts ascending
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  default:
    return {};
  }
}

Qt::ItemFlags EventGridModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool EventGridModel::canFetchMore(const QModelIndex &parent) const {
  return !parent.isValid() && FGrid.RowCount() > FGrid.publishedRowCount();
}

void EventGridModel::fetchMore(const QModelIndex &parent) {
  if (!parent.isValid())
    FGrid.publishAppendedRows(kFetchBatch);
}

void EventGridModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= FGrid.columnCount() || FGrid.updateCount() > 0)
    return;
  if (FGrid.Columns(column).SortType == stDateTime)
    addTimeKeysFromText(column);
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  FSorting = true;
  FGrid.sortRows(column, order == Qt::AscendingOrder);
  FSorting = false;
  // Rows moved, so indexes kept by views (the selection, the current cell) no longer name the
  // same events; they are dropped rather than left on other events.
  const QModelIndexList kept = persistentIndexList();
  changePersistentIndexList(kept, QModelIndexList(kept.size()));
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void EventGridModel::addTimeKeysFromText(int column) {
  // Rows filled from the log carry their time; loaded rows get the time their text reads as in
  // the current regional formats. A text that does not read stays without one and sorts after
  // the others by its text.
  const std::shared_ptr<const RegionalFormats> formats = regionalFormats();
  const DateTimeTextParser parser(*formats);
  for (int row = 0; row < FGrid.RowCount(); ++row)
    if (!FGrid.rowTimeKey(row))
      if (const auto time = parser.parse(FGrid.cellText(column, row)))
        FGrid.setRowTimeKey(row, *time);
}

void EventGridModel::rowsAppended(int first, int count) {
  if (count <= 0)
    return;
  if (first != FRows) { // not the rows that follow those shown: show the grid anew
    beginResetModel();
    FRows = FGrid.publishedRowCount();
    endResetModel();
    return;
  }
  beginInsertRows({}, first, first + count - 1);
  FRows += count;
  endInsertRows();
}

void EventGridModel::rowsCleared() {
  beginResetModel();
  FRows = 0;
  endResetModel();
}

void EventGridModel::cellsChanged(int firstRow, int lastRow) {
  lastRow = std::min(lastRow, FRows - 1);
  if (firstRow < 0 || firstRow > lastRow)
    return;
  emit dataChanged(index(firstRow, 0), index(lastRow, columnCount() - 1));
}

void EventGridModel::rowsReordered() {
  if (FSorting)
    return; // sort() tells the views itself
  emit layoutAboutToBeChanged();
  const QModelIndexList kept = persistentIndexList();
  changePersistentIndexList(kept, QModelIndexList(kept.size()));
  emit layoutChanged();
}

void EventGridModel::updateEnded(bool repaint) {
  if (repaint)
    emit repaintRequested();
}

} // namespace quillmark
