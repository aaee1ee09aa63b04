// quillmark-screenshot [--root DIR] [--log NAME | --file LOG] [--allow-empty]
// [--round-trip FILE.qmk] [--filter TEXT] [--utc] [--details DETAILS.png] [--csv FILE.csv]
// OUT.png: starts the window as the program does (--root, --log and a
// saved log file as the program takes them), presses "Get Events" (or reads the saved log file
// LOG, an .evt or .evtx file, as the program's command line has it read), selects the first row,
// and saves a picture of the window to OUT.png. With --round-trip it then saves the listed rows
// through "Save" to FILE.qmk and loads them back through "Load", the file dialogs answered with
// FILE.qmk, and compares the rows (with line breaks as the event list file stores them). What
// the window shows is reported on stdout, one "name: value" line each (status, title, rows,
// version, details, the file dialogs' settings, the faces the texts are drawn with, the round
// trip's result). Error messages that would open a dialog are written to stderr instead, so the
// tool never waits for a user. The exit status is 1 when an error message came, when no event was
// listed (unless --allow-empty), when the round trip did not give the same rows back, or when the
// picture was not written. --filter filters the listed rows by TEXT as Enter in the filter box
// does, --utc shows the Date column in UTC, --details opens the first shown row's details dialog
// and saves its picture, --csv saves the shown rows through Save as CSV.
#include "app/grid/EventGridModel.h"
#include "app/window/DialogProvider.h"
#include "app/window/ErrorReporter.h"
#include "app/window/EventDetailsDialog.h"
#include "app/window/FileDialog.h"
#include "app/window/SystemFolder.h"
#include "app/window/VisualStyle.h"
#include "app/window/frmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// File dialogs take the scripted file; their settings are reported.
class ScriptedDialogs : public quillmark::DialogProvider {
public:
  bool executeFileDialog(QWidget *, quillmark::FileDialog &dialog) override {
    const bool save = dialog.kind() == quillmark::FileDialog::Kind::Save;
    const char *kind = save ? "save dialog" : "open dialog";
    std::printf("%s filter: %s\n", kind, qUtf8Printable(dialog.filter));
    std::printf("%s default extension: %s\n", kind, qUtf8Printable(dialog.defaultExt));
    std::printf("%s folder: %s\n", kind, qUtf8Printable(dialog.InitialDir));
    if (save)
      std::printf("%s file: %s\n", kind, qUtf8Printable(dialog.FileName));
    if (file.isEmpty())
      return false;
    dialog.FileName = file;
    return true;
  }
  void showMessage(QWidget *, quillmark::MessageKind kind, const QString &text) override {
    if (kind == quillmark::MessageKind::Information) {
      std::printf("message: %s\n", qUtf8Printable(text));
      return;
    }
    std::fprintf(stderr, "quillmark-screenshot: %s\n", qUtf8Printable(text));
    ++failures;
  }
  QString file;
  int failures = 0;
};

// A text as an event list file gives it back: line breaks are stored as "|", so a lone CR or a
// "|" comes back as CR LF, and a lone LF is lost.
QString afterEventList(QString text) {
  text.remove(QLatin1Char('\n'));
  text.replace(QLatin1Char('|'), QLatin1Char('\r'));
  return text.replace(QLatin1Char('\r'), QLatin1String("\r\n"));
}

QList<QStringList> gridRows(const quillmark::TfrmMain &form) {
  QList<QStringList> rows;
  const QAbstractItemModel *model = form.grdEvents->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int col = 0; col < model->columnCount(); ++col)
      cells << model->index(row, col).data(quillmark::EventGridModel::kCellTextRole).toString();
    rows << cells;
  }
  return rows;
}

// One line of report: line breaks in the value are shown as \n, a lone CR as \r.
void report(const char *name, QString value) {
  value.replace(QLatin1String("\r\n"), QLatin1String("\\n"))
      .replace(QLatin1Char('\n'), QLatin1String("\\n"))
      .replace(QLatin1Char('\r'), QLatin1String("\\r"));
  std::printf("%s: %s\n", name, qUtf8Printable(value));
}

} // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  quillmark::QuillmarkApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillmark"));
  QApplication::setOrganizationName(QStringLiteral("Quillmark"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  bool allowEmpty = false;
  bool utc = false;
  QString roundTrip;
  QString filter;
  QString detailsOut;
  QString csvOut;
  QString log;
  QString logFile;
  while (!arguments.isEmpty() && arguments.front().startsWith(QLatin1Char('-'))) {
    const QString option = arguments.takeFirst();
    if (option == QLatin1String("--allow-empty")) {
      allowEmpty = true;
    } else if (option == QLatin1String("--root") && !arguments.isEmpty()) {
      if (const QString problem = quillmark::useSystemFolder(arguments.takeFirst(), "--root");
          !problem.isEmpty()) {
        std::fprintf(stderr, "quillmark-screenshot: %s\n", qUtf8Printable(problem));
        return 1;
      }
    } else if (option == QLatin1String("--utc")) {
      utc = true;
    } else if (option == QLatin1String("--filter") && !arguments.isEmpty()) {
      filter = arguments.takeFirst();
    } else if (option == QLatin1String("--details") && !arguments.isEmpty()) {
      detailsOut = QFileInfo(arguments.takeFirst()).absoluteFilePath();
    } else if (option == QLatin1String("--csv") && !arguments.isEmpty()) {
      csvOut = QDir::toNativeSeparators(QFileInfo(arguments.takeFirst()).absoluteFilePath());
    } else if (option == QLatin1String("--log") && !arguments.isEmpty()) {
      log = arguments.takeFirst();
    } else if (option == QLatin1String("--file") && !arguments.isEmpty()) {
      logFile = QDir::toNativeSeparators(QFileInfo(arguments.takeFirst()).absoluteFilePath());
    } else if (option == QLatin1String("--round-trip") && !arguments.isEmpty()) {
      roundTrip = QDir::toNativeSeparators(QFileInfo(arguments.takeFirst()).absoluteFilePath());
    } else {
      arguments = {};
      break;
    }
  }
  if (arguments.size() != 1) {
    std::fprintf(
        stderr,
        "usage: quillmark-screenshot [--root DIR] [--log NAME | --file LOG] [--allow-empty] "
        "[--round-trip FILE.qmk] [--filter TEXT] [--utc] [--details DETAILS.png] "
        "[--csv FILE.csv] OUT.png\n");
    return 1;
  }
  const QString out = QFileInfo(arguments[0]).absoluteFilePath();
  auto dialogs = std::make_shared<ScriptedDialogs>();
  quillmark::setDialogProvider(dialogs);

  quillmark::applyVisualStyle(QStringLiteral("Quill Classic"));
  quillmark::TfrmMain frmMain;
  frmMain.setSystemFolder(quillmark::systemFolder());
  frmMain.setUtcDates(utc);
  if (!log.isEmpty() && !frmMain.logChooser->chooseLog(log.toStdU16String())) {
    std::fprintf(stderr, "quillmark-screenshot: --log: %s\n",
                 qUtf8Printable(quillmark::unknownLogProblem(frmMain.logChooser->logs(), log)));
    return 1;
  }
  frmMain.show();

  int status = 0;
  // The report follows when the retrieval the click starts has ended.
  QTimer::singleShot(200, &frmMain, [&] {
    if (logFile.isEmpty())
      frmMain.btnGetEvents->click();
    else
      frmMain.readLogFile(logFile);
  });
  QObject::connect(
      &frmMain, &quillmark::TfrmMain::retrievalFinished, &frmMain,
      [&] {
        report("read", frmMain.lblStatus->text());
        if (!filter.isEmpty()) {
          frmMain.edtFilter->setText(filter);
          emit frmMain.edtFilter->returnPressed();
        }
        const int rows = frmMain.grdEvents->model()->rowCount();
        report("status", frmMain.lblStatus->text());
        report("date header", frmMain.grdEvents->model()->headerData(1, Qt::Horizontal).toString());
        report("title", frmMain.windowTitle());
        report("rows", QString::number(rows));
        report("version", frmMain.pnlVersion->caption());
        // The faces the texts are drawn with: buttons, labels, grid cells and header, details.
        QStringList faces;
        for (const QWidget *w : std::initializer_list<const QWidget *>{
                 frmMain.btnGetEvents, frmMain.lbl1, frmMain.grdEvents,
                 frmMain.grdEvents->horizontalHeader(), frmMain.mmoDetails}) {
          const QString face = QFontInfo(w->font()).family();
          if (!faces.contains(face))
            faces << face;
        }
        report("fonts", faces.join(QStringLiteral(", ")));
        if (rows > 0) {
          frmMain.grdEvents->selectRow(0);
          report("details", frmMain.mmoDetails->toPlainText());
        } else if (!allowEmpty) {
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
            report("picture", out);
          }
          if (!detailsOut.isEmpty() && rows > 0) {
            frmMain.showSelectedEventDetails();
            auto *details = frmMain.findChild<quillmark::EventDetailsDialog *>();
            if (details == nullptr || !details->grab().save(detailsOut, "PNG")) {
              std::fprintf(stderr, "quillmark-screenshot: no details picture\n");
              status = 1;
            } else {
              report("details dialog", details->detailsText());
              report("details picture", detailsOut);
              details->close();
            }
          }
          if (!csvOut.isEmpty()) {
            dialogs->file = csvOut;
            frmMain.btnSave->click();
            report("csv", frmMain.lblStatus->text());
            dialogs->file.clear();
          }
          if (!roundTrip.isEmpty()) {
            QList<QStringList> listed = gridRows(frmMain);
            for (QStringList &row : listed)
              for (QString &cell : row)
                cell = afterEventList(cell);
            dialogs->file = roundTrip;
            frmMain.btnSave->click();
            report("saved", frmMain.lblStatus->text());
            frmMain.grdEvents->grid().ClearRows();
            frmMain.btnLoad->click();
            report("loaded", frmMain.lblStatus->text());
            const QList<QStringList> loaded = gridRows(frmMain);
            if (loaded == listed) {
              report("round trip", QStringLiteral("%1 rows alike").arg(loaded.size()));
            } else {
              report("round trip", QStringLiteral("%1 rows listed, %2 loaded, not alike")
                                       .arg(listed.size())
                                       .arg(loaded.size()));
              for (qsizetype row = 0; row < std::min(listed.size(), loaded.size()); ++row) {
                if (listed[row] != loaded[row]) {
                  report("listed row", listed[row].join(QLatin1Char('\t')));
                  report("loaded row", loaded[row].join(QLatin1Char('\t')));
                  break;
                }
              }
              status = 1;
            }
          }
          if (dialogs->failures > 0)
            status = 1;
          QApplication::quit();
        });
      },
      Qt::SingleShotConnection);
  const int loop = QApplication::exec();
  std::fflush(stdout);
  return status != 0 ? status : loop;
}
