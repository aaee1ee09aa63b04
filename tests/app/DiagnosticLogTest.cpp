// Trace scopes: silent unless their category is enabled; enter and leave on every path.
#include "app/DiagnosticLog.h"

#include <QtTest>

#include <stdexcept>

using namespace quillmark;

namespace {
// The lines live at namespace scope because qInstallMessageHandler takes a plain function pointer,
// which cannot capture.
QStringList lines;
void collect(QtMsgType, const QMessageLogContext &context, const QString &message) {
  // Only messages from the trace category are collected, so any other Qt output during a test does
  // not change the counts.
  if (QByteArray(context.category) == "quillmark.trace")
    lines << message;
}
} // namespace

class DiagnosticLogTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    lines.clear();
    // The handler is installed before each test and removed in cleanup, where the filter rules are
    // also reset, so enabling tracing in one test never carries over into the next.
    qInstallMessageHandler(collect);
  }
  void cleanup() {
    qInstallMessageHandler(nullptr);
    QLoggingCategory::setFilterRules(QString());
  }

  void offByDefault() {
    QVERIFY(!lcTrace().isDebugEnabled());
    { const TraceScope scope(this, "Routine"); }
    QVERIFY(lines.isEmpty());
  }

  void enabledScopesWriteEnterAndLeaveInNestingOrder() {
    QLoggingCategory::setFilterRules(QStringLiteral("quillmark.trace.debug=true"));
    {
      const TraceScope outer(this, "Outer");
      // A null owner gives a message with just the routine's name and no class prefix. The scopes
      // are destroyed in reverse order, so Inner leaves before Outer.
      const TraceScope inner(nullptr, "Inner");
    }
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("enter DiagnosticLogTest.Outer"));
    QCOMPARE(lines[1], QStringLiteral("enter Inner"));
    // Each leave line has the elapsed time after the name, which is why only the start and the "
    // ms" ending are checked.
    QVERIFY(lines[2].startsWith(QStringLiteral("leave Inner ")));
    QVERIFY(lines[3].startsWith(QStringLiteral("leave DiagnosticLogTest.Outer ")));
    QVERIFY(lines[3].endsWith(QStringLiteral(" ms")));
  }

  void scopeClosesWhenAnErrorLeavesTheRoutine() {
    QLoggingCategory::setFilterRules(QStringLiteral("quillmark.trace.debug=true"));
    try {
      const TraceScope scope(this, "Failing");
      // The throw unwinds through the scope's destructor, which still writes the leave line,
      // giving 2 lines in total.
      throw std::runtime_error("failed");
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].startsWith(QStringLiteral("leave DiagnosticLogTest.Failing")));
  }
};

QTEST_GUILESS_MAIN(DiagnosticLogTest)
#include "DiagnosticLogTest.moc"
