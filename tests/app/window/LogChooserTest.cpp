// The log chooser: its list, the log chosen, and the refusal of a log name the system lacks,
// in the window's drop-down and on the program's command line.
#include "app/window/LogChooser.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmark;

namespace {

std::vector<SystemLog> someLogs() {
  return {{u"Application", u"System32/config/AppEvent.Evt", SystemLogKind::registered},
          {u"System", u"System32/config/SysEvent.Evt", SystemLogKind::registered},
          {u"Security", u"", SystemLogKind::registered},
          {u"Quillmark-Sample-Monitor/Operational",
           u"System32/winevt/Logs/Quillmark-Sample-Monitor%4Operational.evtx",
           SystemLogKind::channel}};
}

QStringList items(const QComboBox &box) {
  QStringList texts;
  for (int i = 0; i < box.count(); ++i)
    texts << box.itemText(i);
  return texts;
}

} // namespace

class LogChooserTest : public QObject {
  Q_OBJECT

private slots:
  void listsTheLogsInOrderWithApplicationChosen() {
    LogChooser chooser;
    QCOMPARE(chooser.chosenLog(), std::u16string(u"Application")); // empty list
    std::vector<SystemLog> logs = someLogs();
    // Application chosen wherever it stands.
    std::swap(logs[0], logs[1]);
    chooser.setLogs(logs);
    QCOMPARE(items(chooser), (QStringList{"System", "Application", "Security",
                                          "Quillmark-Sample-Monitor/Operational"}));
    QCOMPARE(chooser.currentText(), QStringLiteral("Application"));
    QCOMPARE(chooser.chosenLog(), std::u16string(u"Application"));
    // Each item's tip names the file read, or that none was found.
    QCOMPARE(chooser.itemData(0, Qt::ToolTipRole).toString(),
             QStringLiteral("System32/config/SysEvent.Evt"));
    QVERIFY(chooser.itemData(2, Qt::ToolTipRole).toString().contains(QLatin1String("No file")));
  }

  void choosingByNameIgnoresCaseAndRefusesUnknownNames() {
    LogChooser chooser;
    chooser.setLogs(someLogs());
    QVERIFY(chooser.chooseLog(u"quillmark-sample-monitor/operational"));
    QCOMPARE(chooser.chosenLog(), std::u16string(u"Quillmark-Sample-Monitor/Operational"));
    QVERIFY(!chooser.chooseLog(u"Sysmon"));
    QCOMPARE(chooser.currentIndex(), 3);
    // A new list keeps the chosen log when it has it, else goes back to Application.
    chooser.setLogs(someLogs());
    QCOMPARE(chooser.currentIndex(), 3);
    chooser.setLogs({someLogs()[1], someLogs()[0]});
    QCOMPARE(chooser.chosenLog(), std::u16string(u"Application"));
    // No Application: the first log.
    chooser.setLogs({someLogs()[2], someLogs()[1]});
    QCOMPARE(chooser.chosenLog(), std::u16string(u"Security"));
  }

  void unknownLogNamesAreRefusedWithTheList() {
    const std::vector<SystemLog> logs = someLogs();
    QCOMPARE(unknownLogProblem(logs, QStringLiteral("system")), QString());
    QCOMPARE(unknownLogProblem(logs, QStringLiteral("Quillmark-Sample-Monitor/Operational")),
             QString());
    QCOMPARE(unknownLogProblem(logs, QStringLiteral("Sys")),
             QStringLiteral("the system has no log named \"Sys\"; its logs are:\n  Application\n  "
                            "System\n  Security\n  Quillmark-Sample-Monitor/Operational"));
  }

  void theProgramRefusesAnUnknownLog() {
#ifdef _WIN32
    QSKIP("the Windows program reads the computer's own logs");
#else
    // A folder without a registry has the three standard logs.
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("System32/config")));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a screen the refusal goes to the error stream only.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QM_PROGRAM_FILE),
                  {QStringLiteral("--root"), root.path(), QStringLiteral("--log"),
                   QStringLiteral("Nonesuch")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 2);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(error.startsWith(QStringLiteral(
                 "quillmark: --log: the system has no log named \"Nonesuch\"; its logs are:\n")),
             qPrintable(error));
    for (const char *log : {"Application", "System", "Security"})
      QVERIFY2(error.contains(QStringLiteral("\n  ") + QLatin1String(log)), qPrintable(error));
#endif
  }
};

QTEST_MAIN(LogChooserTest)
#include "LogChooserTest.moc"
