// The event grid's look and behaviour as the window designs it.
#include "app/grid/EventGridView.h"

#include "grid/EventGridColumns.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace quillmark {
namespace {

constexpr int kHeaderHeight = 26;
constexpr int kRowHeight = 20;

// Picture cells: the selection background as in every cell, the picture in the middle.
class PictureDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    if (style)
      style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    if (picture.isNull())
      return;
    const QSize size = picture.deviceIndependentSize().toSize();
    const QRect place(
        option.rect.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1), size);
    painter->drawPixmap(place, picture);
  }
};

} // namespace

EventGridView::EventGridView(const ImageList &pictures, QWidget *parent)
    : QTableView(parent), grid_(eventGridColumns()),
      model_(new EventGridModel(grid_, pictures, this)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setTabKeyNavigation(false); // Tab leaves the grid for the next control
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFocusPolicy(Qt::StrongFocus);

  verticalHeader()->hide(); // no indicator column
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(kRowHeight);
  verticalHeader()->setDefaultSectionSize(kRowHeight);

  QHeaderView *header = horizontalHeader();
  QFont headerFont(QStringLiteral("Tahoma"));
  headerFont.setPixelSize(11);
  header->setFont(headerFont);
  header->setFixedHeight(kHeaderHeight);
  header->setHighlightSections(false);
  header->setSectionsMovable(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setMinimumSectionSize(4);
  for (int col = 0; col < grid_.columnCount(); ++col) {
    const Column &column = grid_.column(col);
    setColumnWidth(col, column.Width);
    setColumnHidden(col, !column.Visible);
    if (column.Kind == ctInteger)
      setItemDelegateForColumn(col, new PictureDelegate(this));
  }

  // The selection keeps its highlight when the grid loses the focus.
  QPalette colours = palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  setPalette(colours);

  setSortingEnabled(true);
  header->setSortIndicator(-1, Qt::AscendingOrder); // unsorted until a header is clicked

  connect(model_, &EventGridModel::repaintRequested, this, [this] { viewport()->update(); });
  // New rows are in the order they were added, not in that of an earlier header click.
  // (A filter that hides or shows rows keeps their order.)
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    if (!model_->resetKeepsOrder())
      horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current) {
            if (current.isValid())
              emit selectCell(current.column(), model_->gridRow(current.row()));
          });
  connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
    if (index.isValid())
      emit rowActivated(model_->gridRow(index.row()));
  });
}

EventGridView::~EventGridView() {
  // The model observes the grid, which goes before the children of this widget would.
  delete model_;
}

int EventGridView::SelectedRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? model_->gridRow(current.row()) : -1;
}

void EventGridView::selectGridRow(int gridRow) {
  const int row = model_->viewRow(gridRow);
  if (row < 0)
    return;
  const int column = currentIndex().isValid() ? currentIndex().column() : colDate;
  setCurrentIndex(model_->index(row, column));
}

void EventGridView::Refresh() {
  repaint();
}

void EventGridView::setHeaderSorting(bool enabled) {
  horizontalHeader()->setSectionsClickable(enabled);
}

QModelIndex EventGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  if (cursorAction == MoveHome || cursorAction == MoveEnd) {
    const int rows = model_->rowCount();
    if (rows == 0)
      return {};
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : colDate;
    return model_->index(cursorAction == MoveHome ? 0 : rows - 1, column);
  }
  return QTableView::moveCursor(cursorAction, modifiers);
}

} // namespace quillmark
