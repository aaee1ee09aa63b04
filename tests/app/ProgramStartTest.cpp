// The program's start: its command line answered before any window shows.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
  // status stays at -1 when the child does not finish within 60 seconds; out and err then stay
  // empty.
  int status = -1;
  QString out;
  QString err;
};

// Runs the program without a screen to show a message box on.
Run runProgram(const QStringList &arguments, const QString &systemRoot = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The display variables are removed so the child cannot reach a screen, and removing
  // QT_QPA_PLATFORM stops a runner's platform setting from being inherited.
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  // With no root given, the variable is removed so that a value in the test's own environment does
  // not reach the child.
  if (systemRoot.isEmpty())
    environment.remove(QStringLiteral("QUILLMARK_SYSTEM_ROOT"));
  else
    environment.insert(QStringLiteral("QUILLMARK_SYSTEM_ROOT"), systemRoot);
  QProcess process;
  process.setProcessEnvironment(environment);
  // QM_PROGRAM_FILE has to expand to a string literal, because QStringLiteral needs one.
  process.start(QStringLiteral(QM_PROGRAM_FILE), arguments);
  Run run;
  if (!process.waitForFinished(60000))
    return run;
  run.status = process.exitCode();
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

} // namespace

class ProgramStartTest : public QObject {
  Q_OBJECT

private slots:
  void helpNamesTheProgram() {
    const Run run = runProgram({QStringLiteral("--help")});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(QLatin1String("Usage: quillmark [options] [FILE]")),
             qPrintable(run.out));
    // The usage text must contain the program's real name and not Qt's placeholder.
    QVERIFY(!run.out.contains(QLatin1String("<executable_name>")));
    QVERIFY2(run.out.contains(QLatin1String("--utc")), qPrintable(run.out));
  }

  // A missing system folder is said at start, whether --root or the environment names it.
  void aMissingSystemFolderIsSaidAtStart_data() {
    QTest::addColumn<bool>("byOption");
    QTest::addColumn<QString>("from");
    // Each row's second value is the source name the error message is expected to report.
    QTest::newRow("--root") << true << "--root";
    QTest::newRow("QUILLMARK_SYSTEM_ROOT") << false << "QUILLMARK_SYSTEM_ROOT";
  }

  void aMissingSystemFolderIsSaidAtStart() {
    QFETCH(bool, byOption);
    QFETCH(QString, from);
#ifdef _WIN32
    QSKIP("Windows says it in a message box, which would wait for a click");
#endif
    QTemporaryDir dir;
    // A path inside a new temporary folder that is never created, so it cannot exist.
    const QString gone = dir.path() + QStringLiteral("/gone");
    const Run run = byOption ? runProgram({QStringLiteral("--root"), gone}) : runProgram({}, gone);
    // Exit status 2 signals the bad root; trimming removes the trailing newline from stderr.
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err.trimmed(),
             QStringLiteral("quillmark: system root %1 (from %2): no such folder").arg(gone, from));
  }
};

QTEST_GUILESS_MAIN(ProgramStartTest)
#include "ProgramStartTest.moc"
