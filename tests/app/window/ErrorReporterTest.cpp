// The error reporter: errors escaping commands or event handlers reach the error dialog, and
// the program goes on.
#include "app/window/ErrorReporter.h"
#include "AppTestSupport.h"

#include <QtTest>

#include <new>
#include <stdexcept>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// An object whose handler of one kind of event fails.
class FailingReceiver : public QObject {
public:
  // Throws out of event() for user events only, so ordinary events still reach QObject and the
  // object stays usable.
  bool event(QEvent *event) override {
    if (event->type() == QEvent::User)
      throw std::runtime_error("handler failed");
    return QObject::event(event);
  }
};

} // namespace

class ErrorReporterTest : public QObject {
  Q_OBJECT

private slots:
  void commandErrorsAreShownAndTheProgramGoesOn() {
    DialogScript dialogs;
    bool after = false;
    // Covers three kinds of failure. A standard exception shows its own text, bad_alloc shows a
    // fixed out-of-memory text, and anything else shows an unknown-error text. The fourth command
    // checks that running goes on afterwards.
    runCommand([] { throw std::runtime_error("'x' is not a valid integer value"); });
    runCommand([] { throw std::bad_alloc(); });
    runCommand([] { throw 42; });
    runCommand([&] { after = true; });
    QVERIFY(after);
    QCOMPARE(dialogs->messages.size(), 3u);
    for (const auto &message : dialogs->messages)
      QCOMPARE(message.kind, MessageKind::Error);
    QCOMPARE(dialogs->messages[0].text, QStringLiteral("'x' is not a valid integer value"));
    QCOMPARE(dialogs->messages[1].text, QStringLiteral("Out of memory."));
    QCOMPARE(dialogs->messages[2].text, QStringLiteral("An unknown error occurred."));
  }

  void errorsOfEventHandlersAreReported() {
    DialogScript dialogs;
    FailingReceiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // sendPostedEvents delivers the posted event at once, so the report can be counted without
    // running an event loop.
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].text, QStringLiteral("handler failed"));
    // The event loop still runs.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // QTRY_VERIFY spins the event loop. The zero-delay timer firing shows that the loop still
    // dispatches after the handler threw.
    QTRY_VERIFY(ran);
  }
};

int main(int argc, char *argv[]) {
  // The application object is built by hand rather than through QTEST_MAIN, so that events are
  // delivered through QuillmarkApplication, and QuillmarkApplication is what carries the handler
  // errors to the reporter here.
  QuillmarkApplication application(argc, argv);
  ErrorReporterTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "ErrorReporterTest.moc"
