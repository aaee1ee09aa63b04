// The program's only window: the event grid with its filter box, details pane and status line,
// and the commands behind its buttons.
#pragma once

#include "app/BackgroundWorker.h"
#include "app/ButtonedEdit.h"
#include "app/CaptionedProgressBar.h"
#include "app/CollapsibleSplitter.h"
#include "app/EventGridView.h"
#include "app/FileDialog.h"
#include "app/Memo.h"
#include "app/Panel.h"
#include "app/Pictures.h"
#include "app/RecordStream.h"
#include "eventlog/EventLogComponent.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QShortcut;

namespace quillmark {

class TfrmMain : public QWidget {
  Q_OBJECT
public:
  // The main window with all its controls in place, its event log component reading through
  // APlatform.
  explicit TfrmMain(Platform &APlatform = defaultPlatform(), QWidget *parent = nullptr);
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
  TFileDialog dlgOpen;
  TFileDialog dlgSave;
  QLabel *img1;

  // The retrieval's progress beside the status line, shown while a long retrieval runs, and
  // the button that stops it (as Esc does).
  CaptionedProgressBar *pbRetrieval;
  QPushButton *btnCancel;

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

  // Whether a retrieval is running; while it runs no other command starts.
  bool isRetrieving() const { return FRetrieving; }
  // Stops a running retrieval; the rows listed so far stay.
  void cancelRetrieval();

  // How long a retrieval runs before its progress bar shows, in milliseconds.
  static constexpr int kProgressDelay = 300;
  // The longest stretch of work between two passes of the event loop during a retrieval.
  static constexpr int kEventSliceMs = 10;

signals:
  // A retrieval ended, normally, cancelled or failed.
  void retrievalFinished();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  class RetrievalScope;

  void buildControls();
  void RetrieveEvents(bool Filtered, const QString &StartText, const QString &EndText);
  void ReadEventLog(const std::function<void(const TLogRecord &)> &List);
  void ClearEventLog();

  void SetStatus(const QString &Text);
  QString ProgramFolder() const;
  void updateProgress();

  bool FRetrieving = false;
  bool FCloseRequested = false;
  // Shared with the read on the worker thread, which looks at them for every record: kept
  // apart from what this thread changes for every record, so that the two threads do not take
  // the same cache line from each other all the time.
  alignas(64) std::atomic<bool> FCancelRequested{false};
  RecordStream *FStream = nullptr; // set while a retrieval reads
  alignas(64) std::atomic<qint64> FRecordsRead{0};
  alignas(64) qint64 FRecordsListed = 0;
  bool FReadFinished = false;
  QElapsedTimer FRetrievalClock;
  QShortcut *FCancelShortcut = nullptr;
  // Records of the latest retrieval taken from the component, freed by the worker after it.
  TLogRecords FDiscardedRecords;
  // Reads the log and frees its records; declared last, so it ends first.
  std::unique_ptr<BackgroundWorker> FWorker = std::make_unique<BackgroundWorker>();
};

} // namespace quillmark
