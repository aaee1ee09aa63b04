// Placing controls by alignment and anchors.
#include "app/widgets/AlignLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace quillmark {

AlignLayout::AlignLayout(QWidget *parent, QSize designSize)
    : QLayout(parent), designSize_(designSize) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

AlignLayout::~AlignLayout() {
  for (const Item &item : items_)
    delete item.item;
}

void AlignLayout::addControl(QWidget *control, Align alignTo, QRect designRect, int anchors,
                             bool autoSize) {
  addChildWidget(control);
  items_.append({new QWidgetItem(control), alignTo, designRect, anchors, autoSize});
  invalidate();
}

void AlignLayout::addItem(QLayoutItem *item) {
  items_.append({item, Align::None, item->geometry(), akLeft | akTop, false});
}

QLayoutItem *AlignLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
}

QLayoutItem *AlignLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size())
    return nullptr;
  return items_.takeAt(index).item;
}

namespace {

// Controls get exactly their place: no size hints, minimum sizes or layout margins of the style
// take part, as in a designed form.
// A control that places its own controls with an AlignLayout does so at once, also while the
// window is hidden, so that the whole form has its designed geometry before it is first shown.
void putAt(QLayoutItem *item, const QRect &place) {
  QWidget *control = item->widget();
  if (control == nullptr) {
    item->setGeometry(place);
    return;
  }
  control->setGeometry(place);
  if (auto *inner = dynamic_cast<AlignLayout *>(control->layout()))
    inner->setGeometry(control->rect());
}

} // namespace

void AlignLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  const QRect inner = contentsRect();
  QRect free = inner;
  // Sides first, in the order top, bottom, left, right; then the client control gets the rest.
  for (const Align side : {Align::Top, Align::Bottom, Align::Left, Align::Right}) {
    for (const Item &item : items_) {
      if (item.align != side || item.item->isEmpty())
        continue;
      QRect place;
      switch (side) {
      case Align::Top:
        place = QRect(free.left(), free.top(), free.width(), item.design.height());
        free.setTop(free.top() + item.design.height());
        break;
      case Align::Bottom:
        place = QRect(free.left(), free.bottom() + 1 - item.design.height(), free.width(),
                      item.design.height());
        free.setBottom(free.bottom() - item.design.height());
        break;
      case Align::Left:
        place = QRect(free.left(), free.top(), item.design.width(), free.height());
        free.setLeft(free.left() + item.design.width());
        break;
      default:
        place = QRect(free.right() + 1 - item.design.width(), free.top(), item.design.width(),
                      free.height());
        free.setRight(free.right() - item.design.width());
        break;
      }
      putAt(item.item, place);
    }
  }
  for (const Item &item : items_)
    if (item.align == Align::Client && !item.item->isEmpty())
      putAt(item.item, free.isValid() ? free : QRect(free.topLeft(), QSize(0, 0)));

  // Anchored controls keep their distance to the edges they are anchored to; anchored to
  // both opposite edges they stretch; to neither, they keep their relative place.
  const int dw = inner.width() - designSize_.width();
  const int dh = inner.height() - designSize_.height();
  for (const Item &item : items_) {
    if (item.align != Align::None || item.item->isEmpty())
      continue;
    QRect place = item.design;
    if (item.autoSize && item.item->widget())
      place.setSize(item.item->widget()->sizeHint());
    const bool left = item.anchors & akLeft, right = item.anchors & akRight;
    const bool top = item.anchors & akTop, bottom = item.anchors & akBottom;
    if (left && right)
      place.setWidth(std::max(0, place.width() + dw));
    else if (right)
      place.moveLeft(place.left() + dw);
    else if (!left)
      place.moveLeft(place.left() + dw / 2);
    if (top && bottom)
      place.setHeight(std::max(0, place.height() + dh));
    else if (bottom)
      place.moveTop(place.top() + dh);
    else if (!top)
      place.moveTop(place.top() + dh / 2);
    putAt(item.item, place.translated(inner.topLeft()));
  }
}

} // namespace quillmark
