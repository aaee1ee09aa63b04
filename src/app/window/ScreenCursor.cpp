// The screen cursor as the application's override cursor.
#include "app/window/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace quillmark {
namespace {
// The shape last set through setCursor; it starts as the default, which has no override cursor
// pushed.
CursorShape current = defaultCursor;
}

void Screen::setCursor(CursorShape cursor) {
  if (cursor == current)
    return;
  // Only busyCursor pushes an override, so at most one is pushed and a single restore undoes it.
  if (current != defaultCursor)
    QGuiApplication::restoreOverrideCursor();
  if (cursor == busyCursor)
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  current = cursor;
}

CursorShape Screen::cursor() {
  return current;
}

} // namespace quillmark
