// An edit box with two built-in picture buttons at its right end: the first and the alternate
// one. Each can be hidden; the shown ones take the focus never, so Tab passes the box once.
#pragma once

#include <QIcon>
#include <QLineEdit>

class QToolButton;

namespace quillmark {

class ButtonedEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit ButtonedEdit(QWidget *parent = nullptr);

  QToolButton *button() const { return button_; }
  QToolButton *altButton() const { return altButton_; }

  void setButtonVisible(bool visible);
  void setAltButtonVisible(bool visible);
  // Width of each button in pixels.
  void setButtonWidth(int width);

signals:
  void buttonClicked();
  void altButtonClicked();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void placeButtons();

  QToolButton *button_;
  QToolButton *altButton_;
  int buttonWidth_ = 25;
};

} // namespace quillmark
