// The splitter's collapse and restore, and the drawing and clicks of its bar.
#include "app/widgets/CollapsibleSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillmark {
namespace {
// The hot spot is 60 pixels long along the bar and centred on it, and each of its halves is 30
// pixels long. The arrow's base is twice kArrowSize, and its height is kArrowSize.
constexpr int kHotSpotLength = 60;
constexpr int kArrowSize = 4;

// A small filled triangle pointing up (towards the first pane) or down, centred in area.
void drawArrow(QPainter &painter, const QRect &area, bool towardsFirst, Qt::Orientation o,
               const QColor &color) {
  // In vertical orientation, with towardsFirst, the base runs 4 pixels either side of the centre,
  // 2 pixels below it, and the tip is 2 pixels above, so the arrow points up. In horizontal
  // orientation the same shape points left.
  const QPointF c = QRectF(area).center();
  const qreal s = kArrowSize;
  QPainterPath path;
  if (o == Qt::Vertical) {
    const qreal dir = towardsFirst ? -1 : 1;
    path.moveTo(c.x() - s, c.y() - dir * s / 2);
    path.lineTo(c.x() + s, c.y() - dir * s / 2);
    path.lineTo(c.x(), c.y() + dir * s / 2);
  } else {
    const qreal dir = towardsFirst ? -1 : 1;
    path.moveTo(c.x() - dir * s / 2, c.y() - s);
    path.lineTo(c.x() - dir * s / 2, c.y() + s);
    path.lineTo(c.x() + dir * s / 2, c.y());
  }
  path.closeSubpath();
  painter.fillPath(path, color);
}
} // namespace

CollapsibleSplitter::CollapsibleSplitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent) {
  // Dragging may shrink a pane to zero, which collapsedPane then reports as collapsed.
  setChildrenCollapsible(true);
  // A pane collapsed by dragging comes back to where the bar was dragged from.
  connect(this, &QSplitter::splitterMoved, this, [this] {
    // Sizes are recorded only while neither pane is at zero, so a drag that ends in a collapse
    // keeps the last sizes from before it.
    if (collapsedPane() == -1)
      restoreSizes_ = sizes();
  });
}

// There is an answer only for exactly two panes. For example, sizes {0, 300} give 0, while {0, 0}
// and {120, 300} both give -1.
int CollapsibleSplitter::collapsedPane() const {
  const QList<int> s = sizes();
  if (s.size() != 2)
    return -1;
  if (s[0] == 0 && s[1] > 0)
    return 0;
  if (s[1] == 0 && s[0] > 0)
    return 1;
  return -1;
}

void CollapsibleSplitter::collapsePane(int pane) {
  if (count() != 2 || (pane != 0 && pane != 1))
    return;
  // A collapse that starts from an already collapsed state keeps the sizes saved earlier, not the
  // collapsed ones.
  if (collapsedPane() == -1)
    restoreSizes_ = sizes();
  // The other pane gets the whole of the current space.
  const int total = sizes().value(0) + sizes().value(1);
  setSizes(pane == 0 ? QList<int>{0, total} : QList<int>{total, 0});
}

void CollapsibleSplitter::restorePanes() {
  if (collapsedPane() == -1)
    return;
  // For example, restore sizes {250, 150} with a total of 400 give back {250, 150}. With no saved
  // sizes and a total of 429, the first pane gets 429 * 72 / 100 = 308 and the second gets 121.
  const int total = sizes().value(0) + sizes().value(1);
  // Without sizes to come back to, the panes share the space as the window first shows them
  // (310 to 119, about 72 to 28).
  const int first = restoreSizes_.size() == 2 && restoreSizes_[0] + restoreSizes_[1] > 0
                        ? std::min(restoreSizes_[0], total)
                        : total * 72 / 100;
  setSizes({first, total - first});
}

// Every handle is a CollapsibleSplitterBar, which is what owner() relies on.
QSplitterHandle *CollapsibleSplitter::createHandle() {
  return new CollapsibleSplitterBar(orientation(), this);
}

CollapsibleSplitterBar::CollapsibleSplitterBar(Qt::Orientation orientation,
                                               CollapsibleSplitter *parent)
    : QSplitterHandle(orientation, parent) {
  // Mouse tracking delivers moves without a button held, so the cursor can change over the hot
  // spot.
  setMouseTracking(true);
}

// The constructor takes only a CollapsibleSplitter as parent, and splitter() returns that parent.
CollapsibleSplitter *CollapsibleSplitterBar::owner() const {
  return static_cast<CollapsibleSplitter *>(splitter());
}

// Vertical orientation stacks the panes, so the bar runs across and the spot lies along its width.
// For example, a bar 400 pixels wide gets the spot at x 170 to 229.
QRect CollapsibleSplitterBar::hotSpot() const {
  if (orientation() == Qt::Vertical)
    return QRect((width() - kHotSpotLength) / 2, 0, kHotSpotLength, height());
  return QRect(0, (height() - kHotSpotLength) / 2, width(), kHotSpotLength);
}

QRect CollapsibleSplitterBar::firstPaneArrow() const {
  const QRect spot = hotSpot();
  if (orientation() == Qt::Vertical)
    return QRect(spot.left(), spot.top(), spot.width() / 2, spot.height());
  return QRect(spot.left(), spot.top(), spot.width(), spot.height() / 2);
}

// This is the half after the first one: the right half in vertical orientation, the lower half
// otherwise.
QRect CollapsibleSplitterBar::secondPaneArrow() const {
  const QRect spot = hotSpot();
  const QRect first = firstPaneArrow();
  if (orientation() == Qt::Vertical)
    return QRect(first.right() + 1, spot.top(), spot.width() - first.width(), spot.height());
  return QRect(spot.left(), first.bottom() + 1, spot.width(), spot.height() - first.height());
}

void CollapsibleSplitterBar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const QPalette &p = palette();
  const QRect r = rect();
  // A light edge on one side and a mid edge on the opposite side give the raised look.
  painter.fillRect(r, p.color(QPalette::Button));
  // Classic raised edges.
  painter.setPen(p.color(QPalette::Light));
  if (orientation() == Qt::Vertical)
    painter.drawLine(r.topLeft(), r.topRight());
  else
    painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(p.color(QPalette::Mid));
  if (orientation() == Qt::Vertical)
    painter.drawLine(r.bottomLeft(), r.bottomRight());
  else
    painter.drawLine(r.topRight(), r.bottomRight());

  const QRect spot = hotSpot();
  // The fill leaves one pixel row free at the top and at the bottom of the spot.
  painter.fillRect(spot.adjusted(0, 1, 0, -1), p.color(QPalette::Midlight));
  const QColor arrow = p.color(QPalette::ButtonText);
  switch (owner()->collapsedPane()) {
  case 0: // the first pane is collapsed: one arrow away from it brings it back
    drawArrow(painter, spot, false, orientation(), arrow);
    break;
  case 1:
    drawArrow(painter, spot, true, orientation(), arrow);
    break;
  default:
    // With no pane collapsed, each half shows an arrow towards the pane that a click on that half
    // collapses.
    drawArrow(painter, firstPaneArrow(), true, orientation(), arrow);
    drawArrow(painter, secondPaneArrow(), false, orientation(), arrow);
    break;
  }
}

void CollapsibleSplitterBar::mousePressEvent(QMouseEvent *event) {
  // A left press on the hot spot is kept from the base class, so no drag starts there.
  pressedOnHotSpot_ =
      event->button() == Qt::LeftButton && hotSpot().contains(event->position().toPoint());
  if (!pressedOnHotSpot_)
    QSplitterHandle::mousePressEvent(event);
}

void CollapsibleSplitterBar::mouseMoveEvent(QMouseEvent *event) {
  setCursor(hotSpot().contains(event->position().toPoint())
                ? Qt::PointingHandCursor
                : (orientation() == Qt::Vertical ? Qt::SplitVCursor : Qt::SplitHCursor));
  // While a press that began on the hot spot is held, moves do not drag the bar.
  if (!pressedOnHotSpot_)
    QSplitterHandle::mouseMoveEvent(event);
}

void CollapsibleSplitterBar::mouseReleaseEvent(QMouseEvent *event) {
  if (!pressedOnHotSpot_) {
    QSplitterHandle::mouseReleaseEvent(event);
    return;
  }
  // The flag is cleared first, so the next press starts afresh. A release outside the spot cancels
  // the click, as it would on a button.
  pressedOnHotSpot_ = false;
  const QPoint at = event->position().toPoint();
  if (!hotSpot().contains(at))
    return;
  // On a collapsed bar either half restores the panes; otherwise the half that was hit picks the
  // pane to collapse.
  if (owner()->collapsedPane() != -1)
    owner()->restorePanes();
  else
    owner()->collapsePane(firstPaneArrow().contains(at) ? 0 : 1);
  // The bar is repainted so that its arrows match the new state.
  update();
}

} // namespace quillmark
