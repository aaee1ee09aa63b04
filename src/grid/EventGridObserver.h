// What a view of the event grid is told about changes to its rows.
#pragma once

namespace quillmark {

// Outside an update bracket every change is reported at once. Inside one, rows appended are
// reported as one batch (or earlier, in batches, when the grid is asked to publish them) and
// changed cells of earlier rows as one range when the last open bracket closes, followed by
// updateEnded. Clearing and reordering are reported at once, also
// inside a bracket. A view shows PublishedRowCount() rows: the rows it has been told about.
class EventGridObserver {
public:
  virtual ~EventGridObserver() = default;
  // Rows first to first + count - 1 were appended.
  virtual void rowsAppended(int /*first*/, int /*count*/) {}
  // Every row was removed.
  virtual void rowsCleared() {}
  // Cells of rows firstRow to lastRow changed.
  virtual void cellsChanged(int /*firstRow*/, int /*lastRow*/) {}
  // The rows were put in another order; their number is unchanged.
  virtual void rowsReordered() {}
  // The last open update bracket closed; repaint says whether the caller asked to repaint.
  virtual void updateEnded(bool /*repaint*/) {}
};

} // namespace quillmark
