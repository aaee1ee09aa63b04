// Forwarding the grid model's rows and changes to the toolkit's item views.
#include "app/grid/EventGridModel.h"

#include "eventfile/DateTimeTextParser.h"
#include "platform/RegionalFormats.h"

#include <algorithm>

namespace quillmark {
namespace {
// Takes the grid's UTF-16 code units as QChars of the same width, so the text needs no decoding.
QString toQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar *>(text.data()), static_cast<qsizetype>(text.size()));
}
} // namespace

EventGridModel::EventGridModel(TEventGrid &grid, const ImageList &pictures, QObject *parent)
    : QAbstractTableModel(parent), grid_(grid), pictures_(pictures),
      rows_(grid.publishedRowCount()) {
  // The destructor removes this observer again, so the grid does not call into a model that is
  // gone.
  grid_.addObserver(this);
}

EventGridModel::~EventGridModel() {
  grid_.removeObserver(this);
}

int EventGridModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : rows_;
}

int EventGridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : grid_.columnCount();
}

QVariant EventGridModel::data(const QModelIndex &index, int role) const {
  // Checks the row against rows_ rather than the grid's row count: rows filled but not yet
  // published, or hidden by the filter, are not shown.
  if (!index.isValid() || index.row() >= rows_ || index.column() >= grid_.columnCount())
    return {};
  const int col = index.column();
  const int row = gridRow(index.row());
  const bool picture = grid_.column(col).Kind == ctInteger;
  switch (role) {
  case Qt::DisplayRole:
    if (picture)
      return {}; // the number shows as its picture only
    // A shown-text function replaces the display text of one column only; kCellTextRole below
    // still gives the cell's own text.
    if (col == shownTextColumn_ && shownText_)
      return shownText_(row);
    return toQString(grid_.cellText(col, row));
  case Qt::DecorationRole:
    if (picture) {
      const QPixmap pixmap = pictures_.picture(grid_.cellInteger(col, row));
      if (!pixmap.isNull())
        return pixmap;
    }
    return {};
  case kCellTextRole:
    return QString::fromStdU16String(grid_.GetCells(col, row));
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  default:
    return {};
  }
}

QVariant EventGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= grid_.columnCount())
    return {};
  switch (role) {
  case Qt::DisplayRole:
    return QString::fromStdU16String(grid_.column(section).Caption);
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
  // Declines while rowsAppended is inserting, and whenever every filled row is already published;
  // with 2500 rows filled and 1000 published, a fetch asks the grid to publish up to 1000 more.
  return !parent.isValid() && !inserting_ && grid_.RowCount() > grid_.publishedRowCount();
}

void EventGridModel::fetchMore(const QModelIndex &parent) {
  if (!parent.isValid() && !inserting_)
    grid_.publishAppendedRows(kFetchBatch);
}

void EventGridModel::sort(int column, Qt::SortOrder order) {
  // An open update bracket (updateCount above zero) leaves the order alone, since rows are still
  // being added.
  if (column < 0 || column >= grid_.columnCount() || grid_.updateCount() > 0)
    return;
  // Loaded rows have no time key until their text is read as a time, and without one they would
  // sort by text.
  if (grid_.column(column).SortType == stDateTime)
    addTimeKeysFromText(column);
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // sortRows makes the grid report a reorder; sorting_ makes rowsReordered ignore it, because this
  // method sends the layout signals itself.
  sorting_ = true;
  grid_.sortRows(column, order == Qt::AscendingOrder);
  sorting_ = false;
  // Grid row numbers moved, so the shown rows are tested again from the first.
  refilter();
  // Rows moved, so indexes kept by views (the selection, the current cell) no longer name the
  // same events; they are dropped rather than left on other events.
  const QModelIndexList kept = persistentIndexList();
  changePersistentIndexList(kept, QModelIndexList(kept.size()));
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void EventGridModel::setRowFilter(RowTest keep) {
  beginResetModel();
  keep_ = std::move(keep);
  // Only the first date-time column gets time keys, as the filter test may read a row's time.
  if (keep_)
    for (int col = 0; col < grid_.columnCount(); ++col)
      if (grid_.column(col).SortType == stDateTime) {
        addTimeKeysFromText(col);
        break;
      }
  refilter();
  // refilter sets rows_ only with a filter, so without one the count returns to every published
  // row here.
  if (!keep_)
    rows_ = grid_.publishedRowCount();
  endOrderKeepingReset();
}

void EventGridModel::setShownText(int column, ShownText text) {
  shownTextColumn_ = column;
  shownText_ = std::move(text);
  // With no rows, index(rows_ - 1, column) would be invalid, so only the header is refreshed.
  if (rows_ > 0)
    emit dataChanged(index(0, column), index(rows_ - 1, column), {Qt::DisplayRole});
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void EventGridModel::endOrderKeepingReset() {
  // orderKept_ is true only while endResetModel runs, which is when the views' modelReset handlers
  // ask resetKeepsOrder.
  orderKept_ = true;
  endResetModel();
  orderKept_ = false;
}

std::vector<int> EventGridModel::shownGridRows() const {
  if (keep_)
    return shown_;
  // Without a filter view and grid rows match: with rows_ 3 this gives {0, 1, 2}.
  std::vector<int> rows(static_cast<std::size_t>(rows_));
  for (int row = 0; row < rows_; ++row)
    rows[static_cast<std::size_t>(row)] = row;
  return rows;
}

int EventGridModel::gridRow(int viewRow) const {
  if (viewRow < 0 || viewRow >= rows_)
    return -1;
  return keep_ ? shown_[static_cast<std::size_t>(viewRow)] : viewRow;
}

int EventGridModel::viewRow(int gridRow) const {
  if (!keep_)
    return gridRow >= 0 && gridRow < rows_ ? gridRow : -1;
  // The binary search relies on shown_ being ascending; with shown_ {2, 5, 9}, grid row 5 is view
  // row 1 and grid row 6 finds 9, giving -1.
  const auto found = std::lower_bound(shown_.begin(), shown_.end(), gridRow);
  return found != shown_.end() && *found == gridRow ? static_cast<int>(found - shown_.begin()) : -1;
}

void EventGridModel::refilter() {
  shown_.clear();
  // Resetting checked_ makes every published row tested again; without a filter shown_ stays
  // empty.
  checked_ = 0;
  if (keep_)
    filterPublishedRows();
}

void EventGridModel::filterPublishedRows() {
  const int published = grid_.publishedRowCount();
  // Continues from checked_, so rows already tested are not tested twice.
  for (; checked_ < published; ++checked_)
    if (keep_(checked_))
      shown_.push_back(checked_);
  rows_ = static_cast<int>(shown_.size());
}

void EventGridModel::addTimeKeysFromText(int column) {
  // Rows filled from the log carry their time; loaded rows get the time their text reads as in
  // the current regional formats. A text that does not read stays without one and sorts after
  // the others by its text.
  const std::shared_ptr<const RegionalFormats> formats = regionalFormats();
  const DateTimeTextParser parser(*formats);
  for (int row = 0; row < grid_.RowCount(); ++row)
    if (!grid_.rowTimeKey(row))
      if (const auto time = parser.parse(grid_.cellText(column, row)))
        grid_.setRowTimeKey(row, *time);
}

void EventGridModel::rowsAppended(int first, int count) {
  if (count <= 0)
    return;
  if (keep_) {
    // The new rows do not follow the last row tested, so the whole filter is rebuilt.
    if (first != checked_) {
      beginResetModel();
      refilter();
      endResetModel();
      return;
    }
    std::vector<int> passed;
    for (int row = first; row < first + count; ++row)
      if (keep_(row))
        passed.push_back(row);
    // Advances even when no row passes, so the next appended batch still follows on.
    checked_ = first + count;
    if (passed.empty())
      return;
    // A view that fetches more while it hears of these rows would append behind them.
    inserting_ = true;
    beginInsertRows({}, rows_, rows_ + static_cast<int>(passed.size()) - 1);
    shown_.insert(shown_.end(), passed.begin(), passed.end());
    rows_ = static_cast<int>(shown_.size());
    endInsertRows();
    inserting_ = false;
    return;
  }
  // With rows_ 1000, rows 1000 to 1499 are inserted; an append starting at 1200 resets the model
  // to the published count instead.
  if (first != rows_) { // not the rows that follow those shown: show the grid anew
    beginResetModel();
    rows_ = grid_.publishedRowCount();
    endResetModel();
    return;
  }
  beginInsertRows({}, first, first + count - 1);
  rows_ += count;
  endInsertRows();
}

void EventGridModel::rowsCleared() {
  beginResetModel();
  rows_ = 0;
  shown_.clear();
  checked_ = 0;
  endResetModel();
}

void EventGridModel::cellsChanged(int firstRow, int lastRow) {
  // A changed cell can change whether its row passes, so the shown rows are rebuilt rather than
  // repainted.
  if (keep_) { // the rows shown may change as well
    beginResetModel();
    refilter();
    endOrderKeepingReset();
    return;
  }
  // With rows_ 10, a change to rows 8 to 20 repaints rows 8 and 9; one starting at row 12 repaints
  // nothing.
  lastRow = std::min(lastRow, rows_ - 1);
  if (firstRow < 0 || firstRow > lastRow)
    return;
  emit dataChanged(index(firstRow, 0), index(lastRow, columnCount() - 1));
}

void EventGridModel::rowsReordered() {
  if (sorting_)
    return; // sort() tells the views itself
  emit layoutAboutToBeChanged();
  refilter();
  // Persistent indexes would now name other events, so they are dropped, as in sort.
  const QModelIndexList kept = persistentIndexList();
  changePersistentIndexList(kept, QModelIndexList(kept.size()));
  emit layoutChanged();
}

void EventGridModel::updateEnded(bool repaint) {
  // Closing the bracket alone repaints nothing; the view repaints only when the caller asks.
  if (repaint)
    emit repaintRequested();
}

} // namespace quillmark
