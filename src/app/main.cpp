// Program start: the command line, the application object, its title and visual style, the
// main window, and the message loop until the window closes.
//
//   quillmark [--root DIR] [--log NAME] [--utc] [FILE]
#include "app/AllocatorTuning.h"
#include "app/window/ErrorReporter.h"
#include "app/window/SystemFolder.h"
#include "app/window/VisualStyle.h"
#include "app/window/frmMain.h"
#include "eventlog/SystemLogs.h"

#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>

#include <cstdio>

namespace {

// A command line the program cannot follow: said on the error stream, and in a message box
// when there is a screen to show one on, so that a start from a desktop shows it too.
int refuse(int &argc, char **argv, const QString &message) {
  std::fprintf(stderr, "quillmark: %s\n", qPrintable(message));
#if !defined(_WIN32)
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return 2;
#endif
  QApplication application(argc, argv);
  QMessageBox::critical(nullptr, QStringLiteral("Quillmark"), message);
  return 2;
}

QStringList argumentList(int argc, char **argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

} // namespace

int main(int argc, char *argv[]) {
  quillmark::tuneMemoryAllocator();
  // The window's places and fonts are given in pixels at 96 pixels per inch; they are not scaled
  // for the screen's pixel density.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
  QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QM_PROJECT_VERSION));
  // The command line is read before the window system is reached, so --help, --version and a
  // wrong option answer without a screen too.
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Lists the events of a system's event logs (Application unless --log names "
                     "another); FILE, when given, is an event list file (.qmk) or a saved log "
                     "(.evt, .evtx) listed at start."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption rootOption(
      QStringLiteral("root"),
#if defined(_WIN32)
      QStringLiteral("An offline Windows system folder to read instead of this computer's "
                     "(default: QUILLMARK_SYSTEM_ROOT, else this computer)."),
#else
      QStringLiteral("The offline Windows system folder to read (default: QUILLMARK_SYSTEM_ROOT, "
                     "else the bundled sample)."),
#endif
      QStringLiteral("DIR"));
  parser.addOption(rootOption);
  const QCommandLineOption utcOption(
      QStringLiteral("utc"),
      QStringLiteral("Shows the Date column in UTC instead of local time (its header's context "
                     "menu switches it too)."));
  parser.addOption(utcOption);
  const QCommandLineOption logOption(
      QStringLiteral("log"),
      QStringLiteral("The log chosen at start (default: Application); the window lists the "
                     "system's logs."),
      QStringLiteral("NAME"));
  parser.addOption(logOption);
  parser.addPositionalArgument(
      QStringLiteral("FILE"),
      QStringLiteral("An event list file (.qmk) or a saved log (.evt, .evtx) to list at start."),
      QStringLiteral("[FILE]"));
  if (!parser.parse(argumentList(argc, argv)))
    return refuse(argc, argv, parser.errorText() + QStringLiteral("\nTry quillmark --help."));
  if (parser.isSet(QStringLiteral("help"))) {
    // Without the application object the parser knows no program name.
    QString help = parser.helpText();
    help.replace(QStringLiteral("<executable_name>"), QStringLiteral("quillmark"));
    std::fputs(qPrintable(help), stdout);
    return 0;
  }
  if (parser.isSet(QStringLiteral("version")))
    parser.showVersion();
  if (parser.positionalArguments().size() > 1)
    return refuse(argc, argv, QStringLiteral("only one file can be listed at start"));

  // The option wins over the environment; a folder named by either that is not there is said
  // at once.
  if (parser.isSet(rootOption)) {
    if (const QString problem = quillmark::useSystemFolder(parser.value(rootOption), "--root");
        !problem.isEmpty())
      return refuse(argc, argv, problem);
  } else if (const QString root = qEnvironmentVariable("QUILLMARK_SYSTEM_ROOT"); !root.isEmpty()) {
    if (const QString problem = quillmark::useSystemFolder(root, "QUILLMARK_SYSTEM_ROOT");
        !problem.isEmpty())
      return refuse(argc, argv, problem);
  }
  const QString systemFolder = quillmark::systemFolder();
  // The log's name is checked against the system's logs before a window shows.
  if (parser.isSet(logOption))
    if (const QString problem = quillmark::unknownLogProblem(
            quillmark::listSystemLogs(quillmark::defaultPlatform()), parser.value(logOption));
        !problem.isEmpty())
      return refuse(argc, argv, QStringLiteral("--log: ") + problem);

  quillmark::QuillmarkApplication application(argc, argv);
  quillmark::applyVisualStyle(QStringLiteral("Quill Classic"));
  quillmark::TfrmMain frmMain;
  frmMain.setSystemFolder(systemFolder);
  frmMain.setUtcDates(parser.isSet(utcOption));
  if (parser.isSet(logOption))
    frmMain.logChooser->chooseLog(parser.value(logOption).toStdU16String());
  frmMain.show();
  if (!parser.positionalArguments().isEmpty()) {
    const QString file = QDir::toNativeSeparators(parser.positionalArguments().front());
    QMetaObject::invokeMethod(
        &frmMain,
        [&frmMain, file] {
          quillmark::runCommand([&] {
            if (quillmark::TfrmMain::isLogFile(file))
              frmMain.readLogFile(file);
            else
              frmMain.loadEventList(file, false);
          });
        },
        Qt::QueuedConnection);
  }
  return QApplication::exec();
}
