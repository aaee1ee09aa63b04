// The main window: its design, and the commands Get Events, Load, Save and Exit, the details
// pane and the filter box.
#include "app/window/frmMain.h"

#include "app/DiagnosticLog.h"
#include "app/retrieval/EventRetrieval.h"
#include "app/window/CommonMethods.h"
#include "app/window/DialogProvider.h"
#include "app/window/ErrorReporter.h"
#include "app/window/EventDetailsDialog.h"
#include "app/window/ScreenCursor.h"
#include "app/window/SystemComputerName.h"
#include "eventfile/CsvWriter.h"
#include "eventfile/DateTimeText.h"
#include "eventfile/DateTimeTextParser.h"
#include "eventlog/EventFields.h"
#include "eventlog/ReadFailureText.h"
#include "filter/FilterParser.h"
#include "grid/EventGridColumns.h"
#include "grid/EventListProbe.h"
#include "grid/EventRowFields.h"
#include "grid/EventRowFiller.h"
#include "platform/ReplacingFileWriter.h"
#include "platform/SavedLogEventLogService.h"
#include "platform/ScopeExit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <exception>
#include <limits>

namespace quillmark {
namespace {

// The log read when no other is chosen. (Its earlier plural name "Applications" is not
// registered: the service opened the Application log for it all the same, but the message
// texts, looked up under the log's name, were never found.)
constexpr const char16_t *kApplicationLog = LogChooser::kApplicationLog;

// The log chooser's width at the right end of the filter box's row, and the gap between the two.
constexpr int kLogChooserWidth = 200;
constexpr int kLogChooserGap = 6;

// How often the rows listed during a retrieval are shown, in milliseconds.
constexpr qint64 kShowRowsMs = 100;

const QString kEventListFilter = QStringLiteral("Quillmark File (*.qmk)|*.qmk");
// Save offers CSV for spreadsheets after the event list file.
const QString kSaveFilter = kEventListFilter + QStringLiteral("|CSV (*.csv)|*.csv");
// Load also reads saved logs; event lists stay the first choice.
const QString kOpenFilter =
    kEventListFilter + QStringLiteral("|Event logs (*.evt *.evtx)|*.evt;*.evtx");

QString fromU16(const std::u16string &text) {
  return QString::fromStdU16String(text);
}

// Enter and Return press a focused button, as Space does.
class EnterClicksButton : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress)
      return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    auto *button = qobject_cast<QPushButton *>(watched);
    if (button == nullptr || (key != Qt::Key_Return && key != Qt::Key_Enter))
      return false;
    if (button->isEnabled())
      button->animateClick();
    return true;
  }
};

// The event list or saved log file a drop brings, or empty when it brings anything else.
QString droppedEventList(const QMimeData *data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
    return {};
  const QUrl url = data->urls().front();
  if (!url.isLocalFile() ||
      !(url.toLocalFile().endsWith(QStringLiteral(".qmk"), Qt::CaseInsensitive) ||
        TfrmMain::isLogFile(url.toLocalFile())))
    return {};
  return url.toLocalFile();
}

// What the status adds when the filter's text could not be read.
QString filterProblemText(const QString &problem) {
  return problem.isEmpty()
             ? QString()
             : QStringLiteral(" Filter not applied: ") + problem + QStringLiteral(".");
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(name);
  label->adjustSize();
  return label;
}

QPushButton *makeButton(const QString &name, const QString &text, QWidget *parent) {
  auto *button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

} // namespace

// While a retrieval runs: no other command starts, header clicks do not sort, Esc stops it.
void TfrmMain::enterRetrievalState() {
  focusBeforeRetrieval_ = focusWidget();
  retrievalClock_.start();
  // A focused button that is disabled would hand the focus on along the tab order, to Exit at
  // last, where the next Space or Enter would close the window: the grid holds the focus
  // meanwhile.
  const QList<QPushButton *> busy = {btnGetEvents, btnLoad, btnSave};
  if (busy.contains(focusBeforeRetrieval_.data()))
    grdEvents->setFocus(Qt::OtherFocusReason);
  for (QPushButton *button : busy)
    button->setEnabled(false);
  if (focusBeforeRetrieval_ == logChooser)
    grdEvents->setFocus(Qt::OtherFocusReason);
  logChooser->setEnabled(false);
  grdEvents->setHeaderSorting(false);
  cancelShortcut_->setEnabled(true);
}

// Puts the window back, says that the retrieval ended, and closes the window when that was
// asked for meanwhile.
void TfrmMain::leaveRetrievalState() {
  retrieval_.reset();
  progress_->stop();
  cancelShortcut_->setEnabled(false);
  pbRetrieval->hide();
  btnCancel->hide();
  grdEvents->setHeaderSorting(true);
  for (QPushButton *button : {btnGetEvents, btnLoad, btnSave})
    button->setEnabled(true);
  logChooser->setEnabled(true);
  if (savedLogService_) {
    platform_.eventLog = systemLogService_;
    savedLogService_.reset();
  }
  if (focusBeforeRetrieval_ && focusBeforeRetrieval_->window() == this &&
      focusBeforeRetrieval_->isEnabled())
    focusBeforeRetrieval_->setFocus(Qt::OtherFocusReason);
  focusBeforeRetrieval_ = nullptr;
  emit retrievalFinished();
  if (closeRequested_)
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

TfrmMain::TfrmMain(Platform &platform, QWidget *parent)
    : QWidget(parent), platform_(platform),
      EventLog(std::make_unique<TDoZoR_EventLog>(nullptr, platform_)),
      imgEvents(makeEventPictures()), dlgOpen(FileDialog::Kind::Open),
      dlgSave(FileDialog::Kind::Save) {
  // No message texts until a retrieval asks for them, and never account names: the user column
  // shows the SID text.
  EventLog->SetExpandMessages(false);
  EventLog->SetLookupSID(false);
  dlgOpen.defaultExt = QStringLiteral(".qmk");
  dlgOpen.filter = kOpenFilter;
  dlgSave.defaultExt = QStringLiteral(".qmk");
  dlgSave.filter = kSaveFilter;
  dlgSave.filterIndex = 0;
  // Replacing an existing event list is asked about first.
  dlgSave.overwritePrompt = true;

  buildControls();
  buildLogChooser();
  buildKeyboard();
  buildDateHeaderMenu();
  progress_ = new QTimer(this);
  progress_->setInterval(50);
  connect(progress_, &QTimer::timeout, this, &TfrmMain::updateProgress);
  FormCreate();
}

TfrmMain::~TfrmMain() {
  // A read still running stops before the component and the worker go.
  retrieval_.reset();
}

void TfrmMain::buildControls() {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Quillmark"));
  setWindowIcon(programIcon());
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(15);
  setFont(font);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base); // the window colour

  constexpr QSize kClientSize(866, 579);
  auto *form = new AlignLayout(this, kClientSize);
  setLayout(form);

  // The foot: the copyright notice at the very bottom, the version panel above it.
  pnlCopyright = new Panel(QStringLiteral("pnlCopyright"), {kClientSize.width(), 29}, this);
  pnlCopyright->setCaption(
      QStringLiteral("Copyright \u00A9 The Quillmark developers. A viewer for the Application "
                     "event log."));
  form->addControl(pnlCopyright, Align::Bottom, {0, 0, kClientSize.width(), 29});
  pnlVersion = new Panel(QStringLiteral("pnlVersion"), {kClientSize.width(), 19}, this);
  form->addControl(pnlVersion, Align::Bottom, {0, 0, kClientSize.width(), 19});

  // The button column on the right.
  pnlButtons = new Panel(QStringLiteral("pnlButtons"), {108, 531}, this);
  form->addControl(pnlButtons, Align::Right, {0, 0, 108, 531});
  btnGetEvents = makeButton(QStringLiteral("btnGetEvents"), QStringLiteral("Get Events"), this);
  btnLoad = makeButton(QStringLiteral("btnLoad"), QStringLiteral("Load"), this);
  btnSave = makeButton(QStringLiteral("btnSave"), QStringLiteral("Save"), this);
  btnExit = makeButton(QStringLiteral("btnExit"), QStringLiteral("Exit"), this);
  int top = 13;
  for (QPushButton *button : {btnGetEvents, btnLoad, btnSave, btnExit}) {
    pnlButtons->addControl(button, Align::None, {9, top, 93, 31});
    top += 36;
  }
  img1 = new QLabel(this);
  img1->setObjectName(QStringLiteral("img1"));
  img1->setPixmap(renderPicture(kEmblemPicture, {80, 80}, devicePixelRatioF()));
  img1->setAlignment(Qt::AlignCenter);
  pnlButtons->addControl(img1, Align::None, {15, 445, 80, 80}, akRight | akBottom);

  // The main area: filter box on top, status line at the foot, grid and details between.
  pnlMain = new Panel(QStringLiteral("pnlMain"), {758, 531}, this);
  form->addControl(pnlMain, Align::Client, {0, 0, 758, 531});

  pnlFilter = new Panel(QStringLiteral("pnlFilter"), {758, 50}, pnlMain);
  pnlMain->addControl(pnlFilter, Align::Top, {0, 0, 758, 50});
  lblFilterCaption =
      makeLabel(QStringLiteral("lblFilterCaption"), QStringLiteral("Source Filter:"), pnlFilter);
  pnlFilter->addControl(lblFilterCaption, Align::None, {8, 16, 0, 0}, akLeft | akTop, true);
  edtFilter = new ButtonedEdit(pnlFilter);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  edtFilter->button()->setIcon(QIcon(renderPicture(kFilterPicture, {16, 16}, devicePixelRatioF())));
  edtFilter->altButton()->setIcon(
      QIcon(renderPicture(kClearFilterPicture, {16, 16}, devicePixelRatioF())));
  edtFilter->setButtonWidth(25);
  edtFilter->setButtonVisible(false);
  edtFilter->setAltButtonVisible(true);
  pnlFilter->addControl(edtFilter, Align::None,
                        {104, 13, 649 - kLogChooserWidth - kLogChooserGap, 28},
                        akLeft | akTop | akRight);

  pnlCount = new Panel(QStringLiteral("pnlCount"), {758, 45}, pnlMain);
  pnlMain->addControl(pnlCount, Align::Bottom, {0, 0, 758, 45});
  lbl1 = makeLabel(QStringLiteral("lbl1"), QStringLiteral("Status:"), pnlCount);
  pnlCount->addControl(lbl1, Align::None, {8, 6, 0, 0}, akLeft | akTop, true);
  lblStatus = makeLabel(QStringLiteral("lblStatus"), QStringLiteral("Ready."), pnlCount);
  pnlCount->addControl(lblStatus, Align::None, {72, 6, 0, 0}, akLeft | akTop, true);
  pbRetrieval = new CaptionedProgressBar(pnlCount);
  pbRetrieval->setObjectName(QStringLiteral("pbRetrieval"));
  pbRetrieval->setTextVisible(true);
  QFont progressFont = font;
  progressFont.setPixelSize(12);
  pbRetrieval->setFont(progressFont);
  pbRetrieval->hide();
  pnlCount->addControl(pbRetrieval, Align::None, {500, 7, 170, 20}, akTop | akRight);
  btnCancel = makeButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), pnlCount);
  btnCancel->setFocusPolicy(Qt::NoFocus); // outside the form's tab order; Esc does the same
  btnCancel->hide();
  pnlCount->addControl(btnCancel, Align::None, {676, 4, 75, 26}, akTop | akRight);

  pnlInformation = new Panel(QStringLiteral("pnlInformation"), {758, 436}, pnlMain);
  pnlMain->addControl(pnlInformation, Align::Client, {0, 0, 758, 436});
  splInformation = new CollapsibleSplitter(Qt::Vertical, pnlInformation);
  splInformation->setObjectName(QStringLiteral("splInformation"));
  splInformation->setHandleWidth(7);
  splInformation->setOpaqueResize(true);
  pnlInformation->addControl(splInformation, Align::Client, {0, 0, 758, 436});

  pnlGrid = new Panel(QStringLiteral("pnlGrid"), {758, 310}, splInformation);
  pnlGrid->setPadding(5);
  grdEvents = new EventGridView(imgEvents, pnlGrid);
  grdEvents->setObjectName(QStringLiteral("grdEvents"));
  QFont cellFont(QStringLiteral("Segoe UI"));
  cellFont.setPixelSize(15);
  grdEvents->setFont(cellFont);
  pnlGrid->addControl(grdEvents, Align::Client, {0, 0, 748, 300});

  pnlDetails = new Panel(QStringLiteral("pnlDetails"), {758, 119}, splInformation);
  pnlDetails->setPadding(5);
  mmoDetails = new Memo(pnlDetails);
  mmoDetails->setObjectName(QStringLiteral("mmoDetails"));
  // It shows the selected event; what is typed there would belong to no event.
  mmoDetails->setReadOnly(true);
  pnlDetails->addControl(mmoDetails, Align::Client, {0, 0, 748, 109});

  splInformation->addWidget(pnlGrid);
  splInformation->addWidget(pnlDetails);
  // The grid pane takes what the window gains or loses in height.
  splInformation->setStretchFactor(0, 1);
  splInformation->setStretchFactor(1, 0);

  // The form's own size, and the bar 310 pixels below the splitter's top.
  resize(kClientSize);
  layout()->activate();
  splInformation->setSizes({310, 119});

  setTabOrder(edtFilter, grdEvents);
  setTabOrder(grdEvents, mmoDetails);
  setTabOrder(mmoDetails, btnGetEvents);
  setTabOrder(btnGetEvents, btnLoad);
  setTabOrder(btnLoad, btnSave);
  setTabOrder(btnSave, btnExit);
  edtFilter->setFocus();

  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    QRect place(QPoint(0, 0), kClientSize);
    place.moveCenter(screen->availableGeometry().center());
    move(place.topLeft());
  }

  cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancelShortcut_->setContext(Qt::WindowShortcut);
  cancelShortcut_->setEnabled(false);
  connect(cancelShortcut_, &QShortcut::activated, this, &TfrmMain::cancelRetrieval);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmMain::cancelRetrieval);

  // Every handler runs as a command: an error that escapes it goes to the error reporter.
  connect(btnGetEvents, &QPushButton::clicked, this,
          [this] { runCommand([this] { btnGetEventsClick(); }); });
  connect(btnLoad, &QPushButton::clicked, this, [this] { runCommand([this] { btnLoadClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { runCommand([this] { btnSaveClick(); }); });
  connect(btnExit, &QPushButton::clicked, this, [this] { runCommand([this] { btnExitClick(); }); });
  connect(edtFilter, &ButtonedEdit::altButtonClicked, this,
          [this] { runCommand([this] { edtFilterAltBtnClick(); }); });
  connect(grdEvents, &EventGridView::selectCell, this, [this](int ACol, int ARow) {
    runCommand([this, ACol, ARow] { grdEventsSelectCell(ACol, ARow); });
  });
  connect(grdEvents, &EventGridView::rowActivated, this,
          [this] { runCommand([this] { showSelectedEventDetails(); }); });
}

void TfrmMain::FormCreate() {
  ShowVersion();
}

void TfrmMain::ShowVersion() {
  const QString exe = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
  pnlVersion->setCaption(QStringLiteral("Version ") +
                         fromU16(GetFileVersionText(exe.toStdU16String())));
}

void TfrmMain::setStatus(const QString &text) {
  lblStatus->setText(text);
  lblStatus->adjustSize();
  lblStatus->repaint();
}

QString TfrmMain::programFolder() const {
  QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  if (!folder.endsWith(QDir::separator()))
    folder += QDir::separator();
  return folder;
}

void TfrmMain::btnGetEventsClick() {
  const TraceScope trace(this, "btnGetEventsClick");
  // A text of blanks is not empty.
  if (!edtFilter->text().isEmpty())
    GetFilteredEvents();
  else
    GetNonFilteredEvents();
}

void TfrmMain::GetFilteredEvents() {
  const TraceScope trace(this, "GetFilteredEvents");
  if (isRetrieving() || retrieveOtherLog())
    return;
  retrieveEvents(true, QStringLiteral("Retrieving filtered Applications events.....please wait."),
                 QStringLiteral("Retrieved: "));
}

void TfrmMain::GetNonFilteredEvents() {
  const TraceScope trace(this, "GetNonFilteredEvents");
  if (isRetrieving() || retrieveOtherLog())
    return;
  retrieveEvents(false, QStringLiteral("Retrieving Applications events.....please wait."),
                 QStringLiteral("Retrieved "));
}

void TfrmMain::retrieveEvents(bool filtered, const QString &startText, const QString &endText) {
  if (isRetrieving())
    return; // one retrieval at a time
  // The command starts here and ends in endRetrieval(), when the retrieval says it is over;
  // between the two the window's thread lists the batches the read hands over.
  retrieval_ = std::make_unique<EventRetrieval>(*EventLog, *worker_, retrievalLog_);
  retrievalEndText_ = endText;
  enterRetrievalState();
  TEventGrid &grid = grdEvents->grid();
  try {
    setStatus(startText);
    Screen::setCursor(busyCursor);
    // The rows are listed while the log is read, so the grid is emptied before the read; the
    // details pane goes with the rows it showed. The read lists what the filter lets through, so
    // no row of it is hidden.
    grdEvents->eventModel()->setRowFilter({});
    grid.ClearRows();
    mmoDetails->setText(QString());
    grid.BeginUpdate();
    // The filter box is read once: what is typed into it during the read is for the next one.
    // A text that cannot be read lets every event through, and the status says why.
    const FilterQuery query =
        filtered ? parseFilter(edtFilter->text().toStdU16String()) : FilterQuery();
    readFilterProblem_ = query.failed() ? fromU16(query.error()) : QString();
    connect(retrieval_.get(), &EventRetrieval::finished, this, &TfrmMain::endRetrieval,
            Qt::QueuedConnection);
    sinceRowsShown_.invalidate();
    progress_->start();
    retrieval_->start(
        [this, rows = &grid, query](const TLogRecord &record) {
          EventFields fields = eventFields(record);
          fields.time = shownTime(fields.time);
          if (query.matches(fields))
            appendEventRow(*rows, record);
        },
        [this] { showListedRows(); });
  } catch (...) {
    // The status line does not go on claiming that the work goes on.
    setStatus(QStringLiteral("Retrieving events failed: ") + errorText(std::current_exception()));
    Screen::setCursor(defaultCursor);
    grid.EndUpdate(true); // ignored when the bracket was never opened
    retrieval_.reset();
    clearEventLog();
    leaveRetrievalState();
    throw;
  }
}

void TfrmMain::showListedRows() {
  // The rows listed so far reach the view while the update bracket stays open: the first ones at
  // once, then a batch every kShowRowsMs, so that the view is not laid out anew for every few
  // hundred rows. In between, a view scrolled to its last row fetches the rows listed meanwhile.
  TEventGrid &grid = grdEvents->grid();
  if (grid.publishedRowCount() > 0 && sinceRowsShown_.isValid() &&
      sinceRowsShown_.elapsed() < kShowRowsMs)
    return;
  grid.publishAppendedRows();
  sinceRowsShown_.start();
}

void TfrmMain::endRetrieval() {
  if (retrieval_ == nullptr || !retrieval_->hasEnded())
    return;
  const bool cancelled = retrieval_->cancelled();
  const std::exception_ptr error = retrieval_->failure();
  const ReadOutcome outcome = retrieval_->outcome();
  const std::uint64_t skipped = retrieval_->skippedRecords();
  TEventGrid &grid = grdEvents->grid();
  QString failure;
  if (error) {
    // The status line does not go on claiming that the work goes on.
    setStatus(QStringLiteral("Retrieving events failed: ") + errorText(error));
  } else {
    const int R = grid.RowCount();
    failure = cancelled ? QString() : readFailure(outcome);
    // Records passed over as damaged are said after the count, so that a damaged log never
    // looks complete.
    const QString skippedText =
        skipped == 0 ? QString()
                     : QLatin1Char(' ') + QString::fromStdString(lostRecordsText(skipped)) +
                           QLatin1Char('.');
    if (cancelled)
      setStatus(QStringLiteral("Retrieval cancelled: %1 events listed.").arg(R) + skippedText);
    else if (!failure.isEmpty())
      setStatus(QStringLiteral("Retrieving events failed: ") + failure);
    else
      setStatus(retrievalEndText_ + QString::number(R) + retrievalEndSuffix_ + skippedText +
                filterProblemText(readFilterProblem_));
    QString name = fromU16(systemComputerName(platform_));
    if (name.isEmpty())
      name = systemFolder_.isEmpty() ? fromU16(GetLocalComputerName()) : systemFolder_;
    // A log other than Application is named after the system; a saved file by itself.
    if (!savedLogFile_.isEmpty())
      name = QFileInfo(savedLogFile_).fileName();
    else if (retrievalLog_ != kApplicationLog)
      name += QStringLiteral(" - ") + fromU16(retrievalLog_);
    setListedName(name);
  }
  Screen::setCursor(defaultCursor);
  grid.EndUpdate(true);
  // The retrieval has given the component back; it is emptied before the command ends.
  retrieval_.reset();
  clearEventLog();
  leaveRetrievalState();
  // Told once the window is usable again.
  if (error) {
    runCommand([error] { std::rethrow_exception(error); });
  } else if (!failure.isEmpty()) {
    failure[0] = failure[0].toUpper();
    dialogProvider()->showMessage(this, MessageKind::Error, failure + QLatin1Char('.'));
  }
}

QString TfrmMain::readFailure(const ReadOutcome &outcome) const {
  if (!systemFolder_.isEmpty() && !QFileInfo(systemFolder_).isDir())
    return QString::fromStdString(systemRootProblem(systemFolder_.toStdString(), {}));
  if (!outcome.failed())
    return {};
  if (platform_.eventLog == nullptr)
    return QStringLiteral("no event log service");
  // In the dump's words: the service's own reason (naming the file) where it gave one.
  return QStringLiteral("cannot %1 %2: ")
             .arg(outcome.end == ReadOutcome::End::OpenFailed ? QStringLiteral("open")
                                                              : QStringLiteral("read"),
                  savedLogFile_.isEmpty() ? QStringLiteral("log ") + fromU16(retrievalLog_)
                                          : savedLogFile_) +
         QString::fromStdString(outcome.reason.empty() ? logErrorReason(outcome.error)
                                                       : outcome.reason);
}

void TfrmMain::clearEventLog() {
  // The component keeps no records during a retrieval; its list of logs, gathered on the
  // worker's thread, is freed there. The short wait keeps the component out of two threads'
  // hands once the command has ended.
  worker_->start([this] { EventLog->Clear(); });
  worker_->join();
}

void TfrmMain::updateProgress() {
  if (!pbRetrieval->isVisible()) {
    if (retrievalClock_.elapsed() < kProgressDelay)
      return;
    pbRetrieval->show();
    btnCancel->show();
  }
  // The number of records is not known before the read ends: the bar shows that work goes
  // on, with the number of records read so far (the listing follows close behind).
  pbRetrieval->setRange(0, 0);
  const qint64 read = retrieval_ != nullptr ? retrieval_->recordsRead() : 0;
  pbRetrieval->setCaption(QStringLiteral("%1 records read").arg(read));
}

void TfrmMain::cancelRetrieval() {
  if (isRetrieving())
    retrieval_->cancel();
}

void TfrmMain::closeEvent(QCloseEvent *event) {
  if (isRetrieving()) {
    // The retrieval ends first; its end closes the window.
    closeRequested_ = true;
    cancelRetrieval();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TfrmMain::grdEventsSelectCell(int /*ACol*/, int /*ARow*/) {
  ShowEventDetails();
}

void TfrmMain::ShowEventDetails() {
  const int R = grdEvents->SelectedRow();
  const std::u16string T = grdEvents->grid().Cell(colDetails, R).AsString();
  mmoDetails->setText(fromU16(T));
}

void TfrmMain::edtFilterAltBtnClick() {
  edtFilter->clear();
  applyViewFilter();
}

QString TfrmMain::dialogFolder() const {
  // An installed program's folder is seldom writable (a Linux install, Windows' program files):
  // the documents folder then. Nothing is remembered: each dialog starts there again.
  QString folder = programFolder();
  if (!QFileInfo(folder).isWritable())
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  folder = QDir::toNativeSeparators(folder);
  if (!folder.endsWith(QDir::separator()))
    folder += QDir::separator();
  return folder;
}

void TfrmMain::btnSaveClick() {
  if (isRetrieving())
    return;
  const QString folder = dialogFolder();
  dlgSave.InitialDir = folder;
  dlgSave.FileName = folder + fromU16(GetLocalComputerName()) + QStringLiteral(".qmk");
  if (!dlgSave.Execute(this))
    return;
  Screen::setCursor(busyCursor);
  TEventGrid &grid = grdEvents->grid();
  try {
    const ScopeExit restoreCursor([] { Screen::setCursor(defaultCursor); });
    setStatus(QStringLiteral("Please wait. Saving file: ") + dlgSave.FileName +
              QStringLiteral("....."));
    {
      grid.BeginUpdate();
      const ScopeExit endUpdate([&] { grid.EndUpdate(true); });
      if (dlgSave.FileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        saveShownRowsAsCsv(dlgSave.FileName);
      else if (grdEvents->eventModel()->hasRowFilter())
        grid.saveRowsToTextFile(dlgSave.FileName.toStdU16String(), u',', u'|', ekUnicode,
                                grdEvents->eventModel()->shownGridRows());
      else
        grid.SaveToTextFile(dlgSave.FileName.toStdU16String(), u',', u'|', ekUnicode);
    }
    dialogProvider()->showMessage(this, MessageKind::Information,
                                  QStringLiteral("The file ") + dlgSave.FileName +
                                      QStringLiteral(" has been saved."));
  } catch (...) {
    setStatus(QStringLiteral("The file ") + dlgSave.FileName +
              QStringLiteral(" could not be saved."));
    throw;
  }
  setStatus(QStringLiteral("The file ") + dlgSave.FileName + QStringLiteral(" has been saved."));
}

void TfrmMain::btnLoadClick() {
  if (isRetrieving())
    return;
  dlgOpen.InitialDir = dialogFolder();
  if (!dlgOpen.Execute(this))
    return;
  if (isLogFile(dlgOpen.FileName))
    readLogFile(dlgOpen.FileName);
  else
    loadEventList(dlgOpen.FileName, true);
}

void TfrmMain::loadEventList(const QString &fileName, bool confirm) {
  if (isRetrieving())
    return;
  Screen::setCursor(busyCursor);
  TEventGrid &grid = grdEvents->grid();
  try {
    const ScopeExit restoreCursor([] { Screen::setCursor(defaultCursor); });
    setStatus(QStringLiteral("Please wait. Loading file: ") + fileName + QStringLiteral("....."));
    // A file that is no event list at all leaves the rows listed as they are; one that fails
    // further down keeps the rows read before the failure.
    if (!firstLineIsEventRow(grid, fileName.toStdU16String(), u',', u'|')) {
      const QString why = fileName + QStringLiteral(" is not an event list file");
      setStatus(why + QLatin1Char('.'));
      dialogProvider()->showMessage(this, MessageKind::Error, why + QLatin1Char('.'));
      return;
    }
    grdEvents->eventModel()->setRowFilter({});
    grid.ClearRows();
    mmoDetails->setText(QString()); // it showed a row no longer listed
    setListedName(QFileInfo(fileName).fileName());
    grdEvents->Refresh();
    {
      grid.BeginUpdate();
      const ScopeExit endUpdate([&] { grid.EndUpdate(true); });
      grid.LoadFromTextFile(fileName.toStdU16String(), u',', u'|', 0);
    }
    if (confirm)
      dialogProvider()->showMessage(this, MessageKind::Information, QStringLiteral("File loaded."));
  } catch (...) {
    setStatus(QStringLiteral("The file ") + fileName + QStringLiteral(" could not be loaded."));
    throw;
  }
  setStatus(QStringLiteral("The file ") + fileName + QStringLiteral(" has been loaded."));
  // The filter box's text applies to the rows of the file as to any rows listed.
  if (!edtFilter->text().isEmpty())
    applyViewFilter();
}

void TfrmMain::setListedName(const QString &name) {
  setWindowTitle(name.isEmpty() ? QStringLiteral("Quillmark")
                                : QStringLiteral("Quillmark - ") + name);
}

QString TfrmMain::selectedEventText() {
  const int R = grdEvents->SelectedRow();
  if (R < 0)
    return {};
  TEventGrid &grid = grdEvents->grid();
  static const char *const kTypes[] = {"Error", "Warning", "Information", "Audit Success",
                                       "Audit Failure"};
  const QString typeText = fromU16(grid.Cell(colStatus, R).AsString());
  bool isNumber = false;
  const int type = typeText.toInt(&isNumber);
  QString text =
      QStringLiteral("Type: ") +
      (isNumber && type >= 0 && type <= 4 ? QString::fromLatin1(kTypes[type]) : typeText) +
      QStringLiteral("\r\n");
  for (int col = colDate; col < colDetails; ++col)
    text += grdEvents->model()->headerData(col, Qt::Horizontal).toString() + QStringLiteral(": ") +
            (col == colDate ? shownDateText(R) : fromU16(grid.Cell(col, R).AsString())) +
            QStringLiteral("\r\n");
  QString details = fromU16(grid.Cell(colDetails, R).AsString());
  details.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  details.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  details.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
  return text + QStringLiteral("\r\n") + details;
}

void TfrmMain::copySelectedEvent() {
  const QString text = selectedEventText();
  if (!text.isEmpty())
    QGuiApplication::clipboard()->setText(text);
}

void TfrmMain::filterOnSelectedSource() {
  const int R = grdEvents->SelectedRow();
  if (R < 0 || isRetrieving())
    return;
  QString name = fromU16(grdEvents->grid().Cell(colSource, R).AsString());
  name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  edtFilter->setText(QStringLiteral("source:\"%1\"").arg(name));
  applyViewFilter();
}

void TfrmMain::applyViewFilter() {
  if (isRetrieving())
    return;
  TEventGrid &grid = grdEvents->grid();
  EventGridModel &model = *grdEvents->eventModel();
  const int selected = grdEvents->SelectedRow();
  const FilterQuery query = parseFilter(edtFilter->text().toStdU16String());
  if (query.empty() || query.failed())
    model.setRowFilter({});
  else
    model.setRowFilter([this, &grid, query](int row) {
      EventFields fields = eventRowFields(grid, row);
      fields.time = shownTime(fields.time);
      return query.matches(fields);
    });
  // The event that was selected stays selected while it is shown; the details pane shows what
  // is selected.
  if (selected >= 0)
    grdEvents->selectGridRow(selected);
  ShowEventDetails();
  const QString showing =
      QStringLiteral("Showing %1 of %2 events.").arg(model.rowCount()).arg(grid.RowCount());
  setStatus(query.failed() ? QStringLiteral("Filter not applied: ") + fromU16(query.error()) +
                                 QStringLiteral(". ") + showing
                           : showing);
}

void TfrmMain::showSelectedEventDetails() {
  const int R = grdEvents->SelectedRow();
  if (R < 0)
    return;
  // Window-modal: the window's own event loop goes on, and no command runs meanwhile.
  auto *dialog = new EventDetailsDialog(
      grdEvents->grid(), R, selectedEventText(),
      shownDateText(R) + (utcDates_ ? QStringLiteral(" (UTC)") : QStringLiteral(" (local time)")),
      this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

DayCount TfrmMain::shownTime(DayCount local) const {
  return utcDates_ && zoneYears_ ? localDateTimeToUtc(local, *zoneYears_) : local;
}

std::optional<DayCount> TfrmMain::rowLocalTime(int row) const {
  const TEventGrid &grid = grdEvents->grid();
  if (const std::optional<DayCount> key = grid.rowTimeKey(row))
    return key;
  // A loaded row has its time as text only.
  return DateTimeTextParser(*regionalFormats()).parse(grid.cellText(colDate, row));
}

QString TfrmMain::shownDateText(int row) const {
  const TEventGrid &grid = grdEvents->grid();
  if (!utcDates_)
    return fromU16(std::u16string(grid.cellText(colDate, row)));
  const std::optional<DayCount> local = rowLocalTime(row);
  if (!local)
    return fromU16(std::u16string(grid.cellText(colDate, row)));
  return fromU16(dateTimeToText(shownTime(*local), *regionalFormats()));
}

void TfrmMain::setUtcDates(bool utc) {
  utcDates_ = utc;
  if (utc && !zoneYears_ && platform_.timeZone != nullptr)
    zoneYears_ = std::make_unique<ZoneYears>(*platform_.timeZone);
  TEventGrid &grid = grdEvents->grid();
  grid.setColumnCaption(colDate, utc ? u"Date (UTC)" : u"Date");
  EventGridModel &model = *grdEvents->eventModel();
  if (utc)
    model.setShownText(colDate, [this](int row) { return shownDateText(row); });
  else
    model.setShownText(colDate, {});
  for (QAction *action : grdEvents->horizontalHeader()->actions())
    if (action->isCheckable())
      action->setChecked(utc);
  // Terms on times read the times as the column shows them.
  if (model.hasRowFilter())
    applyViewFilter();
}

void TfrmMain::buildDateHeaderMenu() {
  QHeaderView *header = grdEvents->horizontalHeader();
  auto *utc = new QAction(QStringLiteral("Show dates in UTC"), header);
  utc->setCheckable(true);
  connect(utc, &QAction::toggled, this, [this](bool on) {
    if (on != utcDates_)
      runCommand([this, on] { setUtcDates(on); });
  });
  header->addAction(utc);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QWidget::customContextMenuRequested, this, [header](const QPoint &at) {
    if (header->logicalIndexAt(at) == colDate)
      QMenu::exec(header->actions(), header->mapToGlobal(at), nullptr, header);
  });
}

void TfrmMain::saveShownRowsAsCsv(const QString &fileName) {
  const TEventGrid &grid = grdEvents->grid();
  ReplacingFileWriter file(fileName.toStdU16String());
  CsvWriter csv([&file](const char *bytes, std::size_t size) { file.write(bytes, size); },
                utcDates_ ? CsvWriter::Zone::Utc : CsvWriter::Zone::Local);
  for (const int row : grdEvents->eventModel()->shownGridRows()) {
    EventFields fields = eventRowFields(grid, row);
    const std::optional<DayCount> local = rowLocalTime(row);
    fields.time = local ? shownTime(*local) : std::numeric_limits<double>::quiet_NaN();
    std::optional<std::int32_t> offset;
    if (!utcDates_ && local && zoneYears_)
      offset = static_cast<std::int32_t>(
          std::lround((*local - localDateTimeToUtc(*local, *zoneYears_)) * 1440.0));
    csv.add(fields, offset);
  }
  csv.finish();
  file.commit();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *event) {
  if (!isRetrieving() && !droppedEventList(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *event) {
  const QString file = droppedEventList(event->mimeData());
  // Not accepted on entering while a retrieval runs; the load checks again when it runs.
  if (file.isEmpty())
    return;
  event->acceptProposedAction();
  const QString native = QDir::toNativeSeparators(file);
  // Loaded once the drop has ended, so that the source of the drag is not kept waiting.
  QMetaObject::invokeMethod(
      this,
      [this, native] {
        runCommand([this, native] {
          if (isLogFile(native))
            readLogFile(native);
          else
            loadEventList(native, true);
        });
      },
      Qt::QueuedConnection);
}

// The log chooser and saved log files.

void TfrmMain::buildLogChooser() {
  logChooser = new LogChooser(pnlFilter);
  logChooser->setAccessibleName(QStringLiteral("Log"));
  logChooser->setToolTip(QStringLiteral("The log Get Events reads (Ctrl+L)"));
  pnlFilter->addControl(logChooser, Align::None, {753 - kLogChooserWidth, 13, kLogChooserWidth, 28},
                        akTop | akRight);
  // In the tab order right after the filter box, the other control of its row.
  setTabOrder(edtFilter, logChooser);
  setTabOrder(logChooser, grdEvents);
  auto *choose = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
  choose->setContext(Qt::WindowShortcut);
  connect(choose, &QShortcut::activated, this, [this] {
    if (!logChooser->isEnabled())
      return;
    logChooser->setFocus(Qt::ShortcutFocusReason);
    logChooser->showPopup();
  });
  refreshLogList();
}

void TfrmMain::refreshLogList() {
  if (isRetrieving())
    return;
  // The discovery reads the registry on this thread: no read runs meanwhile. A system whose
  // logs cannot be listed still offers Application, whose read then says what is wrong.
  std::vector<SystemLog> logs;
  try {
    logs = listSystemLogs(platform_);
  } catch (const std::exception &) {
    logs.clear();
  }
  if (logs.empty())
    logs.push_back({kApplicationLog, {}, SystemLogKind::registered});
  logChooser->setLogs(std::move(logs));
}

bool TfrmMain::isLogFile(const QString &fileName) {
  return fileName.endsWith(QStringLiteral(".evt"), Qt::CaseInsensitive) ||
         fileName.endsWith(QStringLiteral(".evtx"), Qt::CaseInsensitive);
}

void TfrmMain::readLogFile(const QString &fileName) {
  if (isRetrieving())
    return;
  const TraceScope trace(this, "readLogFile");
  // The file's message texts are those of the system's log it came from: the one whose file
  // has its name (AppEvent.Evt, System.evtx), else the channel its name stands for, else
  // Application.
  const QFileInfo file(fileName);
  retrievalLog_ = kApplicationLog;
  for (const SystemLog &log : logChooser->logs()) {
    const QString logFile = QFileInfo(fromU16(log.file)).fileName();
    const QString channel =
        file.completeBaseName().replace(QStringLiteral("%4"), QStringLiteral("/"));
    if ((!logFile.isEmpty() && logFile.compare(file.fileName(), Qt::CaseInsensitive) == 0) ||
        fromU16(log.name).compare(channel, Qt::CaseInsensitive) == 0) {
      retrievalLog_ = log.name;
      break;
    }
  }
  savedLogFile_ = QDir::toNativeSeparators(file.absoluteFilePath());
  if (platform_.eventLog != nullptr) {
    savedLogService_ = std::make_unique<SavedLogEventLogService>(*platform_.eventLog,
                                                                 savedLogFile_.toStdU16String());
    systemLogService_ = platform_.eventLog;
    platform_.eventLog = savedLogService_.get();
  }
  startLogRetrieval(QStringLiteral("events of ") + file.fileName(),
                    QStringLiteral(" events of ") + file.fileName() + QLatin1Char('.'));
}

bool TfrmMain::retrieveOtherLog() {
  retrievalLog_ = logChooser->chosenLog();
  savedLogFile_.clear();
  retrievalEndSuffix_ = QStringLiteral(" events.");
  if (retrievalLog_ == kApplicationLog)
    return false;
  startLogRetrieval(fromU16(retrievalLog_) + QStringLiteral(" events"),
                    QLatin1Char(' ') + fromU16(retrievalLog_) + QStringLiteral(" events."));
  return true;
}

void TfrmMain::startLogRetrieval(const QString &subject, const QString &suffix) {
  // The texts the Application log's read has always shown, with what is read in their place.
  const bool filtered = !edtFilter->text().isEmpty();
  retrievalEndSuffix_ = suffix;
  retrieveEvents(filtered,
                 QStringLiteral("Retrieving ") +
                     (filtered ? QStringLiteral("filtered ") : QString()) + subject +
                     QStringLiteral(".....please wait."),
                 filtered ? QStringLiteral("Retrieved: ") : QStringLiteral("Retrieved "));
}

void TfrmMain::buildKeyboard() {
  const auto shortcut = [this](const QKeySequence &keys, auto action) {
    auto *made = new QShortcut(keys, this);
    made->setContext(Qt::WindowShortcut);
    connect(made, &QShortcut::activated, this, action);
    return made;
  };
  shortcut(QKeySequence(Qt::Key_F5), [this] { btnGetEvents->click(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { btnLoad->click(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { btnSave->click(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    edtFilter->setFocus(Qt::ShortcutFocusReason);
    edtFilter->selectAll();
  });
  // Enter filters the rows listed; with none listed there is nothing to filter, and it gets the
  // events instead.
  connect(edtFilter, &QLineEdit::returnPressed, this, [this] {
    if (grdEvents->grid().RowCount() == 0)
      btnGetEvents->click();
    else
      runCommand([this] { applyViewFilter(); });
  });
  btnGetEvents->setToolTip(QStringLiteral("Get the events of the chosen log (F5)"));
  btnLoad->setToolTip(QStringLiteral("Load an event list file (Ctrl+O)"));
  btnSave->setToolTip(QStringLiteral("Save the listed events to a file (Ctrl+S)"));
  btnExit->setToolTip(QStringLiteral("Close the window (Alt+F4)"));
  btnCancel->setToolTip(QStringLiteral("Stop the retrieval (Esc)"));
  edtFilter->setToolTip(
      QStringLiteral("Show only the events that match: words in the source, or terms such as "
                     "id:1000, type:error, text:word, after:2026-12-01 (Ctrl+F; Enter filters the "
                     "listed events)"));

  auto *enter = new EnterClicksButton(this);
  for (QPushButton *button : {btnGetEvents, btnLoad, btnSave, btnExit})
    button->installEventFilter(enter);

  // The grid's own actions, on its context menu and its keys.
  auto *copy = new QAction(QStringLiteral("Copy"), grdEvents);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, [this] { runCommand([this] { copySelectedEvent(); }); });
  auto *filterOn = new QAction(QStringLiteral("Filter on this source"), grdEvents);
  connect(filterOn, &QAction::triggered, this,
          [this] { runCommand([this] { filterOnSelectedSource(); }); });
  grdEvents->addAction(copy);
  grdEvents->addAction(filterOn);
  grdEvents->setContextMenuPolicy(Qt::ActionsContextMenu);

  setAcceptDrops(true);
  setMinimumSize(kMinimumClientSize);
}

void TfrmMain::btnExitClick() {
  close();
}

} // namespace quillmark
