// The screen cursor as the application's override cursor.
#include "app/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace quillmark {
namespace {
TCursor current = crDefault;
}

void Screen::setCursor(TCursor cursor) {
  if (cursor == current)
    return;
  if (current != crDefault)
    QGuiApplication::restoreOverrideCursor();
  if (cursor == crHourGlass)
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  current = cursor;
}

TCursor Screen::cursor() {
  return current;
}

} // namespace quillmark
