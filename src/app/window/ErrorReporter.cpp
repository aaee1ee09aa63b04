// The error reporter and the application object that guards the event loop with it.
#include "app/window/ErrorReporter.h"

#include "app/window/DialogProvider.h"

#include <QApplication>
#include <QWidget>

#include <new>

namespace quillmark {

// The error is rethrown so that its type can be tested. std::bad_alloc is caught before
// std::exception, which it derives from. A null error, or one of any other type, gives the
// unknown-error text.
QString errorText(std::exception_ptr error) {
  try {
    if (error)
      std::rethrow_exception(error);
  } catch (const std::bad_alloc &) {
    return QStringLiteral("Out of memory.");
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("An unknown error occurred.");
}

void reportError(std::exception_ptr error) {
  // The owner is the active window, which may be null.
  dialogProvider()->showMessage(QApplication::activeWindow(), MessageKind::Error, errorText(error));
}

bool QuillmarkApplication::notify(QObject *receiver, QEvent *event) {
  try {
    // Any error that escapes is reported here, after which false is returned, so the event counts
    // as not handled and the event loop goes on.
    return QApplication::notify(receiver, event);
  } catch (...) {
    reportError(std::current_exception());
  }
  return false;
}

} // namespace quillmark
