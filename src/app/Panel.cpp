// Panels: containers with designer-style placement and a centred caption.
#include "app/Panel.h"

#include <QPainter>

namespace quillmark {

// Sized to its design size at once, so the AlignLayout built for that size starts from the size
// its placements were designed in.
Panel::Panel(const QString &name, QSize designSize, QWidget *parent)
    : QFrame(parent), FLayout(new AlignLayout(this, designSize)) {
  setObjectName(name);
  setFrameShape(QFrame::NoFrame);
  resize(designSize);
}

void Panel::addControl(QWidget *control, Align align, QRect designRect, int anchors,
                       bool autoSize) {
  // An aligned control given a null rectangle takes its present size at the origin: a 93 by 31
  // button becomes (0, 0, 93, 31).
  if (align != Align::None && designRect.isNull())
    designRect = QRect(QPoint(0, 0), control->size());
  FLayout->addControl(control, align, designRect, anchors, autoSize);
}

void Panel::setPadding(int margin) {
  FLayout->setContentsMargins(margin, margin, margin, margin);
}

void Panel::setCaption(const QString &caption) {
  FCaption = caption;
  update();
}

void Panel::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  // The caption is drawn over the frame, centred in the contents rectangle on one line; an empty
  // caption leaves only the frame.
  if (FCaption.isEmpty())
    return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, FCaption);
}

} // namespace quillmark
