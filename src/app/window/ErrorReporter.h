// The application-wide error reporter: an error that escapes a command is shown to the user in
// an error dialog, and the program goes on.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>

namespace quillmark {

// The text the user sees for an error.
QString errorText(std::exception_ptr error);

// Shows the error in the error dialog of the dialog provider and returns when it is closed.
void reportError(std::exception_ptr error);

// Runs one command of the window; an error that escapes it goes to the error reporter.
template <class Command> void runCommand(Command &&command) {
  try {
    command();
  } catch (...) {
    reportError(std::current_exception());
  }
}

// The application object; it reports an error that escapes any event handler instead of
// letting it end the program.
class QuillmarkApplication : public QApplication {
public:
  QuillmarkApplication(int &argc, char **argv) : QApplication(argc, argv) {}
  bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace quillmark
