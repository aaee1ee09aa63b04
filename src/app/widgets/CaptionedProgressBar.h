// A progress bar that shows a text of its own, also while it only shows that work goes on.
#pragma once

#include <QProgressBar>

namespace quillmark {

class CaptionedProgressBar : public QProgressBar {
  Q_OBJECT
public:
  using QProgressBar::QProgressBar;

  void setCaption(const QString &caption) {
    if (caption == caption_)
      return;
    caption_ = caption;
    update();
  }
  QString text() const override { return caption_; }

private:
  QString caption_;
};

} // namespace quillmark
