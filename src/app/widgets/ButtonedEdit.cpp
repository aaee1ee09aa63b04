// The edit box's buttons sit inside its frame; the text stops short of them.
#include "app/widgets/ButtonedEdit.h"

#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace quillmark {

namespace {
// Each button refuses focus so that Tab never stops on it, and it shows an arrow cursor instead of
// the edit box's text cursor above it.
QToolButton *makeButton(QWidget *parent) {
  auto *button = new QToolButton(parent);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setCursor(Qt::ArrowCursor);
  button->setIconSize(QSize(16, 16));
  return button;
}
} // namespace

ButtonedEdit::ButtonedEdit(QWidget *parent)
    : QLineEdit(parent), button_(makeButton(this)), altButton_(makeButton(this)) {
  button_->setObjectName(QStringLiteral("button"));
  altButton_->setObjectName(QStringLiteral("altButton"));
  connect(button_, &QToolButton::clicked, this, &ButtonedEdit::buttonClicked);
  connect(altButton_, &QToolButton::clicked, this, &ButtonedEdit::altButtonClicked);
  placeButtons();
}

// The buttons are placed again after each change, because a hidden button takes no space and the
// text margin depends on which buttons are shown.
void ButtonedEdit::setButtonVisible(bool visible) {
  button_->setVisible(visible);
  placeButtons();
}

void ButtonedEdit::setAltButtonVisible(bool visible) {
  altButton_->setVisible(visible);
  placeButtons();
}

// The new width applies to both buttons at once, and the text margin follows it.
void ButtonedEdit::setButtonWidth(int width) {
  buttonWidth_ = width;
  placeButtons();
}

// The buttons are measured from the right edge, so they must follow every change of width.
void ButtonedEdit::resizeEvent(QResizeEvent *event) {
  QLineEdit::resizeEvent(event);
  placeButtons();
}

// For example, with width 200, frame 2 and buttons 25 wide, the alternate button goes to x 173 and
// the first button to x 148, and the text margin is 50. If the alternate button is hidden, the
// first button moves out to x 173.
void ButtonedEdit::placeButtons() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int height = std::max(0, this->height() - 2 * frame);
  // Laid out from the right end: the alternate button outermost, the first one left of it.
  int right = width() - frame;
  for (QToolButton *button : {altButton_, button_}) {
    if (button->isHidden())
      continue;
    right -= buttonWidth_;
    button->setGeometry(right, frame, buttonWidth_, height);
  }
  // The right margin is the total width of the shown buttons, so typed text never runs under them;
  // it is zero when both are hidden.
  setTextMargins(0, 0, width() - frame - right, 0);
}

} // namespace quillmark
