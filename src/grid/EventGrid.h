// The event grid model: columns, rows of cells, the update bracket, and its event list files.
#pragma once

#include "eventlog/LogRecord.h"
#include "grid/BytePool.h"
#include "grid/Cell.h"
#include "grid/Column.h"
#include "grid/EventGridObserver.h"
#include "grid/RecordDetails.h"
#include "grid/StringPool.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The encodings an event list file can be written in. ekAnsi is not offered: the reader could
// not read such a file back.
enum TEncodingKind { ekAnsi, ekUnicode, ekUnicodeBigEndian };

// Cells are kept column by column: an integer column as a plain array of values, a text column
// as an array of 32-bit ids into its own pool of distinct texts. A million event rows thus cost
// a few dozen bytes each beyond their distinct texts.
class TEventGrid {
public:
  TEventGrid() = default;
  explicit TEventGrid(const std::vector<Column> &columns);
  TEventGrid(const TEventGrid &) = delete;
  TEventGrid &operator=(const TEventGrid &) = delete;

  // Columns, in definition order.
  int columnCount() const { return static_cast<int>(columns_.size()); }
  const Column &column(int col) const { return columnStore(col).definition; }
  // Appends a column; existing rows get its initial value (0 or the empty text).
  void addColumn(const Column &column);
  void setColumnCaption(int ACol, std::u16string caption);
  void setColumnWidth(int ACol, int width);
  void setColumnVisible(int ACol, bool visible);
  void setColumnSortType(int ACol, SortKind sortType);

  // Rows.
  int RowCount() const { return rowCount_; }
  // Appends Count rows holding 0 in integer cells and the empty text in text cells.
  void AddRow(int Count = 1);
  // Takes the last row off (a row a reader started and then refused); only for rows the
  // observers have not been told about yet.
  void removeLastRow();
  void ClearRows();

  // Cells. Outside the grid GetCells gives the empty text and SetCells does nothing.
  std::u16string GetCells(int ACol, int ARow) const;
  // A text cell stores Value; an integer cell takes 0 for the empty text, otherwise parses it
  // and raises ConversionError (keeping its value) when it does not parse.
  void SetCells(int ACol, int ARow, std::u16string_view Value);
  TCell Cell(int ACol, int ARow) { return TCell(*this, ACol, ARow); }
  // Typed access; the column must be of the matching kind (std::logic_error otherwise).
  TIntegerCell IntegerCell(int ACol, int ARow);
  TStringCell StringCell(int ACol, int ARow);

  // Fast reads for views and the writer: a text cell's text, valid until rows are cleared or the
  // cell is set again (empty for integer cells and outside the grid); an integer cell's value
  // (0 for text cells and outside the grid).
  std::u16string_view cellText(int ACol, int ARow) const;
  std::int32_t cellInteger(int ACol, int ARow) const;
  // Sets an integer cell's value, or a text cell to the value's decimal text.
  void setCellInteger(int ACol, int ARow, std::int32_t value);

  // The row's time, kept by rows filled from an event so that a date column sorts by time.
  void setRowTimeKey(int ARow, DayCount key);
  std::optional<DayCount> rowTimeKey(int ARow) const;

  // What a row filled from a record keeps of it for the details view: its record number, the
  // event number's qualifiers and its data bytes. They move with the row when rows are sorted
  // and go with ClearRows; event list files neither write nor read them, so a loaded row has
  // none (nullopt). Rows that never got them cost nothing until one row does; after that each
  // row costs ten bytes, and distinct data is stored once.
  void setRowDetails(int ARow, std::uint32_t recordNumber, std::uint16_t qualifiers,
                     std::span<const std::uint8_t> data);
  std::optional<RecordDetails> rowDetails(int ARow) const;

  // The update bracket: brackets nest; observers hear of the changes made inside when the last
  // one closes (see EventGridObserver). A surplus EndUpdate is ignored.
  void BeginUpdate();
  void EndUpdate(bool Repaint = true);
  int updateCount() const { return updateCount_; }
  // The rows the observers have been told about.
  int publishedRowCount() const { return publishedRows_; }
  // Tells the observers of up to maxRows of the rows appended and not yet told about (all of
  // them when maxRows is negative), also inside an open update bracket: a view can then show
  // the rows filled so far while a long fill goes on. Everything else the bracket holds back
  // (changed cells, the end of the update) still waits for the bracket to close.
  void publishAppendedRows(int maxRows = -1);

  // Orders the rows by the column's sort type; rows that compare equal keep their order.
  void sortRows(int ACol, bool ascending);

  // Writes every row to an event list file (replacing an existing file only once the new one
  // is complete); raises FileError.
  void SaveToTextFile(const std::u16string &FileName, char16_t Separator,
                      char16_t MultiLineSeparator, TEncodingKind EncodingKind) const;
  // The same with the rows listed in rows alone (grid row numbers, in the order given).
  void saveRowsToTextFile(const std::u16string &FileName, char16_t Separator,
                          char16_t MultiLineSeparator, TEncodingKind EncodingKind,
                          const std::vector<int> &rows) const;
  // Replaces the rows by those of an event list file, skipping its first StartRow lines; raises
  // FileError or ConversionError, keeping the rows read before the failure. The read runs inside
  // an update bracket of its own.
  void LoadFromTextFile(const std::u16string &FileName, char16_t Separator,
                        char16_t MultiLineSeparator, std::int32_t StartRow);

  void addObserver(EventGridObserver *observer);
  void removeObserver(EventGridObserver *observer);

  // Bytes held for the cells, their texts, the time keys and the rows' record details.
  std::size_t memoryUsage() const;

private:
  struct ColumnStore {
    Column definition;
    std::vector<std::int32_t> integers; // integer columns
    std::vector<std::uint32_t> textIds; // text columns: ids into texts
    std::unique_ptr<StringPool> texts;
  };

  // The column ACol; std::out_of_range when there is none (a negative ACol included).
  const ColumnStore &columnStore(int ACol) const;
  ColumnStore &columnStore(int ACol);
  bool contains(int ACol, int ARow) const {
    return ACol >= 0 && ACol < columnCount() && ARow >= 0 && ARow < rowCount_;
  }
  void cellChanged(int ARow);

  std::vector<ColumnStore> columns_;
  std::vector<double> timeKeys_; // empty until a row gets a key; NaN for rows without one
  // Record details, column by column like the cells: empty until a row gets details;
  // kNoDetails as the data id of rows without them.
  static constexpr std::uint32_t kNoDetails = 0xFFFFFFFFu;
  std::vector<std::uint32_t> recordNumbers_;
  std::vector<std::uint16_t> qualifiers_;
  std::vector<std::uint32_t> dataIds_;
  BytePool data_;
  int rowCount_ = 0;
  int publishedRows_ = 0;
  int changedFirst_ = -1;
  int changedLast_ = -1;
  int updateCount_ = 0;
  std::vector<EventGridObserver *> observers_;
};

} // namespace quillmark
