// The event grid control: the grid model with its eight event columns, shown by a table view
// through the thin model adapter. Whole rows are selected, one at a time; cells are not edited;
// a header click sorts the rows by that column.
#pragma once

#include "app/Pictures.h"
#include "app/grid/EventGridModel.h"
#include "grid/EventGrid.h"

#include <QTableView>

namespace quillmark {

class EventGridView : public QTableView {
  Q_OBJECT
public:
  EventGridView(const ImageList &pictures, QWidget *parent = nullptr);
  ~EventGridView() override;

  TEventGrid &grid() { return grid_; }
  const TEventGrid &grid() const { return grid_; }
  EventGridModel *eventModel() const { return model_; }

  // The grid row of the selected row; -1 when none is.
  int SelectedRow() const;
  // Makes the view row that shows the grid row the current one; none when it is hidden.
  void selectGridRow(int gridRow);
  // Repaints the grid at once.
  void Refresh();
  // Whether a header click sorts the rows (the columns' sort types decide how).
  void setHeaderSorting(bool enabled);

signals:
  // A cell became the selected one (ARow a grid row); the selected row is already the new row.
  void selectCell(int ACol, int ARow);
  // Double-click or Enter on a row.
  void rowActivated(int gridRow);

protected:
  // Home and End go to the first and the last row, as in list views (a table view would move
  // within the row, which selects whole rows anyway), staying in the current column so that the
  // grid does not scroll sideways.
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
  TEventGrid grid_;
  EventGridModel *model_;
};

} // namespace quillmark
