// The main window: its design, and the commands Get Events, Load, Save and Exit, the details
// pane and the filter box.
#include "app/frmMain.h"

#include "app/CommonMethods.h"
#include "app/DiagnosticLog.h"
#include "app/DialogProvider.h"
#include "app/ErrorReporter.h"
#include "app/ScreenCursor.h"
#include "eventfile/EventGridColumns.h"
#include "eventfile/EventRowFiller.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <exception>

namespace quillmark {
namespace {

// The log the retrieval lists. (Its earlier plural name "Applications" is not registered: the
// service opened the Application log for it all the same, but the message texts, looked up
// under the log's name, were never found.)
constexpr char16_t kApplicationLog[] = u"Application";

const QString kEventListFilter = QStringLiteral("Quillmark File (*.qmk)|*.qmk");

QString fromU16(const std::u16string &text) {
  return QString::fromStdU16String(text);
}

// The system's character upper-casing, one character at a time (surrogate pairs as one).
std::u16string upperCased(std::u16string_view text) {
  std::u16string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char16_t c = out[i];
    if (QChar::isHighSurrogate(c) && i + 1 < out.size() && QChar::isLowSurrogate(out[i + 1])) {
      const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, out[i + 1]));
      if (QChar::requiresSurrogates(upper)) {
        out[i] = QChar::highSurrogate(upper);
        out[i + 1] = QChar::lowSurrogate(upper);
      }
      ++i;
    } else {
      const char32_t upper = QChar::toUpper(static_cast<char32_t>(c));
      if (!QChar::requiresSurrogates(upper))
        out[i] = static_cast<char16_t>(upper);
    }
  }
  return out;
}

// The filter box's text, read anew for every record, upper-cased only when it changed.
class SourceFilter {
public:
  explicit SourceFilter(const QLineEdit &box) : FBox(box) {}

  bool accepts(const std::u16string &source) {
    const QString text = FBox.text();
    if (text != FText || !FReady) {
      FText = text;
      FUpper = upperCased(text.toStdU16String());
      FReady = true;
    }
    return upperCased(source).find(FUpper) != std::u16string::npos;
  }

private:
  const QLineEdit &FBox;
  QString FText;
  std::u16string FUpper;
  bool FReady = false;
};

// Lets the event loop run when a slice of work has taken its time.
class EventSlicer {
public:
  explicit EventSlicer(int sliceMs) : FSliceMs(sliceMs) { FClock.start(); }

  bool due() const { return FClock.elapsed() >= FSliceMs; }
  void processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    FClock.restart();
  }

private:
  int FSliceMs;
  QElapsedTimer FClock;
};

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
// Leaving the scope puts the window back, and closes it when that was asked for meanwhile.
class TfrmMain::RetrievalScope {
public:
  explicit RetrievalScope(TfrmMain &form) : FForm(form), FFocus(QApplication::focusWidget()) {
    FForm.FRetrieving = true;
    FForm.FCancelRequested = false;
    FForm.FRecordsRead = 0;
    FForm.FRetrievalClock.start();
    for (QPushButton *button : {FForm.btnGetEvents, FForm.btnLoad, FForm.btnSave})
      button->setEnabled(false);
    FForm.grdEvents->setHeaderSorting(false);
    FForm.FCancelShortcut->setEnabled(true);
  }

  ~RetrievalScope() {
    FForm.FCancelShortcut->setEnabled(false);
    FForm.pbRetrieval->hide();
    FForm.btnCancel->hide();
    FForm.grdEvents->setHeaderSorting(true);
    for (QPushButton *button : {FForm.btnGetEvents, FForm.btnLoad, FForm.btnSave})
      button->setEnabled(true);
    if (FFocus && QApplication::focusWidget() != FFocus && FFocus->window() == &FForm)
      FFocus->setFocus();
    FForm.FRetrieving = false;
    emit FForm.retrievalFinished();
    if (FForm.FCloseRequested)
      QMetaObject::invokeMethod(&FForm, &QWidget::close, Qt::QueuedConnection);
  }

private:
  TfrmMain &FForm;
  QPointer<QWidget> FFocus;
};

TfrmMain::TfrmMain(Platform &APlatform, QWidget *parent)
    : QWidget(parent), EventLog(std::make_unique<TDoZoR_EventLog>(nullptr, APlatform)),
      imgEvents(makeEventPictures()), dlgOpen(TFileDialog::Kind::Open),
      dlgSave(TFileDialog::Kind::Save) {
  // No message texts until a retrieval asks for them, and never account names: the user column
  // shows the SID text.
  EventLog->SetExpandMessages(false);
  EventLog->SetLookupSID(false);
  // Raised on the reading thread for every record read: hands it to the window's thread, and
  // stops the read when asked.
  EventLog->SetOnReadEventLog([this](TEventLog *, const TLogRecord &ARecord, bool &Cancel) {
    if (FCancelRequested.load(std::memory_order_relaxed)) {
      Cancel = true;
      return;
    }
    FRecordsRead.fetch_add(1, std::memory_order_relaxed);
    if (FStream != nullptr)
      FStream->push(ARecord);
  });

  dlgOpen.DefaultExt = QStringLiteral(".qmk");
  dlgOpen.Filter = kEventListFilter;
  dlgSave.DefaultExt = QStringLiteral(".qmk");
  dlgSave.Filter = kEventListFilter;
  dlgSave.FilterIndex = 0;
  // Replacing an existing event list is asked about first.
  dlgSave.OverwritePrompt = true;

  buildControls();
  FormCreate();
}

TfrmMain::~TfrmMain() = default;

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
  pnlFilter->addControl(edtFilter, Align::None, {104, 13, 649, 28}, akLeft | akTop | akRight);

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

  FCancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  FCancelShortcut->setContext(Qt::WindowShortcut);
  FCancelShortcut->setEnabled(false);
  connect(FCancelShortcut, &QShortcut::activated, this, &TfrmMain::cancelRetrieval);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmMain::cancelRetrieval);

  // Every handler runs as a command: an error that escapes it goes to the error reporter.
  connect(btnGetEvents, &QPushButton::clicked, this,
          [this] { runCommand([this] { btnGetEventsClick(); }); });
  connect(btnLoad, &QPushButton::clicked, this, [this] { runCommand([this] { btnLoadClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { runCommand([this] { btnSaveClick(); }); });
  connect(btnExit, &QPushButton::clicked, this, [this] { runCommand([this] { btnExitClick(); }); });
  connect(edtFilter, &ButtonedEdit::altButtonClicked, this,
          [this] { runCommand([this] { edtFilterAltBtnClick(); }); });
  connect(grdEvents, &EventGridView::SelectCell, this, [this](int ACol, int ARow) {
    runCommand([this, ACol, ARow] { grdEventsSelectCell(ACol, ARow); });
  });
}

void TfrmMain::FormCreate() {
  ShowVersion();
}

void TfrmMain::ShowVersion() {
  const QString exe = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
  pnlVersion->setCaption(QStringLiteral("Version ") +
                         fromU16(GetFileVersionText(exe.toStdU16String())));
}

void TfrmMain::SetStatus(const QString &Text) {
  lblStatus->setText(Text);
  lblStatus->adjustSize();
  lblStatus->repaint();
}

QString TfrmMain::ProgramFolder() const {
  QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  if (!folder.endsWith(QDir::separator()))
    folder += QDir::separator();
  return folder;
}

void TfrmMain::btnGetEventsClick() {
  const TraceScope trace(this, "btnGetEventsClick");
  if (FRetrieving)
    return; // one retrieval at a time
  // A text of blanks is not empty.
  if (!edtFilter->text().isEmpty())
    GetFilteredEvents();
  else
    GetNonFilteredEvents();
}

void TfrmMain::GetFilteredEvents() {
  const TraceScope trace(this, "GetFilteredEvents");
  RetrieveEvents(true, QStringLiteral("Retrieving filtered Applications events.....please wait."),
                 QStringLiteral("Retrieved: "));
}

void TfrmMain::GetNonFilteredEvents() {
  const TraceScope trace(this, "GetNonFilteredEvents");
  RetrieveEvents(false, QStringLiteral("Retrieving Applications events.....please wait."),
                 QStringLiteral("Retrieved "));
}

void TfrmMain::RetrieveEvents(bool Filtered, const QString &StartText, const QString &EndText) {
  if (FRetrieving)
    return;
  const RetrievalScope retrieval(*this);
  TEventGrid &grid = grdEvents->grid();
  const auto cleanup = [&] {
    Screen::setCursor(crDefault);
    grid.EndUpdate(true); // ignored when the bracket was never opened
    ClearEventLog();
  };
  try {
    SetStatus(StartText);
    Screen::setCursor(crHourGlass);
    // The rows are listed while the log is read, so the grid is emptied before the read.
    grid.ClearRows();
    grid.BeginUpdate();
    SourceFilter filter(*edtFilter);
    ReadEventLog([&](const TLogRecord &record) {
      if (Filtered && !filter.accepts(record.Source))
        return;
      appendEventRow(grid, record);
    });
    const int R = grid.RowCount();
    SetStatus(EndText + QString::number(R) + QStringLiteral(" events."));
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}

void TfrmMain::ReadEventLog(const std::function<void(const TLogRecord &)> &List) {
  // The component reads on its own thread, and nothing else touches it meanwhile; every record
  // read reaches this thread through the handler and the stream, and is listed here, between
  // passes of the event loop, while the read goes on.
  std::exception_ptr failure;
  // The reading thread wakes this one without posting an event: an event it allocated would be
  // freed here, and would wait for the memory allocator while that thread frees or gathers
  // large amounts of memory.
  QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
  RecordStream stream([dispatcher] { dispatcher->wakeUp(); });
  FStream = &stream;
  FRecordsListed = 0;
  FReadFinished = false;
  QTimer progress;
  progress.setInterval(50);
  connect(&progress, &QTimer::timeout, this, &TfrmMain::updateProgress);
  progress.start();
  FWorker->start([this, &failure, &stream] {
    try {
      EventLog->SetExpandMessages(true);
      // Writing SourceName performs the complete refresh (RefreshData with every scan object),
      // so the log is read once; calling RefreshData after it would only read it again.
      EventLog->SetSourceName(kApplicationLog);
    } catch (...) {
      failure = std::current_exception();
    }
    stream.finish();
  });

  EventSlicer slicer(kEventSliceMs);
  std::vector<RecordStream::Batch> batches;
  for (;;) {
    if (FCancelRequested)
      stream.close(); // the read stops at its next record; the rows listed so far stay
    const bool done = stream.finished(); // read before taking, so no last batch is missed
    batches.clear();
    if (!stream.take(batches)) {
      if (done)
        break;
      // Asleep until the next batch or the end arrives; the window is served meanwhile.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      continue;
    }
    for (RecordStream::Batch &batch : batches) {
      for (const TLogRecord &record : batch) {
        if (FCancelRequested)
          break;
        List(record);
        if ((++FRecordsListed & 63) == 0 && slicer.due())
          slicer.processEvents();
      }
      stream.recycle(std::move(batch));
      if (slicer.due())
        slicer.processEvents();
    }
  }
  FWorker->finish();
  // The batches listed last go back to the worker to be freed there.
  FWorker->run([&stream] { stream.releaseBatches(); });
  FStream = nullptr;
  FReadFinished = true;
  progress.stop();
  if (failure)
    std::rethrow_exception(failure);
}

void TfrmMain::ClearEventLog() {
  // The component is emptied at once. Freeing the records of a large log takes a noticeable
  // time: the thread that read them frees them after the command has ended, and the next job
  // waits for that.
  FWorker->run([this] {
    FDiscardedRecords = EventLog->TakeRecords();
    EventLog->Clear();
  });
  FWorker->start([this] { TLogRecords().swap(FDiscardedRecords); });
}

void TfrmMain::updateProgress() {
  if (!pbRetrieval->isVisible()) {
    if (FRetrievalClock.elapsed() < kProgressDelay)
      return;
    pbRetrieval->show();
    btnCancel->show();
  }
  // The number of records is not known before the read ends: the bar shows that work goes
  // on, with the number of records read so far (the listing follows close behind).
  pbRetrieval->setRange(0, 0);
  pbRetrieval->setCaption(QStringLiteral("%1 records read").arg(FRecordsRead.load()));
}

void TfrmMain::cancelRetrieval() {
  if (FRetrieving)
    FCancelRequested = true;
}

void TfrmMain::closeEvent(QCloseEvent *event) {
  if (FRetrieving) {
    // The retrieval ends first; its end closes the window.
    FCloseRequested = true;
    FCancelRequested = true;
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
  mmoDetails->SetText(fromU16(T));
}

void TfrmMain::edtFilterAltBtnClick() {
  edtFilter->clear();
}

void TfrmMain::btnSaveClick() {
  if (FRetrieving)
    return;
  dlgSave.InitialDir = ProgramFolder();
  dlgSave.FileName = ProgramFolder() + fromU16(GetLocalComputerName()) + QStringLiteral(".qmk");
  if (!dlgSave.Execute(this))
    return;
  Screen::setCursor(crHourGlass);
  TEventGrid &grid = grdEvents->grid();
  bool bracketOpen = false;
  try {
    SetStatus(QStringLiteral("Please wait. Saving file: ") + dlgSave.FileName +
              QStringLiteral("....."));
    grid.BeginUpdate();
    bracketOpen = true;
    grid.SaveToTextFile(dlgSave.FileName.toStdU16String(), u',', u'|', ekUnicode);
    grid.EndUpdate(true);
    bracketOpen = false;
    dialogProvider()->showMessage(this, MessageKind::Information,
                                  QStringLiteral("The file ") + dlgSave.FileName +
                                      QStringLiteral(" has been saved."));
  } catch (...) {
    if (bracketOpen)
      grid.EndUpdate(true);
    Screen::setCursor(crDefault);
    throw;
  }
  Screen::setCursor(crDefault);
  SetStatus(QStringLiteral("The file ") + dlgSave.FileName + QStringLiteral(" has been saved."));
}

void TfrmMain::btnLoadClick() {
  if (FRetrieving)
    return;
  dlgOpen.InitialDir = ProgramFolder();
  if (!dlgOpen.Execute(this))
    return;
  Screen::setCursor(crHourGlass);
  TEventGrid &grid = grdEvents->grid();
  bool bracketOpen = false;
  try {
    SetStatus(QStringLiteral("Please wait. Loading file: ") + dlgOpen.FileName +
              QStringLiteral("....."));
    grid.ClearRows();
    grdEvents->Refresh();
    grid.BeginUpdate();
    bracketOpen = true;
    grid.LoadFromTextFile(dlgOpen.FileName.toStdU16String(), u',', u'|', 0);
    grid.EndUpdate(true);
    bracketOpen = false;
    dialogProvider()->showMessage(this, MessageKind::Information, QStringLiteral("File loaded."));
  } catch (...) {
    if (bracketOpen)
      grid.EndUpdate(true);
    Screen::setCursor(crDefault);
    throw;
  }
  Screen::setCursor(crDefault);
  SetStatus(QStringLiteral("The file ") + dlgOpen.FileName + QStringLiteral(" has been loaded."));
}

void TfrmMain::btnExitClick() {
  close();
}

} // namespace quillmark
