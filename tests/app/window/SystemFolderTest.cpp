// The system folder named on the command line: refused when it is no folder, else the folder the
// platform reads, whatever its name.
#include "app/window/SystemFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace quillmark;

namespace {

// The variable as the platform reads it: on Windows from the process's own environment block,
// which the C library's copy of the environment need not match.
QString platformVariable() {
#if defined(_WIN32)
  wchar_t value[32768];
  // GetEnvironmentVariableW returns 0 when the variable is unset, and returns the size it needs
  // when the value does not fit. Both cases give an empty string rather than a cut value.
  const DWORD length = GetEnvironmentVariableW(L"QUILLMARK_SYSTEM_ROOT", value, 32768);
  return length == 0 || length >= 32768
             ? QString()
             : QString::fromWCharArray(value, static_cast<qsizetype>(length));
#else
  return qEnvironmentVariable("QUILLMARK_SYSTEM_ROOT");
#endif
}

} // namespace

class SystemFolderTest : public QObject {
  Q_OBJECT

private slots:
  // The variable is unset before every test, so a value one test sets cannot carry into the next.
  void init() { qunsetenv("QUILLMARK_SYSTEM_ROOT"); }

  void aFolderOfAnyNameBecomesTheOneRead() {
    QTemporaryDir top;
    QVERIFY(top.isValid());
    // A name with accents, a currency sign and CJK characters checks that the path reaches the
    // platform without loss.
    const QString folder = top.filePath(QStringLiteral("Système äöü € 系统"));
    QVERIFY(QDir().mkpath(folder));
    // A different value is set first, so the comparison shows that useSystemFolder overwrote it.
    qputenv("QUILLMARK_SYSTEM_ROOT", "elsewhere");

    // An empty problem text means the folder was accepted.
    QCOMPARE(useSystemFolder(folder, "--root"), QString());
    // The platform is expected to receive the absolute path with native separators.
    const QString expected = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
    QCOMPARE(platformVariable(), expected);
    QCOMPARE(systemFolder(), expected);
  }

  void aRelativeNameIsTakenFromTheCurrentFolder() {
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QVERIFY(QDir(top.path()).mkdir(QStringLiteral("root")));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(top.path()));
    const QString problem = useSystemFolder(QStringLiteral("root"), "--root");
    // The old current folder is restored before any comparison, so a failing QCOMPARE, which
    // returns at once, cannot leave the process inside a temporary folder that is about to be
    // removed.
    QDir::setCurrent(before);

    QCOMPARE(problem, QString());
    QCOMPARE(platformVariable(),
             QDir::toNativeSeparators(QDir(top.path()).absoluteFilePath(QStringLiteral("root"))));
  }

  void whatIsNoFolderIsRefusedAndChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("no such folder");
    QTest::newRow("a file") << QStringLiteral("file.txt") << QStringLiteral("not a folder");
  }
  void whatIsNoFolderIsRefusedAndChangesNothing() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QFile file(top.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The variable is set to "kept" before the call, so that a refusal can be seen to leave it
    // untouched.
    qputenv("QUILLMARK_SYSTEM_ROOT", "kept");

    const QString problem = useSystemFolder(top.filePath(name), "--root");
    // The problem text names the option the value came from and ends with the reason, "no such
    // folder" or "not a folder".
    QVERIFY2(problem.contains(QStringLiteral("(from --root)")), qPrintable(problem));
    QVERIFY2(problem.endsWith(reason), qPrintable(problem));
    QCOMPARE(platformVariable(), QStringLiteral("kept"));
  }
};

QTEST_GUILESS_MAIN(SystemFolderTest)
#include "SystemFolderTest.moc"
