// The edit box's buttons sit inside its frame; the text stops short of them.
#include "app/ButtonedEdit.h"

#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace quillmark {

namespace {
// No focus keeps keyboard focus in the edit on click; the arrow cursor replaces the text cursor
// the button would otherwise inherit from the edit.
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
    : QLineEdit(parent), FButton(makeButton(this)), FAltButton(makeButton(this)) {
  FButton->setObjectName(QStringLiteral("button"));
  FAltButton->setObjectName(QStringLiteral("altButton"));
  connect(FButton, &QToolButton::clicked, this, &ButtonedEdit::buttonClicked);
  connect(FAltButton, &QToolButton::clicked, this, &ButtonedEdit::altButtonClicked);
  // Margins are set now so the text never runs under a button shown from the start.
  placeButtons();
}

void ButtonedEdit::setButtonVisible(bool visible) {
  FButton->setVisible(visible);
  placeButtons();
}

void ButtonedEdit::setAltButtonVisible(bool visible) {
  FAltButton->setVisible(visible);
  placeButtons();
}

void ButtonedEdit::setButtonWidth(int width) {
  FButtonWidth = width;
  placeButtons();
}

// Positions are measured from the right edge, so every resize moves the buttons.
void ButtonedEdit::resizeEvent(QResizeEvent *event) {
  QLineEdit::resizeEvent(event);
  placeButtons();
}

// With width 200, frame 1 and button width 20, both shown: the alternate button goes at 179, the
// first at 159, and the right text margin is 40; hidden buttons take no room.
void ButtonedEdit::placeButtons() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int height = std::max(0, this->height() - 2 * frame);
  // Laid out from the right end: the alternate button outermost, the first one left of it.
  int right = width() - frame;
  for (QToolButton *button : {FAltButton, FButton}) {
    if (button->isHidden())
      continue;
    right -= FButtonWidth;
    button->setGeometry(right, frame, FButtonWidth, height);
  }
  setTextMargins(0, 0, width() - frame - right, 0);
}

} // namespace quillmark
