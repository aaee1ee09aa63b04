// The event grid model.
#include "grid/EventGrid.h"

#include "eventfile/EventListReader.h"
#include "eventfile/EventListWriter.h"
#include "eventfile/IntegerText.h"
#include "platform/FileError.h"
#include "platform/ReplacingFileWriter.h"
#include "platform/ScopeExit.h"
#include "platform/SequentialFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace quillmark {

TEventGrid::TEventGrid(const std::vector<Column> &columns) {
  for (const Column &column : columns)
    addColumn(column);
}

// Sizes the new column's storage to the current row count, so every column keeps exactly rowCount_
// entries. Integer columns get 0; text columns get id 0 (the empty text) and a pool of their own.
void TEventGrid::addColumn(const Column &column) {
  ColumnStore store;
  store.definition = column;
  if (column.Kind == ctInteger) {
    store.integers.assign(static_cast<std::size_t>(rowCount_), 0);
  } else {
    store.textIds.assign(static_cast<std::size_t>(rowCount_), 0);
    store.texts = std::make_unique<StringPool>();
  }
  columns_.push_back(std::move(store));
}

// Throws rather than clamping, so the column setters and the typed-cell factories reject a bad
// index. Cell reads and writes use contains() instead and quietly give defaults.
const TEventGrid::ColumnStore &TEventGrid::columnStore(int ACol) const {
  if (ACol < 0 || ACol >= columnCount())
    throw std::out_of_range("no such grid column");
  return columns_[static_cast<std::size_t>(ACol)];
}

TEventGrid::ColumnStore &TEventGrid::columnStore(int ACol) {
  // Reuses the const overload's bounds check and casts the constness away, which holds because
  // *this is not const in this overload.
  return const_cast<ColumnStore &>(std::as_const(*this).columnStore(ACol));
}

void TEventGrid::setColumnCaption(int ACol, std::u16string caption) {
  columnStore(ACol).definition.Caption = std::move(caption);
}

void TEventGrid::setColumnWidth(int ACol, int width) {
  columnStore(ACol).definition.Width = width;
}

void TEventGrid::setColumnVisible(int ACol, bool visible) {
  columnStore(ACol).definition.Visible = visible;
}

void TEventGrid::setColumnSortType(int ACol, SortKind sortType) {
  columnStore(ACol).definition.SortType = sortType;
}

// Zero or negative counts do nothing. The overflow check keeps rowCount_ + Count within int: with
// rowCount_ 2,147,483,000 and Count 1,000, only 647 rows fit, so length_error is thrown before any
// vector grows.
void TEventGrid::AddRow(int Count) {
  if (Count <= 0)
    return;
  if (Count > std::numeric_limits<int>::max() - rowCount_)
    throw std::length_error("too many grid rows");
  const auto rows = static_cast<std::size_t>(rowCount_ + Count);
  // Readers append one row at a time; a push_back is then little more than a store, where a
  // resize fills through a general path.
  const auto extend = [&](auto &values) {
    if (Count == 1)
      values.push_back(0);
    else
      values.resize(rows, 0);
  };
  for (ColumnStore &column : columns_) {
    if (column.definition.Kind == ctInteger)
      extend(column.integers);
    else
      extend(column.textIds);
  }
  // The time-key and details arrays exist only once some row has set them, and from then on they
  // must grow with the rows. New rows get NaN and kNoDetails, both meaning none. The three details
  // vectors share one length, so testing dataIds_ covers all of them.
  if (!timeKeys_.empty())
    timeKeys_.resize(rows, std::numeric_limits<double>::quiet_NaN());
  if (!dataIds_.empty()) {
    extend(recordNumbers_);
    extend(qualifiers_);
    dataIds_.resize(rows, kNoDetails);
  }
  rowCount_ += Count;
  // Inside an update bracket the new rows stay unpublished until the last EndUpdate or an explicit
  // publishAppendedRows.
  if (updateCount_ == 0)
    publishAppendedRows();
}

void TEventGrid::removeLastRow() {
  // Refuses published rows, because observers were told they exist. The optional arrays are
  // shortened only when they exist and so reach the removed row.
  if (rowCount_ == 0 || publishedRows_ >= rowCount_)
    return;
  for (ColumnStore &column : columns_) {
    if (column.definition.Kind == ctInteger)
      column.integers.pop_back();
    else
      column.textIds.pop_back();
  }
  --rowCount_;
  if (timeKeys_.size() > static_cast<std::size_t>(rowCount_))
    timeKeys_.resize(static_cast<std::size_t>(rowCount_));
  if (dataIds_.size() > static_cast<std::size_t>(rowCount_)) {
    recordNumbers_.pop_back();
    qualifiers_.pop_back();
    dataIds_.pop_back();
  }
}

// Releases capacity as well as contents, so memoryUsage drops after a clear. Emptying the pools
// invalidates every view cellText returned. Pending change ranges are dropped because the rows
// they named are gone, and observers are told at once even inside a bracket.
void TEventGrid::ClearRows() {
  for (ColumnStore &column : columns_) {
    column.integers.clear();
    column.integers.shrink_to_fit();
    column.textIds.clear();
    column.textIds.shrink_to_fit();
    if (column.texts)
      column.texts->clear();
  }
  timeKeys_.clear();
  timeKeys_.shrink_to_fit();
  recordNumbers_.clear();
  recordNumbers_.shrink_to_fit();
  qualifiers_.clear();
  qualifiers_.shrink_to_fit();
  dataIds_.clear();
  dataIds_.shrink_to_fit();
  data_.clear();
  rowCount_ = 0;
  publishedRows_ = 0;
  changedFirst_ = changedLast_ = -1;
  // Observers are called over a copy of the list, so one that adds or removes observers during its
  // callback cannot invalidate the loop.
  const auto observers = observers_;
  for (EventGridObserver *observer : observers)
    observer->rowsCleared();
}

std::u16string TEventGrid::GetCells(int ACol, int ARow) const {
  if (!contains(ACol, ARow))
    return {};
  const ColumnStore &column = columns_[static_cast<std::size_t>(ACol)];
  if (column.definition.Kind == ctInteger)
    return integerToText(column.integers[static_cast<std::size_t>(ARow)]);
  // Returns an owned copy, unlike cellText, so the result stays valid after the cell or the rows
  // change.
  return std::u16string(column.texts->view(column.textIds[static_cast<std::size_t>(ARow)]));
}

void TEventGrid::SetCells(int ACol, int ARow, std::u16string_view Value) {
  if (!contains(ACol, ARow))
    return;
  ColumnStore &column = columns_[static_cast<std::size_t>(ACol)];
  // If the integer parse throws, the assignment and cellChanged are both skipped, so the cell
  // keeps its value and no change is reported.
  if (column.definition.Kind == ctInteger)
    column.integers[static_cast<std::size_t>(ARow)] = integerFromCellText(Value);
  else
    column.textIds[static_cast<std::size_t>(ARow)] = column.texts->intern(Value);
  cellChanged(ARow);
}

// Only the column is checked (out_of_range or logic_error); the row is not, so the handle may lie
// outside the grid, where reads give defaults and writes do nothing.
TIntegerCell TEventGrid::IntegerCell(int ACol, int ARow) {
  if (columnStore(ACol).definition.Kind != ctInteger)
    throw std::logic_error("not an integer column");
  return TIntegerCell(*this, ACol, ARow);
}

TStringCell TEventGrid::StringCell(int ACol, int ARow) {
  if (columnStore(ACol).definition.Kind != ctString)
    throw std::logic_error("not a text column");
  return TStringCell(*this, ACol, ARow);
}

std::u16string_view TEventGrid::cellText(int ACol, int ARow) const {
  if (!contains(ACol, ARow))
    return {};
  const ColumnStore &column = columns_[static_cast<std::size_t>(ACol)];
  // An integer cell has no stored text to point into, so it gives an empty view rather than
  // formatted digits.
  if (column.definition.Kind == ctInteger)
    return {};
  return column.texts->view(column.textIds[static_cast<std::size_t>(ARow)]);
}

std::int32_t TEventGrid::cellInteger(int ACol, int ARow) const {
  if (!contains(ACol, ARow))
    return 0;
  const ColumnStore &column = columns_[static_cast<std::size_t>(ACol)];
  return column.definition.Kind == ctInteger ? column.integers[static_cast<std::size_t>(ARow)] : 0;
}

void TEventGrid::setCellInteger(int ACol, int ARow, std::int32_t value) {
  if (!contains(ACol, ARow))
    return;
  ColumnStore &column = columns_[static_cast<std::size_t>(ACol)];
  if (column.definition.Kind == ctInteger)
    column.integers[static_cast<std::size_t>(ARow)] = value;
  else
    column.textIds[static_cast<std::size_t>(ARow)] = column.texts->intern(integerToText(value));
  cellChanged(ARow);
}

void TEventGrid::setRowTimeKey(int ARow, DayCount key) {
  if (ARow < 0 || ARow >= rowCount_)
    return;
  // The first key allocates an entry for every row, filled with NaN. Rows without a key therefore
  // read as nullopt and count as keyless when sorting.
  if (timeKeys_.empty())
    timeKeys_.assign(static_cast<std::size_t>(rowCount_), std::numeric_limits<double>::quiet_NaN());
  timeKeys_[static_cast<std::size_t>(ARow)] = key;
}

std::optional<DayCount> TEventGrid::rowTimeKey(int ARow) const {
  if (ARow < 0 || ARow >= rowCount_ || timeKeys_.empty() ||
      std::isnan(timeKeys_[static_cast<std::size_t>(ARow)]))
    return std::nullopt;
  return timeKeys_[static_cast<std::size_t>(ARow)];
}

void TEventGrid::setRowDetails(int ARow, std::uint32_t recordNumber, std::uint16_t qualifiers,
                               std::span<const std::uint8_t> data) {
  if (ARow < 0 || ARow >= rowCount_)
    return;
  // The first call allocates all three arrays together, keeping them equal in length. Data is
  // interned in data_, so identical payloads share one stored copy.
  if (dataIds_.empty()) {
    const auto rows = static_cast<std::size_t>(rowCount_);
    recordNumbers_.assign(rows, 0);
    qualifiers_.assign(rows, 0);
    dataIds_.assign(rows, kNoDetails);
  }
  const auto at = static_cast<std::size_t>(ARow);
  recordNumbers_[at] = recordNumber;
  qualifiers_[at] = qualifiers;
  dataIds_[at] = data_.intern(data);
}

std::optional<RecordDetails> TEventGrid::rowDetails(int ARow) const {
  if (ARow < 0 || ARow >= rowCount_ || dataIds_.empty())
    return std::nullopt;
  const auto at = static_cast<std::size_t>(ARow);
  // kNoDetails marks rows that never received details once the arrays exist.
  if (dataIds_[at] == kNoDetails)
    return std::nullopt;
  return RecordDetails{recordNumbers_[at], qualifiers_[at], data_.bytes(dataIds_[at])};
}

void TEventGrid::cellChanged(int ARow) {
  // Unpublished rows are skipped, because the observers learn their contents when rowsAppended
  // reports them. Inside a bracket only the lowest and highest changed rows are kept: changes to
  // rows 3 and 90 report 3 to 90 when the bracket closes.
  if (ARow >= publishedRows_)
    return; // reported with the rows appended
  if (updateCount_ == 0) {
    const auto observers = observers_;
    for (EventGridObserver *observer : observers)
      observer->cellsChanged(ARow, ARow);
    return;
  }
  if (changedFirst_ < 0 || ARow < changedFirst_)
    changedFirst_ = ARow;
  if (ARow > changedLast_)
    changedLast_ = ARow;
}

// Publishes the oldest unpublished rows first. With 500 rows, 200 published and maxRows 100, it
// reports first 200 and count 100 and sets publishedRows_ to 300. A maxRows of -1 would report all
// 300; 0 reports nothing.
void TEventGrid::publishAppendedRows(int maxRows) {
  if (rowCount_ <= publishedRows_ || maxRows == 0)
    return;
  const int first = publishedRows_;
  int count = rowCount_ - publishedRows_;
  if (maxRows > 0 && maxRows < count)
    count = maxRows;
  publishedRows_ = first + count;
  const auto observers = observers_;
  for (EventGridObserver *observer : observers)
    observer->rowsAppended(first, count);
}

void TEventGrid::BeginUpdate() {
  ++updateCount_;
}

void TEventGrid::EndUpdate(bool Repaint) {
  // A surplus EndUpdate is ignored, so the count never goes negative. Only the outermost close
  // reports: first the merged change range, which covers only rows already published, then the
  // appended rows, then updateEnded.
  if (updateCount_ == 0)
    return;
  if (--updateCount_ > 0)
    return;
  const int first = changedFirst_;
  const int last = changedLast_;
  // The range is reset before the callbacks run, so a cell an observer changes during them is
  // handled as a new change rather than lost in this range.
  changedFirst_ = changedLast_ = -1;
  if (first >= 0) {
    const auto observers = observers_;
    for (EventGridObserver *observer : observers)
      observer->cellsChanged(first, last);
  }
  publishAppendedRows();
  const auto observers = observers_;
  for (EventGridObserver *observer : observers)
    observer->updateEnded(Repaint);
}

namespace {

// Texts in code-unit order with the letters a to z taken as upper case.
int compareTexts(std::u16string_view a, std::u16string_view b) {
  // Only ASCII a to z is folded (minus 32 gives A to Z); other characters compare by raw code
  // unit. A prefix sorts first, so "ab" comes before "ABC", while "abc" equals "ABC".
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'a' && x <= u'z')
      x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z')
      y = static_cast<char16_t>(y - 32);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T>
void permute(std::vector<T> &values, const std::vector<std::uint32_t> &order) {
  // order[i] names the old row that becomes row i. Empty vectors are left alone: these are arrays
  // that were never allocated and the unused half of each column store.
  if (values.empty())
    return;
  std::vector<T> sorted(values.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    sorted[i] = values[order[i]];
  values.swap(sorted);
}

} // namespace

void TEventGrid::sortRows(int ACol, bool ascending) {
  if (ACol < 0 || ACol >= columnCount())
    return;
  // Pending rows are published first, so every row being reordered is one the observers already
  // count.
  publishAppendedRows();
  const ColumnStore &column = columns_[static_cast<std::size_t>(ACol)];
  const auto rows = static_cast<std::size_t>(rowCount_);
  std::vector<std::uint32_t> order(rows);
  std::iota(order.begin(), order.end(), 0u);

  // Every sort type reduces to a numeric key first and the cell text second; rows without a
  // numeric key sort after those with one.
  const bool isInteger = column.definition.Kind == ctInteger;
  std::vector<double> keys;
  // Every sort type becomes an optional numeric key; alphabetic leaves keys empty, so only the
  // cell value decides.
  switch (column.definition.SortType) {
  case stAlphabetic:
    break;
  // Text cells that do not parse get NaN and so sort among the keyless rows, by text: "10", "9"
  // and "x" ascend as 9, 10, x.
  case stNumeric:
    keys.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      if (isInteger) {
        keys[r] = column.integers[r];
      } else {
        const auto value = parseInteger(column.texts->view(column.textIds[r]));
        keys[r] = value ? static_cast<double>(*value) : std::numeric_limits<double>::quiet_NaN();
      }
    }
    break;
  case stDateTime:
    // Without any time keys every row gets NaN, so the sort falls back to the text alone.
    keys.assign(rows, std::numeric_limits<double>::quiet_NaN());
    if (!timeKeys_.empty())
      keys = timeKeys_;
    break;
  }

  auto text = [&](std::uint32_t r) -> std::u16string_view {
    return isInteger ? std::u16string_view() : column.texts->view(column.textIds[r]);
  };
  // A missing key compares greater than any key: an ascending sort puts keyless rows last and a
  // descending sort puts them first. Equal keys, or two missing keys, fall through to the cell
  // value.
  auto compare = [&](std::uint32_t a, std::uint32_t b) -> int {
    if (!keys.empty()) {
      const bool hasA = !std::isnan(keys[a]);
      const bool hasB = !std::isnan(keys[b]);
      if (hasA != hasB)
        return hasA ? -1 : 1;
      if (hasA && keys[a] != keys[b])
        return keys[a] < keys[b] ? -1 : 1;
    }
    if (isInteger) {
      const auto x = column.integers[a];
      const auto y = column.integers[b];
      return x == y ? 0 : (x < y ? -1 : 1);
    }
    return compareTexts(text(a), text(b));
  };
  // stable_sort keeps equal rows in their current order. Descending flips the comparison rather
  // than reversing the result, so ties keep their order in both directions.
  if (ascending)
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
  else
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) > 0; });

  // Every per-row array, cells and details alike, takes the same permutation, or the rows would
  // come apart. The pending change range is dropped because its row numbers no longer name the
  // same rows.
  for (ColumnStore &store : columns_) {
    permute(store.integers, order);
    permute(store.textIds, order);
  }
  permute(timeKeys_, order);
  permute(recordNumbers_, order);
  permute(qualifiers_, order);
  permute(dataIds_, order);
  changedFirst_ = changedLast_ = -1;
  const auto observers = observers_;
  for (EventGridObserver *observer : observers)
    observer->rowsReordered();
}

void TEventGrid::SaveToTextFile(const std::u16string &FileName, char16_t Separator,
                                char16_t MultiLineSeparator, TEncodingKind EncodingKind) const {
  EventListWriter writer(Separator, MultiLineSeparator, EncodingKind);
  ReplacingFileWriter file(FileName);
  writer.write(*this, [&file](const void *data, std::size_t size) { file.write(data, size); });
  // commit runs only after the whole list has been written, so it is never reached when writing
  // throws.
  file.commit();
}

void TEventGrid::saveRowsToTextFile(const std::u16string &FileName, char16_t Separator,
                                    char16_t MultiLineSeparator, TEncodingKind EncodingKind,
                                    const std::vector<int> &rows) const {
  EventListWriter writer(Separator, MultiLineSeparator, EncodingKind);
  ReplacingFileWriter file(FileName);
  // Passing the row list makes the writer emit only those rows, in that order.
  writer.write(
      *this, [&file](const void *data, std::size_t size) { file.write(data, size); }, &rows);
  file.commit();
}

void TEventGrid::LoadFromTextFile(const std::u16string &FileName, char16_t Separator,
                                  char16_t MultiLineSeparator, std::int32_t StartRow) {
  // ClearRows runs before the bracket opens, so observers hear of the clear at once. The ScopeExit
  // closes the bracket even when a read throws, so the rows read so far are still published.
  ClearRows();
  // The observers hear of the rows read once, at the end (or at a failure), not row by row.
  BeginUpdate();
  const ScopeExit endUpdate([this] { EndUpdate(); });
  SequentialFileReader file(FileName);
  EventListReader reader(*this, Separator, MultiLineSeparator, StartRow);
  // A buffer of units, so that the reader can take them where they lie.
  std::vector<char16_t> buffer(std::size_t(1) << 19);
  try {
    for (;;) {
      const std::size_t got = file.read(buffer.data(), buffer.size() * sizeof(char16_t));
      if (got == 0)
        break;
      reader.feed(buffer.data(), got);
    }
    reader.finish();
  } catch (const EventListReader::LineTooLong &tooLong) {
    throw FileError(FileError::Operation::Read, FileName, EFBIG, tooLong.what());
  }
}

void TEventGrid::addObserver(EventGridObserver *observer) {
  // Null and duplicate observers are ignored, so each observer is called once per notification.
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void TEventGrid::removeObserver(EventGridObserver *observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::size_t TEventGrid::memoryUsage() const {
  // Counts capacity, not size, so the figure includes slack left by growth. ClearRows'
  // shrink_to_fit brings it back down.
  std::size_t bytes = timeKeys_.capacity() * sizeof(double) +
                      recordNumbers_.capacity() * sizeof(std::uint32_t) +
                      qualifiers_.capacity() * sizeof(std::uint16_t) +
                      dataIds_.capacity() * sizeof(std::uint32_t) + data_.memoryUsage();
  for (const ColumnStore &column : columns_) {
    bytes += column.integers.capacity() * sizeof(std::int32_t) +
             column.textIds.capacity() * sizeof(std::uint32_t);
    if (column.texts)
      bytes += column.texts->memoryUsage();
  }
  return bytes;
}

} // namespace quillmark
