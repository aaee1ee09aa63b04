// quillmark-screenshot OUT.png: starts the window as the program does, presses "Get Events",
// selects the first row, and saves a picture of the window to OUT.png. Messages that would
// open a dialog are written to stderr instead, so the tool never waits for a user. The exit
// status is 1 when such a message came, when no event was listed or the picture not written.
#include "app/DialogProvider.h"
#include "app/ErrorReporter.h"
#include "app/FileDialog.h"
#include "app/VisualStyle.h"
#include "app/frmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

class StderrDialogs : public quillmark::DialogProvider {
public:
  bool executeFileDialog(QWidget *, quillmark::TFileDialog &) override { return false; }
  void showMessage(QWidget *, quillmark::MessageKind, const QString &text) override {
    std::fprintf(stderr, "quillmark-screenshot: %s\n", qUtf8Printable(text));
    ++failures;
  }
  int failures = 0;
};

} // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  quillmark::TApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillmark"));
  QApplication::setOrganizationName(QStringLiteral("Quillmark"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 2 || arguments[1].startsWith(QLatin1Char('-'))) {
    std::fprintf(stderr, "usage: quillmark-screenshot OUT.png\n");
    return 1;
  }
  const QString out = QFileInfo(arguments[1]).absoluteFilePath();
  auto dialogs = std::make_shared<StderrDialogs>();
  quillmark::setDialogProvider(dialogs);

  quillmark::applyVisualStyle(QStringLiteral("Quill Classic"));
  quillmark::TfrmMain frmMain;
  frmMain.show();

  int status = 0;
  QTimer::singleShot(200, &frmMain, [&] {
    frmMain.btnGetEvents->click();
    const int rows = frmMain.grdEvents->model()->rowCount();
    if (rows > 0) {
      frmMain.grdEvents->selectRow(0);
    } else {
      std::fprintf(stderr, "quillmark-screenshot: the log listed no events\n");
      status = 1;
    }
    // Let the window paint its final state before the picture is taken.
    QTimer::singleShot(200, &frmMain, [&] {
      QDir().mkpath(QFileInfo(out).absolutePath());
      if (!frmMain.grab().save(out, "PNG")) {
        std::fprintf(stderr, "quillmark-screenshot: cannot write %s\n", qUtf8Printable(out));
        status = 1;
      } else {
        std::printf("%s\n", qUtf8Printable(out));
      }
      if (dialogs->failures > 0)
        status = 1;
      QApplication::quit();
    });
  });
  const int loop = QApplication::exec();
  return status != 0 ? status : loop;
}
