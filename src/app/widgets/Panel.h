// A panel: a plain container whose controls are placed by alignment and anchors, with an
// optional caption drawn in its centre and an inner margin.
#pragma once

#include "app/widgets/AlignLayout.h"

#include <QFrame>

namespace quillmark {

class Panel : public QFrame {
  Q_OBJECT
public:
  // designSize is the panel's size in the form's design; its controls' places refer to it.
  Panel(const QString &name, QSize designSize, QWidget *parent = nullptr);

  AlignLayout *controls() const { return layout_; }
  // Places a control inside the panel (see AlignLayout::addControl).
  void addControl(QWidget *control, Align align, QRect designRect = {},
                  int anchors = akLeft | akTop, bool autoSize = false);
  // The inner margin, on every side, left free of aligned controls.
  void setPadding(int margin);

  QString caption() const { return caption_; }
  void setCaption(const QString &caption);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  AlignLayout *layout_;
  QString caption_;
};

} // namespace quillmark
