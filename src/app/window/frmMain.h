// The program's only window: the event grid with its filter box, details pane and status line,
// and the commands behind its buttons.
#pragma once

#include "app/Pictures.h"
#include "app/grid/EventGridView.h"
#include "app/retrieval/BackgroundWorker.h"
#include "app/widgets/ButtonedEdit.h"
#include "app/widgets/CaptionedProgressBar.h"
#include "app/widgets/CollapsibleSplitter.h"
#include "app/widgets/Memo.h"
#include "app/widgets/Panel.h"
#include "app/window/FileDialog.h"
#include "app/window/LogChooser.h"
#include "eventlog/EventLogComponent.h"
#include "eventlog/EventTime.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QShortcut;

namespace quillmark {
class EventRetrieval;
class SavedLogEventLogService;
} // namespace quillmark

namespace quillmark {

class TfrmMain : public QWidget {
  Q_OBJECT
  // The caller's platform, declared before the component, which reads through it.
  Platform platform_;

public:
  // The main window with all its controls in place, its event log component reading through
  // platform.
  explicit TfrmMain(Platform &platform = defaultPlatform(), QWidget *parent = nullptr);
  ~TfrmMain() override;

  // Controls, in the order the form declares them. The grid's columns are addressed by the
  // indexes colStatus to colDetails of the grid model.
  std::unique_ptr<TDoZoR_EventLog> EventLog;
  Panel *pnlVersion;
  Panel *pnlCopyright;
  Panel *pnlButtons;
  QPushButton *btnGetEvents;
  QPushButton *btnSave;
  QPushButton *btnExit;
  Panel *pnlMain;
  Panel *pnlFilter;
  QLabel *lblFilterCaption;
  ButtonedEdit *edtFilter;
  Panel *pnlCount;
  QLabel *lbl1;
  QLabel *lblStatus;
  Panel *pnlInformation;
  CollapsibleSplitter *splInformation;
  Panel *pnlGrid;
  Panel *pnlDetails;
  EventGridView *grdEvents;
  Memo *mmoDetails;
  ImageList imgEvents;
  QPushButton *btnLoad;
  FileDialog dlgOpen;
  FileDialog dlgSave;
  QLabel *img1;

  // The retrieval's progress beside the status line, shown while a long retrieval runs, and
  // the button that stops it (as Esc does).
  CaptionedProgressBar *pbRetrieval;
  QPushButton *btnCancel;

  // The logs of the system read: the one Get Events reads is chosen here (Ctrl+L), beside the
  // filter box. Saved log files (.evt, .evtx) are read as a log is, from Load, a drop or the
  // command line.
  LogChooser *logChooser;
  // Lists the system's logs in the chooser anew, keeping the chosen one when it is still there.
  void refreshLogList();
  // Reads a saved log file as Get Events reads a log, its message texts from the system read.
  void readLogFile(const QString &fileName);
  // Whether the file is a saved log (by its extension) rather than an event list.
  static bool isLogFile(const QString &fileName);

  // Handlers.
  void FormCreate();
  void btnGetEventsClick();
  void grdEventsSelectCell(int ACol, int ARow);
  void edtFilterAltBtnClick();
  void btnSaveClick();
  void btnLoadClick();
  void btnExitClick();

  void GetFilteredEvents();
  void GetNonFilteredEvents();
  void ShowEventDetails();
  void ShowVersion();

  // The offline system folder the platform reads, when it reads one: named when it is missing,
  // and in the title when its registry holds no computer name.
  void setSystemFolder(const QString &folder) { systemFolder_ = folder; }
  // Lists the rows of an event list file as Load does, without its dialog; confirm shows the
  // message box that Load shows.
  void loadEventList(const QString &fileName, bool confirm);
  // The text of the selected event: every column with its title, then the full description.
  QString selectedEventText();
  // Copies the selected event's text to the clipboard.
  void copySelectedEvent();
  // Lists the events of the selected row's source.
  void filterOnSelectedSource();

  // Below this client size controls would cover one another.
  static constexpr QSize kMinimumClientSize{640, 420};

  // Whether a retrieval is running: from the command's start to the end of its last slot. While
  // it runs no other command starts.
  bool isRetrieving() const { return retrieval_ != nullptr; }
  // Stops a running retrieval; the rows listed so far stay.
  void cancelRetrieval();

  // How long a retrieval runs before its progress bar shows, in milliseconds.
  static constexpr int kProgressDelay = 300;

  // What shows of the listed rows. Filters them by the filter box's text without reading the
  // log again: the rows that do not match are hidden, not removed; a text that cannot be read
  // hides nothing and the status says why.
  void applyViewFilter();
  // Opens the details dialog of the selected event.
  void showSelectedEventDetails();
  // The Date column in UTC ("Date (UTC)") or in local time; event list files keep local time.
  void setUtcDates(bool utc);
  bool utcDates() const { return utcDates_; }

signals:
  // A retrieval ended, normally, cancelled or failed.
  void retrievalFinished();

protected:
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  void buildControls();
  // Starts a retrieval: the window lists the records as they arrive, and endRetrieval() ends
  // the command when the retrieval says it is over.
  void retrieveEvents(bool filtered, const QString &startText, const QString &endText);
  void endRetrieval();
  void enterRetrievalState();
  void leaveRetrievalState();
  // Lets the view show the rows listed so far, at most every so often.
  void showListedRows();
  // Why a read that was not cancelled fell short; empty when it did not.
  QString readFailure(const ReadOutcome &outcome) const;
  void buildKeyboard();
  void setListedName(const QString &name);
  // Where the file dialogs start: the program folder when it is writable, else the user's
  // documents folder; with a separator at its end.
  QString dialogFolder() const;
  void clearEventLog();

  void setStatus(const QString &text);
  QString programFolder() const;
  void updateProgress();

  // What the filter of the last Get Events could not read; empty when it read the text.
  QString readFilterProblem_;
  // The Date column's times as shown: a row's local time, or UTC when utcDates_ (the zone's
  // rules kept once asked for).
  bool utcDates_ = false;
  std::unique_ptr<ZoneYears> zoneYears_;
  DayCount shownTime(DayCount local) const;
  // A row's local time: its time key, else its Date text read in the regional formats.
  std::optional<DayCount> rowLocalTime(int row) const;
  QString shownDateText(int row) const;
  void buildDateHeaderMenu();
  // Writes the rows shown as CSV.
  void saveShownRowsAsCsv(const QString &fileName);

  QString systemFolder_;
  bool closeRequested_ = false;
  // The running retrieval; none when no retrieval runs.
  std::unique_ptr<EventRetrieval> retrieval_;
  QString retrievalEndText_;
  QPointer<QWidget> focusBeforeRetrieval_;
  QElapsedTimer retrievalClock_;
  QElapsedTimer sinceRowsShown_;
  QTimer *progress_ = nullptr;
  QShortcut *cancelShortcut_ = nullptr;
  // What the running retrieval reads: the log's name (a saved file's texts are looked up under
  // it too), the file when a saved log file is read, and the end of its end text.
  std::u16string retrievalLog_ = LogChooser::kApplicationLog;
  QString savedLogFile_;
  QString retrievalEndSuffix_;
  // While a saved log file is read, the service that reads it stands in for the system's.
  std::unique_ptr<SavedLogEventLogService> savedLogService_;
  EventLogService *systemLogService_ = nullptr;
  void buildLogChooser();
  // Reads the chosen log when it is not Application, whose texts are its own; false otherwise.
  bool retrieveOtherLog();
  // The start text of a retrieval and the end of its end text, naming what is read.
  void startLogRetrieval(const QString &subject, const QString &suffix);
  // Reads the log and frees what the read allocated; declared last, so it ends first.
  std::unique_ptr<BackgroundWorker> worker_ = std::make_unique<BackgroundWorker>();
};

} // namespace quillmark
