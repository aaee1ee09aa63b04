// A progress bar that shows a text of its own, also while it only shows that work goes on.
#pragma once

#include <QProgressBar>

namespace quillmark {

class CaptionedProgressBar : public QProgressBar {
  Q_OBJECT
public:
  using QProgressBar::QProgressBar;

  void setCaption(const QString &caption) {
    if (caption == FCaption)
      return;
    FCaption = caption;
    update();
  }
  QString text() const override { return FCaption; }

private:
  QString FCaption;
};

} // namespace quillmark
