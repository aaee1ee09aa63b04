// Panels: containers with designer-style placement and a centred caption.
#include "app/widgets/Panel.h"

#include <QPainter>

namespace quillmark {

// The panel starts at its design size, so its first layout puts the controls at their designed
// places.
Panel::Panel(const QString &name, QSize designSize, QWidget *parent)
    : QFrame(parent), layout_(new AlignLayout(this, designSize)) {
  setObjectName(name);
  setFrameShape(QFrame::NoFrame);
  resize(designSize);
}

void Panel::addControl(QWidget *control, Align align, QRect designRect, int anchors,
                       bool autoSize) {
  // An aligned control given no place keeps its current size at the origin, and its thickness
  // comes from that size. An unaligned control's place is passed on as it is.
  if (align != Align::None && designRect.isNull())
    designRect = QRect(QPoint(0, 0), control->size());
  layout_->addControl(control, align, designRect, anchors, autoSize);
}

void Panel::setPadding(int margin) {
  layout_->setContentsMargins(margin, margin, margin, margin);
}

void Panel::setCaption(const QString &caption) {
  caption_ = caption;
  update();
}

// The frame is painted first. The caption then goes on top of it as one line centred in the
// contents area; an empty caption draws nothing.
void Panel::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  if (caption_.isEmpty())
    return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

} // namespace quillmark
