// The main window: its design, and the commands Get Events (of the chosen log, or of a saved log
// file), details, filter, Save, Load and Exit, with their status texts, cursor, failures and the
// retrieval's guards.
#include "app/window/frmMain.h"
#include "AppTestSupport.h"
#include "RealFixtures.h"
#include "TestSupport.h"
#include "app/DiagnosticLog.h"
#include "app/window/CommonMethods.h"
#include "app/window/ErrorReporter.h"
#include "app/window/EventDetailsDialog.h"
#include "grid/EventGridColumns.h"
#include "platform/EventLogService.h"
#include "platform/LittleEndian.h"

#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <stdexcept>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// The place of a control in the coordinates of one of its ancestors.
QRect placeIn(const QWidget *control, const QWidget *ancestor) {
  // mapTo on the origin gives the control's top-left corner in the ancestor's coordinates.
  // Together with the control's size, that makes a rectangle comparable with the designed places.
  return QRect(control->mapTo(ancestor, QPoint(0, 0)), control->size());
}

// Calls back whenever the status line paints, with its text then; commands repaint it at once
// after every change, so this sees every status text and can act while a command runs.
class StatusWatcher : public QObject {
public:
  // The label must outlive the watcher, because the destructor removes the filter from it. In the
  // tests the watcher is declared after the window, so it is destroyed first.
  StatusWatcher(QLabel *label, std::function<void(const QString &)> onPaint = {})
      : label_(label), onPaint_(std::move(onPaint)) {
    label->installEventFilter(this);
    // Only a shown label paints.
    label->window()->show();
    if (!QTest::qWaitForWindowExposed(label->window()))
      qWarning("the window was not exposed");
    // Paints made while the window was being shown, such as "Ready.", are dropped, so seen starts
    // with the command's first text.
    seen.clear();
  }
  ~StatusWatcher() override { label_->removeEventFilter(this); }

  // The cursor is taken at paint time, which lets tests tell whether a status text appeared while
  // the busy cursor was still set.
  struct Seen {
    QString text;
    CursorShape cursor;
  };
  std::vector<Seen> seen;

  // A paint is recorded only when the text differs from the last one recorded, so repaints of the
  // same text count once. Returning false lets the label paint as usual.
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint && (seen.empty() || seen.back().text != label_->text())) {
      seen.push_back({label_->text(), Screen::cursor()});
      if (onPaint_)
        onPaint_(label_->text());
    }
    return false;
  }

private:
  QLabel *label_;
  std::function<void(const QString &)> onPaint_;
};

// An event log service whose reads fail with an error of the C++ kind (not an error code).
class FailingEventLogService : public EventLogService {
public:
  // open hands back the nonzero handle 1, so the retrieval gets past opening and reaches the read
  // that throws.
  EventLogHandle open(const std::u16string &, const std::u16string &) override { return 1; }
  EventLogHandle openBackup(const std::u16string &) override { return noEventLog; }
  bool read(EventLogHandle, std::uint32_t, std::uint32_t, void *, std::uint32_t, std::uint32_t &,
            std::uint32_t &) override {
    // The read throws a C++ exception instead of returning false with an error code, so the test
    // exercises the exception path.
    throw std::runtime_error("The disk is on fire.");
  }
  bool close(EventLogHandle) override { return true; }
  std::uint32_t lastError() const override { return 0; }
};

// The event of the test log that carries data bytes.
GeneratedEvent eventWithData(GeneratedEvent e) {
  // These four bytes are the data that the details dialog later dumps as "Data: 4 bytes".
  e.data = {0x44, 0x3A, 0x00, 0x10};
  return e;
}

// The events of the main test log, oldest first; the grid lists them newest first.
std::vector<GeneratedEvent> sampleEvents() {
  // The event identifiers carry qualifier bits in their high 16 bits. 0x40000064 is listed as
  // event 100 with qualifiers 16384, and 0x80000200 as event 512 with qualifiers 32768. The number
  // after the strings reappears as the Category cell, and the SID as the User cell, as kSampleRows
  // shows.
  return {
      storedEvent(kInformation, u"Quillmark Sample", utcSeconds(2020, 1, 20, 8, 0, 0), 0x40000064,
                  {u"Service started."}, 1, "S-1-5-18"),
      eventWithData(storedEvent(kWarning, u"BackupAgent", utcSeconds(2020, 2, 10, 9, 15, 2),
                                0x80000200, {u"D:\\Data", u"4096"}, 2)),
      storedEvent(kError, u"BackupAgent", utcSeconds(2020, 3, 14), 9,
                  {u"Job failed.\r\nRetry later."}, 3),
      storedEvent(kAuditSuccess, u"Security Sample", utcSeconds(2020, 3, 15, 10, 0, 0), 4624, {}, 0,
                  "S-1-5-21-1-2-3-500"),
      storedEvent(kAuditFailure, u"Security Sample", utcSeconds(2020, 3, 16, 11, 11, 11), 4625,
                  {u"  padded  "}),
      storedEvent(kInformation, u"diskwatcher", utcSeconds(2020, 3, 17, 12, 0, 0), 1001,
                  {u"C:", u"73"}),
      storedEvent(kInformation, u"MyKUPService", utcSeconds(2021, 6, 1, 23, 59, 59), 100,
                  {u"Comma, and \"quotes\"|bar"}),
  };
}

// The pinned regional formats, but the date text fails on its failAt-th call (the grid makes
// one for every row it lists).
class FailingDateFormats : public RegionalFormats {
public:
  // The dates fall back to the day/month/year and hour:minute:second texts that kSampleRows
  // expects.
  explicit FailingDateFormats(int failAt)
      : base_(std::make_shared<StrftimeFormats>("%d/%m/%Y", "%H:%M:%S")), failAt_(failAt) {}
  std::u16string shortDate(const CivilDateTime &value) const override {
    // The failAt-th call throws. Since the grid makes one date text per row listed, that is the
    // row at index failAt - 1.
    if (++calls_ == failAt_)
      throw std::runtime_error("The date format is broken.");
    return base_->shortDate(value);
  }
  std::u16string longTime(const CivilDateTime &value) const override {
    return base_->longTime(value);
  }

private:
  std::shared_ptr<const RegionalFormats> base_;
  int failAt_;
  // The counter is mutable because shortDate is const, and atomic so that each call is counted
  // once even if dates are made off the main thread.
  mutable std::atomic<int> calls_{0};
};

// Many events of one source, a second apart, oldest first.
std::vector<GeneratedEvent> bulkEvents(std::uint32_t count) {
  // Event i is i seconds after the first. Its text ends in the digit i % 10, so event 13 reads
  // "Record number 3".
  std::vector<GeneratedEvent> events;
  events.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
    events.push_back(storedEvent(kInformation, u"Bulk", utcSeconds(2020, 1, 1) + i, 1000,
                                 {u"Record number " + std::u16string(1, u'0' + i % 10)}));
  return events;
}

// A window on an offline system root with an Application log of the events, the dialogs
// answered by the test. Taken apart where used: auto &[root, dialogs, form] = window;
struct TestWindow {
  // root is declared before form, and form is built from root's platform, so the members must keep
  // this order. The structured bindings in the tests also take the members in this order.
  explicit TestWindow(const std::vector<GeneratedEvent> &events, bool withLog = true)
      : root(events, withLog), form(root.platform()) {}
  TestWindow() : TestWindow(sampleEvents()) {}

  // Shown, exposed and active, as a user finds it.
  bool showActive() {
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowExposed(&form) && QTest::qWaitForWindowActive(&form);
  }

  TestRoot root;
  DialogScript dialogs;
  // Declared last, so the window is destroyed before the dialog script and before the system root
  // it reads.
  TfrmMain form;
};

// The rows the sample log gives, newest first: the eight cell texts of each.
const QStringList kSampleRows[] = {
    {"2", "01/06/2021 23:59:59", "0", "MyKUPService", "100", "", "TESTHOST",
     "Comma, and \"quotes\"|bar"},
    {"2", "17/03/2020 12:00:00", "0", "diskwatcher", "1001", "", "TESTHOST", "C:\r73"},
    {"4", "16/03/2020 11:11:11", "0", "Security Sample", "4625", "", "TESTHOST", "padded"},
    {"3", "15/03/2020 10:00:00", "0", "Security Sample", "4624", "S-1-5-21-1-2-3-500", "TESTHOST",
     ""},
    {"0", "14/03/2020", "3", "BackupAgent", "9", "", "TESTHOST", "Job failed.\r\nRetry later."},
    {"1", "10/02/2020 09:15:02", "2", "BackupAgent", "512", "", "TESTHOST", "D:\\Data\r4096"},
    {"2", "20/01/2020 08:00:00", "1", "Quillmark Sample", "100", "S-1-5-18", "TESTHOST",
     "Service started."},
};

// Reads kCellTextRole rather than the display text. This is the stored cell text, and it can
// differ from what the Date column shows once UTC dates are on.
QStringList rowTexts(const TfrmMain &form, int row) {
  QStringList cells;
  const QAbstractItemModel *model = form.grdEvents->model();
  for (int col = 0; col < model->columnCount(); ++col)
    cells << model->index(row, col).data(EventGridModel::kCellTextRole).toString();
  return cells;
}

QList<QStringList> allRows(const TfrmMain &form) {
  QList<QStringList> rows;
  for (int row = 0; row < form.grdEvents->model()->rowCount(); ++row)
    rows << rowTexts(form, row);
  return rows;
}

// Gathers one column from the rows the model exposes, so rows hidden by the view filter are not
// included.
QStringList column(const TfrmMain &form, int col) {
  QStringList cells;
  for (const QStringList &row : allRows(form))
    cells << row[col];
  return cells;
}

// Clicks the middle of the section, in the header viewport's coordinates, which is where a user's
// click would sort.
void clickHeader(TfrmMain &form, int col) {
  QHeaderView *header = form.grdEvents->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The component after a retrieval: emptied of records and registered logs.
void expectComponentEmpty(TfrmMain &form) {
  // After every retrieval the component must have given up its records and registered logs, and
  // must hold nothing over to the next read.
  QCOMPARE(form.EventLog->RecordCount(), 0u);
  QCOMPARE(form.EventLog->ContainerCount(), 0u);
}

// Waits until the retrieval a command started has ended and its last slot has run; at once when
// none runs.
void waitForRetrieval(TfrmMain &form) {
  // The two-minute limit leaves room for the 100000-event reads. When no retrieval runs, the
  // condition holds at the first check.
  QTRY_VERIFY_WITH_TIMEOUT(!form.isRetrieving(), 120000);
}

// The state every command leaves behind.
void expectSettled(TfrmMain &form) {
  // A zero update count means every update bracket the command opened was closed. Together with
  // the restored cursor and the enabled controls, that is how each command must end, on success or
  // failure.
  QCOMPARE(Screen::cursor(), defaultCursor);
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  QCOMPARE(form.grdEvents->grid().updateCount(), 0);
  QCOMPARE(form.EventLog->RecordCount(), 0u);
  QVERIFY(!form.isRetrieving());
  QVERIFY(form.btnGetEvents->isEnabled());
  QVERIFY(form.logChooser->isEnabled());
  QVERIFY(form.pbRetrieval->isHidden());
}

// Writes a classic log of the events (oldest first) to file, its folders made.
void writeLogFile(const QString &file, const std::vector<GeneratedEvent> &events) {
  // The folders are made first, because a saved log may be written below folders that do not exist
  // yet.
  QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
  const GeneratedLog log = writeEvtLog(events, LogLayout{});
  QFile out(file);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char *>(log.bytes.data()),
            static_cast<qint64>(log.bytes.size()));
}

// How many records the reader gives of a log of the platform's system, as quillmark-dump
// --log reads it.
std::size_t readerCount(Platform &platform, const std::u16string &log) {
  // Counts records with a reader of its own, with no owner, so the window's row count can be
  // compared with what the reader gives for the same log.
  TDoZoR_EventLog reader(nullptr, platform);
  reader.SetSourceName(log);
  return reader.RecordCount();
}

// The modern sample's channel log, or empty when the sample was not generated.
QString modernSampleChannelLog() {
  // The path is built from the build-time sample root. An empty result tells the callers to skip.
  const QString file = QStringLiteral(
      QM_SAMPLE_MODERN_ROOT "/System32/winevt/Logs/Quillmark-Sample-Monitor%4Operational.evtx");
  return QFileInfo(file).isFile() ? file : QString();
}

} // namespace

class frmMainTest : public QObject {
  Q_OBJECT
  QTemporaryDir settings_;

private slots:
  void initTestCase() {
    pinRegionalSettings();
    // The dialogs' remembered folder lives in a settings file of this run alone.
    QVERIFY(settings_.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("QuillmarkTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Every QSettings made after this point writes an INI file inside settings_.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path());
  }
  // Settings are emptied before each test, so that no test finds a folder remembered by an earlier
  // one.
  void init() { QSettings().clear(); }

  void startState() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark"));
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Ready."));
    QCOMPARE(form.lbl1->text(), QStringLiteral("Status:"));
    QCOMPARE(form.lblFilterCaption->text(), QStringLiteral("Source Filter:"));
    QCOMPARE(form.edtFilter->text(), QString());
    QCOMPARE(form.mmoDetails->Text(), QString());
    QCOMPARE(form.grdEvents->model()->rowCount(), 0);
    // The version caption is built from the same QM_PROJECT_VERSION that the program's version
    // note carries.
    QCOMPARE(form.pnlVersion->caption(), QStringLiteral("Version " QM_PROJECT_VERSION));
    QVERIFY(!form.pnlCopyright->caption().isEmpty());
    for (const auto &[button, text] :
         {std::pair{form.btnGetEvents, "Get Events"}, std::pair{form.btnLoad, "Load"},
          std::pair{form.btnSave, "Save"}, std::pair{form.btnExit, "Exit"}})
      QCOMPARE(button->text(), QString::fromLatin1(text));
    QVERIFY(!form.windowIcon().isNull());
    QVERIFY(!form.img1->pixmap().isNull());
    QVERIFY(form.edtFilter->button()->isHidden());
    QVERIFY(!form.edtFilter->altButton()->isHidden());
    // The clear button sits in the filter box's alternate button slot, 25 pixels wide, while the
    // main button stays hidden.
    QCOMPARE(form.edtFilter->altButton()->width(), 25);
    QVERIFY(!form.edtFilter->altButton()->icon().isNull());
    QVERIFY(form.mmoDetails->isReadOnly());
    QCOMPARE(form.mmoDetails->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.mmoDetails->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Both start off. A retrieval turns ExpandMessages on, as
    // getEventsReplacesRowsAndReadsTheApplicationLog checks.
    QCOMPARE(form.EventLog->ExpandMessages(), false);
    QCOMPARE(form.EventLog->LookupSID(), false);
    // The event list file first and chosen; CSV after it.
    QCOMPARE(form.dlgSave.filter, QStringLiteral("Quillmark File (*.qmk)|*.qmk|CSV (*.csv)|*.csv"));
    QCOMPARE(form.dlgOpen.filter,
             QStringLiteral("Quillmark File (*.qmk)|*.qmk|Event logs (*.evt *.evtx)|*.evt;*.evtx"));
    // filterIndex 1 selects the first filter in the open dialog, the event list file, since the
    // index counts from one here.
    QCOMPARE(form.dlgOpen.filterIndex, 1);
    // The logs of a system without a registry: the three standard ones, Application chosen.
    QCOMPARE(form.logChooser->count(), 3);
    for (int i = 0; i < 3; ++i)
      QCOMPARE(form.logChooser->itemText(i), (QStringList{"Application", "System", "Security"}[i]));
    QCOMPARE(form.logChooser->currentText(), QStringLiteral("Application"));
    QVERIFY(form.logChooser->isEnabled());
    QCOMPARE(form.dlgSave.defaultExt, QStringLiteral(".qmk"));
    QCOMPARE(form.dlgOpen.defaultExt, QStringLiteral(".qmk"));
    QVERIFY(form.pbRetrieval->isHidden());
    QVERIFY(form.btnCancel->isHidden());
  }

  void gridColumnsAndSettings() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    QTableView *grid = form.grdEvents;
    const struct {
      const char *caption;
      int width;
      bool hidden;
    } columns[] = {{"", 40, false},          {"Date", 200, false}, {"Category", 80, false},
                   {"Source", 320, false},   {"Event", 79, false}, {"User", 300, false},
                   {"Computer", 120, false}, {"Details", 8, true}};
    QCOMPARE(grid->model()->columnCount(), 8);
    for (int col = 0; col < 8; ++col) {
      QCOMPARE(grid->model()->headerData(col, Qt::Horizontal).toString(),
               QString::fromLatin1(columns[col].caption));
      QCOMPARE(form.grdEvents->grid().column(col).Width, columns[col].width);
      // A hidden column reports a width of 0 in the view, so only visible columns are compared
      // there. The grid's own Width keeps the designed value for every column.
      if (!columns[col].hidden)
        QCOMPARE(grid->columnWidth(col), columns[col].width);
      QCOMPARE(grid->isColumnHidden(col), columns[col].hidden);
    }
    QCOMPARE(grid->horizontalHeader()->height(), 26);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 20);
    QVERIFY(grid->verticalHeader()->isHidden());
    QVERIFY(!grid->showGrid());
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(grid->isSortingEnabled());
    // A section of -1 means no sort indicator: rows start in the order they were read.
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), -1);
    // The inactive highlight matches the active one, so a selected row looks the same after the
    // grid loses focus.
    QCOMPARE(grid->palette().color(QPalette::Inactive, QPalette::Highlight),
             grid->palette().color(QPalette::Active, QPalette::Highlight));
  }

  void eventPictures() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    QCOMPARE(form.imgEvents.size(), QSize(16, 16));
    // Three pictures are held. Indexes 3 and 4, the audit types, give null pictures, which is why
    // audit rows show none in the grid.
    QCOMPARE(form.imgEvents.count(), 3);
    // The colour in the middle of each picture tells which it is; the corners are clear.
    const struct {
      int index;
      int hue;
    } pictures[] = {{0, 0}, {1, 43}, {2, 214}};
    for (const auto &p : pictures) {
      const QImage image = form.imgEvents.picture(p.index).toImage();
      QCOMPARE(image.size(), QSize(16, 16));
      QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
      // Sampled beside the sign drawn on the shape.
      const QColor colour = image.pixelColor(p.index == 1 ? 5 : 3, p.index == 1 ? 12 : 8);
      QVERIFY2(std::abs(colour.hsvHue() - p.hue) < 12,
               qPrintable(QStringLiteral("picture %1 hue %2").arg(p.index).arg(colour.hsvHue())));
    }
    QVERIFY(form.imgEvents.picture(3).isNull());
    QVERIFY(form.imgEvents.picture(4).isNull());
  }

  void geometryAtDesignedSize() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // At its designed size the window is 866 by 579. The panel places below add up to that: 758 +
    // 108 across, and 531 + 19 + 29 down.
    QCOMPARE(form.size(), QSize(866, 579));
    const struct {
      QWidget *control;
      QWidget *within;
      QRect place;
    } places[] = {
        {form.pnlMain, &form, {0, 0, 758, 531}},
        {form.pnlButtons, &form, {758, 0, 108, 531}},
        {form.pnlVersion, &form, {0, 531, 866, 19}},
        {form.pnlCopyright, &form, {0, 550, 866, 29}},
        {form.pnlFilter, form.pnlMain, {0, 0, 758, 50}},
        {form.edtFilter, form.pnlFilter, {104, 13, 443, 28}},
        {form.logChooser, form.pnlFilter, {553, 13, 200, 28}},
        {form.pnlCount, form.pnlMain, {0, 486, 758, 45}},
        {form.pnlInformation, form.pnlMain, {0, 50, 758, 436}},
        {form.splInformation, form.pnlInformation, {0, 0, 758, 436}},
        {form.pnlGrid, form.splInformation, {0, 0, 758, 310}},
        {form.grdEvents, form.pnlGrid, {5, 5, 748, 300}},
        {form.pnlDetails, form.splInformation, {0, 317, 758, 119}},
        {form.mmoDetails, form.pnlDetails, {5, 5, 748, 109}},
        {form.btnGetEvents, form.pnlButtons, {9, 13, 93, 31}},
        {form.btnLoad, form.pnlButtons, {9, 49, 93, 31}},
        {form.btnSave, form.pnlButtons, {9, 85, 93, 31}},
        {form.btnExit, form.pnlButtons, {9, 121, 93, 31}},
        {form.img1, form.pnlButtons, {15, 445, 80, 80}},
    };
    for (const auto &p : places)
      QCOMPARE(placeIn(p.control, p.within), p.place);
    QCOMPARE(form.lblFilterCaption->pos(), QPoint(8, 16));
    QCOMPARE(form.lbl1->pos(), QPoint(8, 6));
    QCOMPARE(form.lblStatus->pos(), QPoint(72, 6));
    // The status label sizes itself to its text rather than taking a fixed width.
    QCOMPARE(form.lblStatus->size(), form.lblStatus->sizeHint());
    QCOMPARE(form.splInformation->handleWidth(), 7);
  }

  void geometryAfterWidening() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(866 + 300, 579 + 100);
    // The size is awaited, because the window manager can apply a resize later than asked.
    QTRY_COMPARE(form.size(), QSize(1166, 679));
    // The filter box and the grid stretch; the buttons keep their width at the right; the
    // emblem stays at the foot of the button column; the grid pane takes the new height.
    QCOMPARE(placeIn(form.edtFilter, form.pnlFilter), QRect(104, 13, 743, 28));
    QCOMPARE(placeIn(form.logChooser, form.pnlFilter), QRect(853, 13, 200, 28));
    QCOMPARE(placeIn(form.pnlButtons, &form), QRect(1058, 0, 108, 631));
    QCOMPARE(placeIn(form.btnGetEvents, form.pnlButtons), QRect(9, 13, 93, 31));
    QCOMPARE(placeIn(form.btnExit, form.pnlButtons), QRect(9, 121, 93, 31));
    QCOMPARE(placeIn(form.img1, form.pnlButtons), QRect(15, 545, 80, 80));
    QCOMPARE(placeIn(form.grdEvents, form.pnlGrid), QRect(5, 5, 1048, 400));
    QCOMPARE(form.mmoDetails->height(), 109);
    QCOMPARE(placeIn(form.pnlCopyright, &form), QRect(0, 650, 1166, 29));
    QCOMPARE(form.lblStatus->pos(), QPoint(72, 6));
    QVERIFY(form.grdEvents->isColumnHidden(colDetails));
  }

  void tabOrder() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.edtFilter->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form.edtFilter);
    // Tab walks these controls in turn and wraps from Exit back to the filter box.
    const QList<QWidget *> order = {form.logChooser,   form.grdEvents, form.mmoDetails,
                                    form.btnGetEvents, form.btnLoad,   form.btnSave,
                                    form.btnExit,      form.edtFilter};
    for (QWidget *next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
  }

  void getEventsListsEveryRecordNewestFirst() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    StatusWatcher status(form.lblStatus);
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(allRows(form).size(), 7);
    for (int row = 0; row < 7; ++row)
      QCOMPARE(rowTexts(form, row), kSampleRows[row]);
    // Exactly two status texts are painted: the wait text, then the result. The result is painted
    // while the busy cursor is still on.
    QCOMPARE(status.seen.size(), 2u);
    QCOMPARE(status.seen[0].text,
             QStringLiteral("Retrieving Applications events.....please wait."));
    QCOMPARE(status.seen[1].text, QStringLiteral("Retrieved 7 events."));
    QCOMPARE(status.seen[1].cursor, busyCursor);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 7 events."));
    expectSettled(form);
    expectComponentEmpty(form);
    QVERIFY(dialogs->messages.empty());
    // Audit rows show no picture; the others their type's.
    const QAbstractItemModel *model = form.grdEvents->model();
    for (int row = 0; row < 7; ++row) {
      // The first cell holds the type number. Types 0 to 2 have a picture; audit success (3) and
      // audit failure (4) have none, and no cell shows the number as text.
      const int type = kSampleRows[row][0].toInt();
      const QVariant picture = model->index(row, colStatus).data(Qt::DecorationRole);
      QCOMPARE(picture.isValid(), type <= 2);
      QVERIFY(!model->index(row, colStatus).data(Qt::DisplayRole).isValid());
    }
  }

  void getEventsReplacesRowsAndReadsTheApplicationLog() {
    // Rows of an earlier retrieval go, also when the new read yields nothing.
    TestRoot full(sampleEvents());
    TestRoot none({}); // a log without records
    DialogScript dialogs;
    {
      TfrmMain form(full.platform());
      form.btnGetEvents->click();
      waitForRetrieval(form);
      form.btnGetEvents->click();
      waitForRetrieval(form);
      QCOMPARE(form.grdEvents->model()->rowCount(), 7); // not 14
    }
    TfrmMain form(none.platform());
    // Three blank rows are added by hand, so the test can see that a read yielding no records
    // still clears them.
    form.grdEvents->grid().AddRow(3);
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.grdEvents->model()->rowCount(), 0);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 0 events."));
    QCOMPARE(form.EventLog->SourceName(), std::u16string(u"Application"));
    // ExpandMessages starts false, as startState checks, and the retrieval switches it on.
    QCOMPARE(form.EventLog->ExpandMessages(), true);
    expectSettled(form);
    expectComponentEmpty(form);
  }

  void filterCases_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("sources");
    // Matching is a case-insensitive substring search in the source name. Rows stay newest first,
    // so "backup" finds the two BackupAgent rows and "KUP" also finds MyKUPService.
    QTest::newRow("lower case, start") << "backup" << QStringList{"BackupAgent", "BackupAgent"};
    QTest::newRow("middle") << "KUP" << QStringList{"MyKUPService", "BackupAgent", "BackupAgent"};
    QTest::newRow("end, mixed case") << "aGeNt" << QStringList{"BackupAgent", "BackupAgent"};
    QTest::newRow("upper case filter, lower case source") << "DISK" << QStringList{"diskwatcher"};
    // A single blank matches only the sources that contain a blank: the two Security Sample rows
    // and Quillmark Sample.
    QTest::newRow("one blank") << " "
                               << QStringList{"Security Sample", "Security Sample",
                                              "Quillmark Sample"};
    QTest::newRow("matches nothing") << "zzz" << QStringList{};
    QTest::newRow("matches every record")
        << "e" << QStringList{"MyKUPService", "diskwatcher", "Security Sample", "Security Sample",
                              "BackupAgent",  "BackupAgent", "Quillmark Sample"};
  }

  void filterCases() {
    QFETCH(QString, filter);
    QFETCH(QStringList, sources);
    TestWindow window;
    auto &[root, dialogs, form] = window;
    StatusWatcher status(form.lblStatus);
    form.edtFilter->setText(filter);
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(column(form, colSource), sources);
    QCOMPARE(status.seen.front().text,
             QStringLiteral("Retrieving filtered Applications events.....please wait."));
    // A filtered read reports "Retrieved: N events." with a colon, while an unfiltered read has
    // none.
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved: %1 events.").arg(sources.size()));
    QCOMPARE(form.edtFilter->text(), filter);
    expectSettled(form);
    expectComponentEmpty(form);
  }

  // The filter box is read when the command starts: typing into it during the read changes
  // nothing of this listing.
  void filterIsReadOnceWhenTheRetrievalStarts() {
    // 20000 events make the read last long enough for the filter box to change while isRetrieving
    // is still true.
    TestWindow window(bulkEvents(20000));
    auto &[root, dialogs, form] = window;
    form.edtFilter->setText(QStringLiteral("bulk"));
    form.btnGetEvents->click();
    QVERIFY(form.isRetrieving());
    form.edtFilter->setText(QStringLiteral("zzz"));
    waitForRetrieval(form);
    // Every row matches "bulk", so all 20000 are listed even though the box reads "zzz" by the
    // time the read ends.
    QCOMPARE(form.grdEvents->grid().RowCount(), 20000);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved: 20000 events."));
    QCOMPARE(form.edtFilter->text(), QStringLiteral("zzz"));
    expectSettled(form);
  }

  void detailsPane() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // No row is selected after a read, so the pane starts empty.
    QCOMPARE(form.mmoDetails->Text(), QString());

    // A lone CR becomes CR LF; a CR LF stays one line break.
    form.grdEvents->selectRow(1);
    // The grid stores the two strings as "C:\r73", and the pane shows them as two lines with a CR
    // LF between.
    QCOMPARE(form.mmoDetails->Text(), QStringLiteral("C:\r\n73"));
    QCOMPARE(form.mmoDetails->toPlainText(), QStringLiteral("C:\n73"));
    form.grdEvents->selectRow(4);
    QCOMPARE(form.mmoDetails->Text(), QStringLiteral("Job failed.\r\nRetry later."));
    // Moving with the keyboard shows the details as a click does.
    form.grdEvents->setFocus();
    QTest::keyClick(form.grdEvents, Qt::Key_Down);
    // Down from row 4 goes to row 5, and the pane follows the move.
    QCOMPARE(form.grdEvents->SelectedRow(), 5);
    QCOMPARE(form.mmoDetails->Text(), QStringLiteral("D:\\Data\r\n4096"));
    // A click on a cell does it too.
    const QRect cell = form.grdEvents->visualRect(form.grdEvents->model()->index(0, colSource));
    QTest::mouseClick(form.grdEvents->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(form.grdEvents->SelectedRow(), 0);
    QCOMPARE(form.mmoDetails->Text(), QStringLiteral("Comma, and \"quotes\"|bar"));
    // An empty Details cell empties the pane.
    form.grdEvents->selectRow(3);
    QCOMPARE(form.mmoDetails->Text(), QString());
    // Home and End go to the first and the last row.
    form.grdEvents->setFocus();
    QTest::keyClick(form.grdEvents, Qt::Key_End);
    QCOMPARE(form.grdEvents->SelectedRow(), 6);
    QCOMPARE(form.mmoDetails->Text(), QStringLiteral("Service started."));
    QTest::keyClick(form.grdEvents, Qt::Key_Home);
    QCOMPARE(form.grdEvents->SelectedRow(), 0);
    // The pane does not keep the text of a row no longer listed: not after a new retrieval,
    // not after a load.
    form.grdEvents->selectRow(6);
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.mmoDetails->Text(), QString());
    // A new retrieval clears the selection as well as the pane, so no old row stays chosen.
    QCOMPARE(form.grdEvents->SelectedRow(), -1);
    const QString file = root.folder() + QStringLiteral("/details.qmk");
    dialogs->choose(file);
    form.btnSave->click();
    form.grdEvents->selectRow(4);
    QVERIFY(!form.mmoDetails->Text().isEmpty());
    dialogs->choose(file);
    form.btnLoad->click();
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
    // After a load the pane is empty again, even though a row had been selected before.
    QCOMPARE(form.mmoDetails->Text(), QString());
  }

  // The clear button shows every row the read listed; a filtered read listed only its own.
  void filterButtonEmptiesTheBoxOnly() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.edtFilter->setText("backup");
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QList<QStringList> rows = allRows(form);
    form.edtFilter->altButton()->click();
    QCOMPARE(form.edtFilter->text(), QString());
    QCOMPARE(allRows(form), rows);
    // A filtered read lists only the rows it let through, so clearing the box shows 2 of 2, not 7.
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Showing 2 of 2 events."));
    // The next retrieval then lists every record.
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
  }

  void saveAndLoadRoundTrip() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QString file = root.folder() + QStringLiteral("/events.qmk");
    dialogs->choose(file);
    form.btnSave->click();

    QCOMPARE(dialogs->fileDialogs.size(), 1u);
    const auto &save = dialogs->fileDialogs[0];
    const QString folder =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
    QCOMPARE(save.kind, FileDialog::Kind::Save);
    // The save dialog proposes the program's folder, with a trailing separator, and a file named
    // after the computer.
    QCOMPARE(save.initialDir, folder);
    QCOMPARE(save.fileName,
             folder + QString::fromStdU16String(GetLocalComputerName()) + QStringLiteral(".qmk"));
    QVERIFY(save.overwritePrompt);
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Information);
    QCOMPARE(dialogs->messages[0].text, QStringLiteral("The file %1 has been saved.").arg(file));
    // The confirmation is shown while the busy cursor is still on, before the command restores it.
    QCOMPARE(dialogs->messages[0].cursor, busyCursor);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("The file %1 has been saved.").arg(file));
    QVERIFY(QFileInfo::exists(file));
    expectSettled(form);

    // Load into a fresh window: the same rows; line breaks come back as CR LF.
    TfrmMain other(root.platform());
    StatusWatcher status(other.lblStatus);
    dialogs->choose(file);
    other.btnLoad->click();
    QCOMPARE(dialogs->fileDialogs.back().kind, FileDialog::Kind::Open);
    // It starts in the program's folder, not in the one last used.
    QCOMPARE(dialogs->fileDialogs.back().initialDir,
             QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator());
    QVERIFY(!dialogs->fileDialogs.back().overwritePrompt);
    QCOMPARE(dialogs->messages.back().text, QStringLiteral("File loaded."));
    QCOMPARE(dialogs->messages.back().cursor, busyCursor);
    QCOMPARE(status.seen.front().text,
             QStringLiteral("Please wait. Loading file: %1.....").arg(file));
    QCOMPARE(other.lblStatus->text(), QStringLiteral("The file %1 has been loaded.").arg(file));
    QList<QStringList> expected;
    // The expected details are built in three steps. CR LF is first collapsed to CR, so the final
    // CR to CR LF step does not double it, and '|' also turns into a line break. "C:\r73" comes
    // back as "C:\r\n73", and "Comma, and \"quotes\"|bar" comes back as "Comma, and
    // \"quotes\"\r\nbar".
    for (QStringList row : kSampleRows) {
      QString &details = row[colDetails];
      details.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
      details.replace(QLatin1Char('|'), QLatin1Char('\r'));
      details.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
      expected << row;
    }
    QCOMPARE(allRows(other), expected);
    expectSettled(other);
    // The open dialog keeps the file last chosen in it.
    other.btnLoad->click(); // no answer scripted: cancelled
    QCOMPARE(dialogs->fileDialogs.back().fileName, file);
  }

  void savingAnEmptyGrid() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    const QString file = root.folder() + QStringLiteral("/empty.qmk");
    dialogs->choose(file);
    form.btnSave->click();
    QCOMPARE(form.lblStatus->text(), QStringLiteral("The file %1 has been saved.").arg(file));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // An empty grid still writes the two-byte UTF-16 little-endian byte-order mark and nothing
    // else.
    QCOMPARE(saved.readAll(), QByteArray("\xFF\xFE", 2));
  }

  void cancelledDialogsChangeNothing() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QList<QStringList> rows = allRows(form);
    const QString status = form.lblStatus->text();
    // cancel() scripts one cancelled answer, so each of the two dialogs opens and is dismissed.
    dialogs->cancel();
    form.btnSave->click();
    dialogs->cancel();
    form.btnLoad->click();
    QCOMPARE(dialogs->fileDialogs.size(), 2u);
    QVERIFY(dialogs->messages.empty());
    QCOMPARE(allRows(form), rows);
    QCOMPARE(form.lblStatus->text(), status);
    expectSettled(form);
  }

  void failedLoadKeepsTheRowsBeforeTheBadLine() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QString file = root.folder() + QStringLiteral("/bad.qmk");
    QFile bad(file);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The third line's first field "2z" fails as a number. The rows of the first two lines are
    // listed, and the fourth line is never reached.
    const QString text =
        QStringLiteral("2,d1,c,s1,1,u,m,x\r\n1,d2,c,s2,2,u,m,y\r\n2z,d3,c,s3,3,u,m,z\r\n"
                       "0,d4,c,s4,4,u,m,w\r\n");
    bad.write("\xFF\xFE", 2);
    bad.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    bad.close();
    dialogs->choose(file);
    form.btnLoad->click();
    // The rows before the bad line stay, and the row being read with nothing set, its bad
    // number cell keeping 0; the grid paints; the error reaches the reporter; the status never
    // claims success.
    QCOMPARE(column(form, colSource), (QStringList{"s1", "s2", ""}));
    // The row being read when the error struck stays in the grid with all its cells unset, so its
    // type cell reads 0.
    QCOMPARE(column(form, colStatus), (QStringList{"2", "1", "0"}));
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    QCOMPARE(dialogs->messages[0].text, QStringLiteral("'2z' is not a valid integer value"));
    QCOMPARE(form.lblStatus->text(), QStringLiteral("The file %1 could not be loaded.").arg(file));
    // The cursor and the update bracket are restored, even though the load ended in an exception.
    QCOMPARE(Screen::cursor(), defaultCursor);
    QCOMPARE(form.grdEvents->grid().updateCount(), 0);
    QVERIFY(!form.grdEvents->grab().isNull());
    // A later Get Events fills the grid normally.
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
    expectSettled(form);
    expectComponentEmpty(form);
  }

  // A text file in UTF-8 is read as UTF-16: its first field becomes thousands of garbled
  // characters, of which the error box quotes only the start.
  // A file that is no event list at all (its first line fails) leaves the rows listed as they
  // were and says so, without quoting its garbled text.
  void loadOfAFileThatIsNoEventListKeepsTheRows_data() {
    QTest::addColumn<QByteArray>("content");
    QByteArray utf8;
    // 200 lines of UTF-8 read as UTF-16 give a first field thousands of characters long, and the
    // error must not quote it.
    for (int i = 0; i < 200; ++i)
      utf8 += "2,01/06/2021 23:59:59,0,MyKUPService,100,,TESTHOST,text of a line\r\n";
    QTest::newRow("UTF-8 text") << utf8;
    // The explicit length of 16 keeps the embedded zero bytes, which a C string would end at.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Little-endian text whose first field is no number.
    QTest::newRow("other text in the right encoding")
        << QByteArray(reinterpret_cast<const char *>(u"\uFEFFhello,world\r\n"), 28);
  }

  void loadOfAFileThatIsNoEventListKeepsTheRows() {
    QFETCH(QByteArray, content);
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QString title = form.windowTitle();
    const QString file = root.folder() + QStringLiteral("/text.qmk");
    QFile bad(file);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(content);
    bad.close();
    dialogs->choose(file);
    form.btnLoad->click();
    QCOMPARE(allRows(form).size(), 7);
    QCOMPARE(rowTexts(form, 0), kSampleRows[0]);
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    // The box and the status both use the same fixed sentence naming the file, and they quote none
    // of its content.
    QCOMPARE(dialogs->messages[0].text, QStringLiteral("%1 is not an event list file.").arg(file));
    QCOMPARE(form.lblStatus->text(), QStringLiteral("%1 is not an event list file.").arg(file));
    // A file that is refused does not change the window title either.
    QCOMPARE(form.windowTitle(), title);
    expectSettled(form);
  }

  void failedLoadOfAMissingFile() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QString file = root.folder() + QStringLiteral("/missing.qmk");
    dialogs->choose(file);
    form.btnLoad->click();
    QCOMPARE(form.grdEvents->model()->rowCount(), 7); // nothing was read: the rows stay
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("The file %1 could not be loaded.").arg(file));
    QCOMPARE(Screen::cursor(), defaultCursor);
    QCOMPARE(form.grdEvents->grid().updateCount(), 0);
  }

  void failedSaveToAnUnwritableTarget() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // The folder in the path does not exist, so opening the target fails and no file is created.
    const QString file = root.folder() + QStringLiteral("/no such folder/events.qmk");
    dialogs->choose(file);
    form.btnSave->click();
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("The file %1 could not be saved.").arg(file));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
    expectSettled(form);
    // A failed save leaves the window ready: the next read works and reports as usual.
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 7 events."));
  }

  void failedReadCleansUp() {
    TestRoot root({}, false);
    FailingEventLogService failing;
    Platform platform = root.platform();
    // Only the event log service is replaced; the rest of the offline platform stays in use.
    platform.eventLog = &failing;
    TfrmMain form(platform);
    DialogScript dialogs;
    // The two blank rows show that the grid is emptied even when the read fails at once.
    form.grdEvents->grid().AddRow(2);
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    QCOMPARE(dialogs->messages[0].text, QStringLiteral("The disk is on fire."));
    // The status prefixes the exception's text with "Retrieving events failed: ", while the box
    // shows the text alone.
    QCOMPARE(form.lblStatus->text(),
             QStringLiteral("Retrieving events failed: The disk is on fire."));
    expectSettled(form);
    expectComponentEmpty(form);
  }

  void failureWhileRowsAreListedStopsTheReadFirst_data() {
    QTest::addColumn<int>("failAt");
    // Early, while the read still runs ahead and waits for room in the stream; and late, near
    // the end of the read.
    QTest::newRow("11th row") << 11;
    QTest::newRow("4000th row") << 4000;
  }

  void failureWhileRowsAreListedStopsTheReadFirst() {
    QFETCH(int, failAt);
    TestWindow window(bulkEvents(5000));
    auto &[root, dialogs, form] = window;
    setRegionalFormats(std::make_shared<FailingDateFormats>(failAt));
    // If a check returns early, the guard puts the pinned formats back, so later tests do not get
    // the failing formats.
    const auto restore = qScopeGuard([] { pinRegionalSettings(); });
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // The error reaches the user; the rows listed before it stay; the window is usable.
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    QCOMPARE(dialogs->messages[0].text, QStringLiteral("The date format is broken."));
    // failAt rows stay in the grid: the rows before the failing date, and the row whose date
    // failed. The row before that one is fully filled.
    QCOMPARE(form.grdEvents->grid().RowCount(), failAt);
    QCOMPARE(form.grdEvents->grid().Cell(colSource, failAt - 2).AsString(), u"Bulk");
    expectSettled(form);
    expectComponentEmpty(form);
    // The pinned formats are set back before the second read, so that it lists all 5000 rows.
    pinRegionalSettings();
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.grdEvents->grid().RowCount(), 5000);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 5000 events."));
    expectSettled(form);
  }

  void readFailuresReachTheUser_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    // %1 stands for the missing folder and %2 for the test root. They are filled in below, so each
    // row's reason can name its own folder.
    QTest::newRow("system folder missing") << "no folder"
                                           << "system root %1: no such folder";
    // The words of quillmark-dump --root: the service's reason naming the file, then the code's.
    QTest::newRow("log cut inside its header")
        << "truncated"
        << "cannot open log Application: %2/System32/config/AppEvent.Evt: not a classic event "
           "log (bad header) (not an event log or corrupt (error 1500))";
    QTest::newRow("no log file")
        << "no log"
        << "cannot open log Application: no default file System32/config/AppEvent.Evt inside the "
           "system root %2 (missing, or a link leading out of it) (file not found (error 2))";
  }

  void readFailuresReachTheUser() {
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    // The "no log" row builds its root without the log file. The other rows have one, which the
    // "truncated" row then cuts short.
    TestWindow window(bulkEvents(50), damage != QStringLiteral("no log"));
    auto &[root, dialogs, rootForm] = window;
    const QString log = root.folder() + QStringLiteral("/System32/config/AppEvent.Evt");
    if (damage == QStringLiteral("truncated"))
      // Cut inside the header: nothing of the log can be trusted or recovered.
      QVERIFY(QFile::resize(log, 20));
    // A window on a folder that is not there.
    const QString gone = root.folder() + QStringLiteral("/gone");
    OfflineSystem goneSystem(gone.toStdString());
    Platform gonePlatform;
    goneSystem.install(gonePlatform);
    // A second window is built on a folder that does not exist. Only the "no folder" row uses it;
    // the other rows use the window on the real root.
    TfrmMain goneForm(gonePlatform);
    TfrmMain &form = damage == QStringLiteral("no folder") ? goneForm : rootForm;
    form.setSystemFolder(damage == QStringLiteral("no folder") ? gone : root.folder());
    if (reason.contains(QStringLiteral("%1")))
      reason = reason.arg(gone);
    // replace is used here so that %2 is filled in wherever it stands, after %1 has been replaced
    // only in the rows that contain it.
    reason.replace(QStringLiteral("%2"), root.folder());

    form.grdEvents->grid().AddRow(2);
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // The reason names the file as the system spells its path, separators included.
    QCOMPARE(QDir::fromNativeSeparators(form.lblStatus->text()),
             QDir::fromNativeSeparators(QStringLiteral("Retrieving events failed: ") + reason));
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    // The box shows the reason with its first letter in capitals and a full stop added, while the
    // status keeps it unchanged after the prefix.
    QCOMPARE(QDir::fromNativeSeparators(dialogs->messages[0].text),
             QDir::fromNativeSeparators(reason.left(1).toUpper() + reason.mid(1) + '.'));
    // Unlike the saved-file confirmation, the error box appears after the cursor has been
    // restored.
    QCOMPARE(dialogs->messages[0].cursor, defaultCursor);
    QCOMPARE(form.grdEvents->model()->rowCount(), 0);
    expectSettled(form);
    expectComponentEmpty(form);
  }

  // A log with damaged records lists the intact ones and says how many it passed over.
  void damagedRecordsAreCountedInTheStatus() {
    TestWindow window(bulkEvents(50));
    auto &[root, dialogs, form] = window;
    const QString log = root.folder() + QStringLiteral("/System32/config/AppEvent.Evt");
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Spoil the signatures of the 3rd and 7th records ("LfLe" after each record's length).
    int at = 0x30;
    for (int i = 0; i < 7; ++i) {
      const quint32 length =
          le::u32(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + at);
      if (i == 2 || i == 6)
        bytes[at + 4] = 'X';
      at += int(length);
    }
    QVERIFY(file.seek(0));
    // The whole file is written back over itself, and the comparison checks that every byte was
    // written.
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.grdEvents->grid().RowCount(), 48);
    QCOMPARE(form.lblStatus->text(),
             QStringLiteral("Retrieved 48 events. 2 records lost to damage."));
    QVERIFY(dialogs->messages.empty());
    expectSettled(form);
  }

  void aReadThatFailsHalfwayKeepsItsRows() {
    // The log's second read fails for good: the records of the first stay listed.
    class HalfwayService : public EventLogService {
    public:
      explicit HalfwayService(EventLogService &inner) : inner_(inner) {}
      EventLogHandle open(const std::u16string &m, const std::u16string &l) override {
        // The count is reset on each open, so the second read after every open fails.
        reads_ = 0;
        return inner_.open(m, l);
      }
      EventLogHandle openBackup(const std::u16string &p) override { return inner_.openBackup(p); }
      bool read(EventLogHandle log, std::uint32_t flags, std::uint32_t offset, void *buffer,
                std::uint32_t size, std::uint32_t &bytesRead, std::uint32_t &needed) override {
        if (++reads_ == 2) {
          bytesRead = 0;
          // A failed read reports no bytes and keeps kErrorGenFailure for lastError, and that code
          // is the one the status names.
          error_ = kErrorGenFailure;
          return false;
        }
        const bool ok = inner_.read(log, flags, offset, buffer, size, bytesRead, needed);
        error_ = inner_.lastError();
        return ok;
      }
      bool close(EventLogHandle log) override { return inner_.close(log); }
      std::uint32_t lastError() const override { return error_; }

    private:
      EventLogService &inner_;
      int reads_ = 0;
      std::uint32_t error_ = 0;
    };
    TestRoot root(bulkEvents(2000));
    HalfwayService halfway(*root.platform().eventLog);
    Platform platform = root.platform();
    platform.eventLog = &halfway;
    TfrmMain form(platform);
    DialogScript dialogs;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const int rows = form.grdEvents->model()->rowCount();
    // Some rows but not all must remain: the records of the first read are kept, and the failure
    // stops the rest.
    QVERIFY2(rows > 0 && rows < 2000, qPrintable(QString::number(rows)));
    QCOMPARE(form.lblStatus->text(),
             QStringLiteral("Retrieving events failed: cannot read log Application: error 31"));
    QCOMPARE(dialogs->messages.size(), 1u);
    expectSettled(form);
  }

  void spaceAndEnterOnAButtonNeverReachExit_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
  }

  void spaceAndEnterOnAButtonNeverReachExit() {
    QFETCH(int, key);
    TestWindow window;
    auto &[root, dialogs, form] = window;
    QVERIFY(window.showActive());
    form.btnGetEvents->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form.btnGetEvents);
    QList<QWidget *> focusDuring;
    // Records which control has focus each time a retrieval's wait text is painted, which is while
    // the command runs.
    StatusWatcher status(form.lblStatus, [&](const QString &text) {
      if (text.startsWith(QStringLiteral("Retrieving")))
        focusDuring << QApplication::focusWidget();
    });
    for (int round = 1; round <= 3; ++round) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
      waitForRetrieval(form);
      QTRY_COMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 7 events."));
      QVERIFY(form.isVisible());
      QCOMPARE(QApplication::focusWidget(), form.btnGetEvents);
      // Both the seen texts and the label are reset. Otherwise the next round's QTRY_COMPARE would
      // pass at once on the previous round's "Retrieved 7 events.".
      status.seen.clear();
      form.lblStatus->setText(QString());
    }
    QCOMPARE(focusDuring.size(), 3);
    // Focus never moved to Exit during a retrieval, so a repeated key could not land on it.
    QVERIFY(!focusDuring.contains(form.btnExit));
    // Enter on the focused Load button opens its dialog, as Space does.
    form.btnLoad->setFocus();
    QTest::keyClick(form.btnLoad, Qt::Key(key));
    QTRY_COMPARE(dialogs->fileDialogs.size(), 1u);
    QCOMPARE(dialogs->fileDialogs[0].kind, FileDialog::Kind::Open);
  }

  void keyboardShortcutsAndTooltips() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    QVERIFY(window.showActive());
    form.grdEvents->setFocus();
    QTest::keyClick(&form, Qt::Key_F5);
    waitForRetrieval(form);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 7 events."));
    // Ctrl+F goes to the filter box; Enter there lists the matching events.
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), form.edtFilter);
    QTest::keyClicks(form.edtFilter, QStringLiteral("backup"));
    QTest::keyClick(form.edtFilter, Qt::Key_Return);
    // Enter in the filter box filters the rows already listed and starts no read, so isRetrieving
    // is false at once.
    QVERIFY(!form.isRetrieving()); // the listed rows are filtered, the log is not read
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Showing 2 of 7 events."));
    QCOMPARE(QApplication::focusWidget(), form.edtFilter);
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    // Neither dialog has a scripted answer, so both are opened and cancelled, and are recorded in
    // the order of the shortcuts.
    QCOMPARE(dialogs->fileDialogs.size(), 2u);
    QCOMPARE(dialogs->fileDialogs[0].kind, FileDialog::Kind::Save);
    QCOMPARE(dialogs->fileDialogs[1].kind, FileDialog::Kind::Open);
    for (const auto &[control, keys] :
         {std::pair<QWidget *, const char *>{form.btnGetEvents, "(F5)"},
          {form.btnLoad, "(Ctrl+O)"},
          {form.btnSave, "(Ctrl+S)"},
          {form.edtFilter, "(Ctrl+F"},
          {form.logChooser, "(Ctrl+L)"},
          {form.btnCancel, "(Esc)"}})
      QVERIFY2(control->toolTip().contains(QLatin1String(keys)), qPrintable(control->toolTip()));
  }

  void copyAndFilterOnTheSelectedRow() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    QVERIFY(window.showActive());
    form.btnGetEvents->click();
    waitForRetrieval(form);
    form.grdEvents->selectRow(4);
    form.grdEvents->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(form.grdEvents, Qt::Key_C, Qt::ControlModifier);
    // The copy puts one "Name: value" line per visible column, then a blank line, then the
    // description. An empty user still has its line.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Type: Error\r\nDate: 14/03/2020\r\nCategory: 3\r\nSource: "
                            "BackupAgent\r\nEvent: 9\r\nUser: \r\nComputer: TESTHOST\r\n\r\n"
                            "Job failed.\r\nRetry later."));
    // The context menu's actions.
    QStringList actions;
    for (QAction *action : form.grdEvents->actions())
      actions << action->text();
    QCOMPARE(actions, (QStringList{"Copy", "Filter on this source"}));
    QCOMPARE(form.grdEvents->contextMenuPolicy(), Qt::ActionsContextMenu);
    form.grdEvents->selectRow(1);
    // The second action, Filter on this source, writes a source term for the selected row and
    // filters the listed rows without a read.
    form.grdEvents->actions()[1]->trigger();
    QVERIFY(!form.isRetrieving()); // the listed rows are filtered, the log is not read
    QCOMPARE(form.edtFilter->text(), QStringLiteral("source:\"diskwatcher\""));
    QCOMPARE(column(form, colSource), QStringList{"diskwatcher"});
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Showing 1 of 7 events."));
    // The selected event stays selected; a quote in the name is doubled inside the quotes.
    QCOMPARE(form.grdEvents->SelectedRow(), 1);
    // The source is changed to one that holds quotes, then every row is shown again before
    // filtering on it.
    form.grdEvents->grid().SetCells(colSource, 0, u"Say \"hi\"");
    form.edtFilter->clear();
    form.edtFilterAltBtnClick();
    form.grdEvents->selectRow(0);
    form.grdEvents->actions()[1]->trigger();
    // Each quote inside the name is doubled within the surrounding quotes: Say "hi" becomes
    // source:"Say ""hi""".
    QCOMPARE(form.edtFilter->text(), QStringLiteral("source:\"Say \"\"hi\"\"\""));
    QCOMPARE(column(form, colSource), QStringList{"Say \"hi\""});
  }

  // Enter in the filter box filters the rows listed without reading the log; Get Events with
  // the same text lists the same events, through the same query.
  void viewFilterHidesRowsWithoutARead_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("sources");
    QTest::newRow("type") << "type:error" << QStringList{"BackupAgent"};
    QTest::newRow("types") << "type:warning,error" << QStringList{"BackupAgent", "BackupAgent"};
    // The id term compares the shown event number, without the qualifier bits. 0x40000064 is
    // matched by id:100.
    QTest::newRow("id, qualifier bits not shown")
        << "id:100" << QStringList{"MyKUPService", "Quillmark Sample"};
    QTest::newRow("id range") << "id:4624-4625"
                              << QStringList{"Security Sample", "Security Sample"};
    QTest::newRow("text word") << "text:STARTED" << QStringList{"Quillmark Sample"};
    QTest::newRow("text phrase over a line break")
        << "text:\"job failed\"" << QStringList{"BackupAgent"};
    QTest::newRow("plain word and term") << "backup type:warning" << QStringList{"BackupAgent"};
    QTest::newRow("after") << "after:2021-01-01" << QStringList{"MyKUPService"};
    // Dates in the filter may also be written the way the list shows them. before:15/03/2020
    // leaves out the 15/03/2020 10:00 event.
    QTest::newRow("before, as the list shows dates")
        << "before:15/03/2020" << QStringList{"BackupAgent", "BackupAgent", "Quillmark Sample"};
    QTest::newRow("user") << "user:S-1-5-18" << QStringList{"Quillmark Sample"};
    QTest::newRow("plain source words") << "disk" << QStringList{"diskwatcher"};
    QTest::newRow("nothing") << "id:7" << QStringList{};
  }

  void viewFilterHidesRowsWithoutARead() {
    QFETCH(QString, filter);
    QFETCH(QStringList, sources);
    TestWindow window;
    auto &[root, dialogs, form] = window;
    QVERIFY(window.showActive());
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QList<QStringList> every = allRows(form);
    form.edtFilter->setFocus();
    form.edtFilter->setText(filter);
    QTest::keyClick(form.edtFilter, Qt::Key_Return);
    QVERIFY(!form.isRetrieving());
    QCOMPARE(column(form, colSource), sources);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Showing %1 of 7 events.").arg(sources.size()));
    // The view filter only hides rows; the grid still holds all seven.
    QCOMPARE(form.grdEvents->grid().RowCount(), 7); // hidden, not removed
    // The clear button shows every row again, in their order.
    form.edtFilter->altButton()->click();
    QVERIFY(!form.isRetrieving());
    QCOMPARE(allRows(form), every);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Showing 7 of 7 events."));
    // Get Events with the text lists what the query lets through.
    form.edtFilter->setText(filter);
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(column(form, colSource), sources);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved: %1 events.").arg(sources.size()));
    // F5 reads the log again, with the text in the box.
    form.grdEvents->setFocus();
    QTest::keyClick(&form, Qt::Key_F5);
    // F5 always reads the log, unlike Enter in the box.
    QVERIFY(form.isRetrieving());
    waitForRetrieval(form);
    QCOMPARE(column(form, colSource), sources);
  }

  // A text that cannot be read says why and hides nothing, in the listed rows as in a read.
  void badFilterTermHidesNothing() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    form.edtFilter->setText(QStringLiteral("type:error"));
    // applyViewFilter is the same routine that Enter in the box runs.
    form.applyViewFilter();
    QCOMPARE(form.grdEvents->model()->rowCount(), 1);
    form.edtFilter->setText(QStringLiteral("id:abc"));
    form.applyViewFilter();
    // A term that cannot be read hides nothing. The status says why, then counts the rows shown.
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
    QVERIFY2(form.lblStatus->text().startsWith(QStringLiteral("Filter not applied: ")),
             qPrintable(form.lblStatus->text()));
    QVERIFY2(form.lblStatus->text().endsWith(QStringLiteral(". Showing 7 of 7 events.")),
             qPrintable(form.lblStatus->text()));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
    // The same unreadable text given to Get Events reads every record and puts the reason after
    // the count.
    QVERIFY2(form.lblStatus->text().startsWith(
                 QStringLiteral("Retrieved: 7 events. Filter not applied: ")),
             qPrintable(form.lblStatus->text()));
  }

  // The rows of a file are filtered as those of a read, and come back without a read; Save
  // writes the rows shown.
  void loadedRowsAreFilteredAndComeBack() {
    const QString file = [&] {
      TestWindow window;
      auto &[root, dialogs, form] = window;
      form.btnGetEvents->click();
      waitForRetrieval(form);
      // The folder is static, so the saved file outlives the window and its root, which go away
      // when the lambda returns.
      static QTemporaryDir dir;
      const QString name = dir.path() + QStringLiteral("/all.qmk");
      dialogs->choose(name);
      form.btnSave->click();
      return name;
    }();
    // This window has no log, so every row it shows must come from the file.
    TestWindow window({}, false); // no log to read
    auto &[root, dialogs, form] = window;
    dialogs->choose(file);
    form.btnLoad->click();
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
    const QList<QStringList> every = allRows(form);
    // The file keeps no record numbers, qualifiers or data; the details say so.
    form.grdEvents->selectRow(1);
    form.showSelectedEventDetails();
    auto *details = form.findChild<EventDetailsDialog *>();
    QVERIFY(details != nullptr);
    QVERIFY2(details->detailsText().contains(QLatin1String(
                 "Record number: not available (the row was loaded from a file, which does not "
                 "keep it)\r\n")),
             qPrintable(details->detailsText()));
    QVERIFY(details->detailsText().endsWith(QLatin1String(
        "\r\n\r\nData: not available (the row was loaded from a file, which does not keep it)")));
    details->close();
    // Two terms apply together: only the warning of 10/02/2020 is both of the types asked for and
    // before 1 March 2020.
    form.edtFilter->setText(QStringLiteral("type:error,warning before:2020-03-01"));
    emit form.edtFilter->returnPressed();
    QVERIFY(!form.isRetrieving());
    QCOMPARE(column(form, colEvent), QStringList{"512"});
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Showing 1 of 7 events."));
    // Sorting keeps the filter.
    form.edtFilter->setText(QStringLiteral("backup"));
    emit form.edtFilter->returnPressed();
    clickHeader(form, colEvent);
    // Sorting by event number reorders only the rows left by the filter: 9, then 512.
    QCOMPARE(column(form, colEvent), (QStringList{"9", "512"}));
    // Save writes the rows shown.
    const QString part = root.folder() + QStringLiteral("/part.qmk");
    dialogs->choose(part);
    // Only the two shown rows go into part.qmk, as its reload further down shows.
    form.btnSave->click();
    form.edtFilter->altButton()->click();
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Showing 7 of 7 events."));
    // The rows keep the order the header gave them, and the header says so.
    QCOMPARE(form.grdEvents->horizontalHeader()->sortIndicatorSection(), int(colEvent));
    // Clearing the box keeps the sort by event number over all seven rows, so the two 100s sit
    // side by side.
    QCOMPARE(column(form, colEvent),
             (QStringList{"9", "100", "100", "512", "1001", "4624", "4625"}));
    dialogs->choose(part);
    form.btnLoad->click();
    QCOMPARE(column(form, colEvent), (QStringList{"9", "512"}));
    // A file loaded with text in the box is filtered by it.
    form.edtFilter->setText(QStringLiteral("id:9"));
    dialogs->choose(file);
    form.btnLoad->click();
    // The loaded file holds seven rows, and the text already in the box hides all but event 9.
    QCOMPARE(column(form, colEvent), QStringList{"9"});
    QCOMPARE(form.grdEvents->grid().RowCount(), 7);
    form.edtFilter->altButton()->click();
    QCOMPARE(allRows(form), every);
  }

  // Double-click or Enter on a row opens the event's details; Esc closes them.
  void detailsDialogShowsTheWholeEvent() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    QVERIFY(window.showActive());
    form.btnGetEvents->click();
    waitForRetrieval(form);
    form.grdEvents->selectRow(4);
    form.grdEvents->setFocus();
    // Counts rowActivated for both ways of opening the details: Enter and double-click.
    QSignalSpy activated(form.grdEvents, &EventGridView::rowActivated);
    QTest::keyClick(form.grdEvents, Qt::Key_Return);
    QCOMPARE(activated.size(), 1);
    EventDetailsDialog *dialog = form.findChild<EventDetailsDialog *>();
    QVERIFY(dialog != nullptr);
    QTRY_VERIFY(dialog->isVisible());
    const QString text = dialog->detailsText();
    for (const char *part :
         {"Type: Error\r\n", "Date: 14/03/2020 (local time)\r\n", "Source: BackupAgent\r\n",
          "Category: 3\r\n", "Event: 9 (qualifiers 0)\r\n", "User: \r\n", "Computer: TESTHOST\r\n",
          "Record number: 3\r\n", "\r\n\r\nJob failed.\r\nRetry later.\r\n\r\nData: none"})
      QVERIFY2(text.contains(QLatin1String(part)), qPrintable(text));
    QCOMPARE(dialog->text()->toPlainText(), QString(text).replace(QStringLiteral("\r\n"), "\n"));
    QVERIFY(dialog->text()->isReadOnly());
    // Copy gives the row's copied text and then the data.
    QGuiApplication::clipboard()->clear();
    dialog->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             form.selectedEventText() + QStringLiteral("\r\n\r\nData: none"));
    QPointer<EventDetailsDialog> open = dialog;
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(open.isNull());
    // A double-click opens them too, for the row clicked.
    const QRect cell = form.grdEvents->visualRect(form.grdEvents->model()->index(6, colSource));
    QTest::mouseClick(form.grdEvents->viewport(), Qt::LeftButton, {}, cell.center());
    // A single click selects row 6 first, so the double-click opens the details of that row.
    QTest::mouseDClick(form.grdEvents->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(activated.size(), 2);
    dialog = form.findChild<EventDetailsDialog *>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->detailsText().contains(QLatin1String("Source: Quillmark Sample\r\n")));
    QVERIFY(dialog->detailsText().contains(QLatin1String("Event: 100 (qualifiers 16384)\r\n")));
    QVERIFY(dialog->detailsText().contains(QLatin1String("Record number: 1\r\n")));
    open = dialog;
    dialog->close();
    QTRY_VERIFY(open.isNull());
    // Filtered and sorted, a row still shows its own record's number, qualifiers and data.
    form.edtFilter->setText(QStringLiteral("source:BackupAgent"));
    form.applyViewFilter();
    clickHeader(form, colEvent);
    QCOMPARE(column(form, colEvent), (QStringList{"9", "512"}));
    form.grdEvents->selectRow(1);
    form.showSelectedEventDetails();
    dialog = form.findChild<EventDetailsDialog *>();
    QVERIFY(dialog != nullptr);
    // The four data bytes take 12 characters and are padded with 38 blanks to the 50 before the
    // text, the same layout as the dialog's own dump.
    const QString dumped = QStringLiteral("\r\n\r\nData: 4 bytes\r\n0000  44 3A 00 10 ") +
                           QString(38, QLatin1Char(' ')) + QStringLiteral("D:..");
    for (const QString &part : {QStringLiteral("Event: 512 (qualifiers 32768)\r\n"),
                                QStringLiteral("Record number: 2\r\n"), dumped})
      QVERIFY2(dialog->detailsText().contains(part), qPrintable(dialog->detailsText()));
    dialog->close();
    form.edtFilter->altButton()->click();
    // The pane below the grid shows the description and takes no typing.
    QVERIFY(form.mmoDetails->isReadOnly());
    const QString shown = form.mmoDetails->Text();
    form.mmoDetails->setFocus();
    QTest::keyClicks(form.mmoDetails, QStringLiteral("typed"));
    QCOMPARE(form.mmoDetails->Text(), shown);
  }

  // End and Home move to the last and the first row and keep the grid where it was sideways.
  void endAndHomeDoNotScrollSideways() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    QVERIFY(window.showActive());
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QScrollBar *sideways = form.grdEvents->horizontalScrollBar();
    QVERIFY(sideways->maximum() > 0); // the columns are wider than the grid
    // The current cell is put in the Date column, so the horizontal position is the one End and
    // Home must keep.
    form.grdEvents->setCurrentIndex(form.grdEvents->model()->index(2, colDate));
    form.grdEvents->setFocus();
    QCOMPARE(sideways->value(), 0);
    QTest::keyClick(form.grdEvents, Qt::Key_End);
    QCOMPARE(form.grdEvents->SelectedRow(), 6);
    QCOMPARE(sideways->value(), 0);
    QTest::keyClick(form.grdEvents, Qt::Key_Home);
    QCOMPARE(form.grdEvents->SelectedRow(), 0);
    QCOMPARE(sideways->value(), 0);
  }

  // The Date column in UTC: its header says so, the copy and the filter's times follow it, and
  // event list files keep local time.
  void utcDatesSwitch() {
#ifdef _WIN32
    QSKIP("Windows takes its zone from the system, not from TZ while the program runs");
#endif
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The guard puts the time zone back whichever way the test ends.
    const auto restoreZone = qScopeGuard([&] { qputenv("TZ", zone); });
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QAbstractItemModel *model = form.grdEvents->model();
    const auto shownDate = [&](int row) {
      return model->index(row, colDate).data(Qt::DisplayRole).toString();
    };
    QCOMPARE(model->headerData(colDate, Qt::Horizontal).toString(), QStringLiteral("Date"));
    // Midnight UTC on 14/03/2020 is 01:00 in Berlin, so the local text gains a time that the UTC
    // text leaves out. The UTC text shows only the date because the time is 00:00:00.
    QCOMPARE(shownDate(4), QStringLiteral("14/03/2020 01:00:00")); // winter: UTC+1
    QCOMPARE(shownDate(0), QStringLiteral("02/06/2021 01:59:59")); // summer: UTC+2
    // The switch is the Date header's context menu's.
    const QList<QAction *> headerActions = form.grdEvents->horizontalHeader()->actions();
    QCOMPARE(headerActions.size(), 1);
    QVERIFY(headerActions[0]->isCheckable());
    headerActions[0]->trigger();
    QVERIFY(form.utcDates());
    QCOMPARE(model->headerData(colDate, Qt::Horizontal).toString(), QStringLiteral("Date (UTC)"));
    QCOMPARE(shownDate(4), QStringLiteral("14/03/2020"));
    QCOMPARE(shownDate(0), QStringLiteral("01/06/2021 23:59:59"));
    // The stored cell text stays in local time while the display switches to UTC.
    QCOMPARE(model->index(0, colDate).data(EventGridModel::kCellTextRole).toString(),
             QStringLiteral("02/06/2021 01:59:59"));
    form.grdEvents->selectRow(4);
    QVERIFY(form.selectedEventText().contains(QLatin1String("\r\nDate (UTC): 14/03/2020\r\n")));
    form.showSelectedEventDetails();
    auto *details = form.findChild<EventDetailsDialog *>();
    QVERIFY(details != nullptr);
    QVERIFY2(details->detailsText().contains(QLatin1String("\r\nDate: 14/03/2020 (UTC)\r\n")),
             qPrintable(details->detailsText()));
    details->close();
    // Times in the filter are read as the column shows them.
    form.edtFilter->setText(QStringLiteral("after:2021-06-01T23:00"));
    form.applyViewFilter();
    QCOMPARE(column(form, colSource), QStringList{"MyKUPService"});
    form.edtFilter->setText(QStringLiteral("before:2020-03-14T00:30"));
    form.applyViewFilter();
    // In UTC the error at 00:00 is before 00:30 and is listed. Switching back to local time puts
    // it at 01:00 and hides it, while the filter stays applied.
    QCOMPARE(column(form, colEvent), (QStringList{"9", "512", "100"}));
    headerActions[0]->trigger(); // local time again: 14/03 01:00 is after 00:30
    QCOMPARE(column(form, colEvent), (QStringList{"512", "100"}));
    headerActions[0]->trigger();
    // A saved event list keeps local time.
    const QString file = root.folder() + QStringLiteral("/utc.qmk");
    dialogs->choose(file);
    form.edtFilter->clear();
    form.applyViewFilter();
    form.btnSave->click();
    dialogs->choose(file);
    form.btnLoad->click();
    // After the round trip through the file the cell text is still local, and the Date column,
    // still in UTC, shows the UTC date.
    QCOMPARE(model->index(4, colDate).data(EventGridModel::kCellTextRole).toString(),
             QStringLiteral("14/03/2020 01:00:00"));
    QCOMPARE(shownDate(4), QStringLiteral("14/03/2020"));
    form.setUtcDates(false);
    QCOMPARE(model->headerData(colDate, Qt::Horizontal).toString(), QStringLiteral("Date"));
    QCOMPARE(shownDate(4), QStringLiteral("14/03/2020 01:00:00"));
    // setUtcDates(false) also unchecks the header action, so the menu matches the column.
    QVERIFY(!headerActions[0]->isChecked());
  }

  // Save's CSV choice writes the rows shown, UTF-8 with a byte-order mark and a header row.
  void csvSavesTheShownRows() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    form.edtFilter->setText(QStringLiteral("type:error,warning"));
    form.applyViewFilter();
    const QString file = root.folder() + QStringLiteral("/events.csv");
    dialogs->choose(file);
    form.btnSave->click();
    QCOMPARE(dialogs->fileDialogs.back().filter,
             QStringLiteral("Quillmark File (*.qmk)|*.qmk|CSV (*.csv)|*.csv"));
    QCOMPARE(form.lblStatus->text(), QStringLiteral("The file %1 has been saved.").arg(file));
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                             "Type,Date,Source,Category,Event,User,Computer,"
                             "Description\r\n"));
    // Records end at line ends outside quotes; the warning's description holds a line break.
    int records = 0;
    bool quoted = false;
    // Every quote flips the quoted state. A doubled quote inside a field flips it twice and leaves
    // it unchanged, so only line ends outside fields are counted: one for the header plus one per
    // shown row.
    for (const char c : bytes) {
      if (c == '"')
        quoted = !quoted;
      else if (c == '\n' && !quoted)
        ++records;
    }
    QCOMPARE(records, 1 + 2);
    QVERIFY2(bytes.contains("2020-03-14T00:00:00"), bytes.constData());
    // The warning's description holds a CR, so its field is written in quotes.
    QVERIFY(bytes.contains("\"D:\\Data\r4096\""));
    // The listed rows stay as they were.
    QCOMPARE(form.grdEvents->grid().RowCount(), 7);
    QCOMPARE(form.grdEvents->model()->rowCount(), 2);
  }

  // On the bundled sample the window shows as many events for a filter as quillmark-dump prints
  // with the same --filter, whether the listed rows are filtered or Get Events reads with it.
  void viewFilterAgreesWithTheDumpOnTheSample_data() {
    QTest::addColumn<QString>("filter");
    for (const char *filter : {"type:error", "id:1000", "text:shutdown", "Application Error",
                               "after:2010-03-20 before:2010-04-10"})
      QTest::newRow(filter) << QString::fromLatin1(filter);
  }

  void viewFilterAgreesWithTheDumpOnTheSample() {
    QFETCH(QString, filter);
    const QString sample = QStringLiteral(QM_SAMPLE_ROOT);
    if (!QFileInfo(sample + QStringLiteral("/System32/config/AppEvent.Evt")).isFile() ||
        !QFileInfo(QStringLiteral(QM_DUMP_PROGRAM)).isFile())
      QSKIP("the sample or the dump was not built");
    QProcess dump;
    dump.start(QStringLiteral(QM_DUMP_PROGRAM),
               {QStringLiteral("--root"), sample, QStringLiteral("--filter"), filter});
    QVERIFY(dump.waitForFinished(120000));
    QCOMPARE(dump.exitCode(), 0);
    // The dump prints one line per event, so counting line ends gives its number of events.
    const int printed = int(dump.readAllStandardOutput().count('\n'));
    QVERIFY(printed > 0);

    OfflineSystem system(sample.toStdString());
    Platform platform;
    system.install(platform);
    DialogScript dialogs;
    TfrmMain form(platform);
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const int all = form.grdEvents->grid().RowCount();
    // At least one row must be hidden; otherwise the comparison could pass without the filter
    // doing anything.
    QVERIFY(all > printed);
    form.edtFilter->setText(filter);
    form.applyViewFilter();
    QCOMPARE(form.grdEvents->model()->rowCount(), printed);
    QCOMPARE(form.lblStatus->text(),
             QStringLiteral("Showing %1 of %2 events.").arg(printed).arg(all));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // Get Events reads with the same text and keeps the same number of records.
    QCOMPARE(form.grdEvents->grid().RowCount(), printed);
  }

  // On a real log (read as a system's Application log by the window, as a file by the dump) the
  // listed rows filtered by a text are as many as the dump prints with it.
  void viewFilterAgreesWithTheDumpOnARealLog_data() {
    QTest::addColumn<QString>("filter");
    for (const char *filter : {"type:error", "type:warning,information", "id:7036", "id:6000-6010",
                               "eventlog", "source:\"Service Control Manager\" after:2007-01-01"})
      QTest::newRow(filter) << QString::fromLatin1(filter);
  }

  void viewFilterAgreesWithTheDumpOnARealLog() {
    QFETCH(QString, filter);
    // The dump reads the log as a saved file, which Wine's event log only pretends to open.
    if (underWine())
      QSKIP(wineSavedLogStub);
    const QString real = QStringLiteral(QM_REAL_FIXTURES) + QStringLiteral("/plaso-SysEvent.Evt");
    if (!QFileInfo(real).isFile() || !QFileInfo(QStringLiteral(QM_DUMP_PROGRAM)).isFile())
      QSKIP("the real log or the dump is not at hand");
    QProcess dump;
    dump.start(QStringLiteral(QM_DUMP_PROGRAM),
               {QStringLiteral("--evt"), real, QStringLiteral("--filter"), filter});
    QVERIFY(dump.waitForFinished(120000));
    QCOMPARE(dump.exitCode(), 0);
    const int printed = int(dump.readAllStandardOutput().count('\n'));

    TestWindow window({}, false);
    auto &[root, dialogs, form] = window;
    // The real log is copied in as the Application log of a root that had none.
    QVERIFY(QFile::copy(real, root.folder() + QStringLiteral("/System32/config/AppEvent.Evt")));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const int all = form.grdEvents->grid().RowCount();
    QVERIFY(all > 1000);
    form.edtFilter->setText(filter);
    form.applyViewFilter();
    QCOMPARE(form.grdEvents->model()->rowCount(), printed);
  }

  void titleNamesWhatIsListed() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark"));
    form.setSystemFolder(root.folder());
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // This test system's registry holds no computer name: its folder stands for it.
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark - ") + root.folder());
    const QString file = root.folder() + QStringLiteral("/HOST01.qmk");
    dialogs->choose(file);
    form.btnSave->click();
    dialogs->choose(file);
    form.btnLoad->click();
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark - HOST01.qmk"));
  }

  void droppingAnEventListLoadsIt() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QString file = root.folder() + QStringLiteral("/dropped.qmk");
    dialogs->choose(file);
    form.btnSave->click();
    form.grdEvents->grid().ClearRows();
    const auto drop = [&](const QString &name) {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(name)});
      QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(&form, &enter);
      QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
      // A drop is sent only if the enter event was accepted, which is how a real drag behaves. The
      // return value reports whether it was.
      if (enter.isAccepted())
        QApplication::sendEvent(&form, &dropped);
      QCoreApplication::processEvents();
      return enter.isAccepted();
    };
    QVERIFY(!drop(root.folder() + QStringLiteral("/System32/config/AppEvent.txt")));
    QCOMPARE(form.grdEvents->model()->rowCount(), 0);
    // A saved log is read as Get Events reads a log.
    QVERIFY(drop(root.folder() + QStringLiteral("/System32/config/AppEvent.Evt")));
    // The read of a saved log runs in the background, so the status is awaited before the
    // retrieval is.
    QTRY_VERIFY(form.lblStatus->text().endsWith(QStringLiteral(" events of AppEvent.Evt.")));
    waitForRetrieval(form);
    if (!underWine()) {
      QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 7 events of AppEvent.Evt."));
      QCOMPARE(allRows(form).front(), kSampleRows[0]);
    }
    form.grdEvents->grid().ClearRows();
    QVERIFY(drop(file));
    // A dropped event list loads through the same path as Load.
    QTRY_COMPARE(form.grdEvents->model()->rowCount(), 7);
    // The status names the file as the system writes paths (backslashes on Windows).
    QCOMPARE(form.lblStatus->text(),
             QStringLiteral("The file %1 has been loaded.").arg(QDir::toNativeSeparators(file)));
  }

  // Both dialogs propose the program's folder every time; nothing is remembered between uses
  // or runs.
  void dialogsStartInTheProgramFolder() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    const QString program =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
    const QString computer = QString::fromStdU16String(GetLocalComputerName());
    dialogs->cancel();
    form.btnSave->click();
    QCOMPARE(dialogs->fileDialogs.back().initialDir, program);
    QCOMPARE(dialogs->fileDialogs.back().fileName, program + computer + QStringLiteral(".qmk"));
    // A folder chosen once is not where the next dialog starts.
    QDir(root.folder()).mkdir(QStringLiteral("lists"));
    const QString folder = QDir::toNativeSeparators(root.folder() + QStringLiteral("/lists/"));
    dialogs->choose(folder + QStringLiteral("events.qmk"));
    form.btnSave->click();
    form.btnLoad->click();
    QCOMPARE(dialogs->fileDialogs.back().initialDir, program);
    form.btnSave->click();
    QCOMPARE(dialogs->fileDialogs.back().initialDir, program);
    QCOMPARE(dialogs->fileDialogs.back().fileName, program + computer + QStringLiteral(".qmk"));
    TfrmMain next(root.platform());
    next.btnLoad->click();
    QCOMPARE(dialogs->fileDialogs.back().initialDir, program);
    // Nothing was written to the settings file by any dialog.
    QVERIFY(QSettings().allKeys().isEmpty());
  }

  void minimumSizeKeepsControlsApart() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(300, 200);
    // Asking for 300 by 200 stops at kMinimumClientSize.
    QTRY_COMPARE(form.size(), TfrmMain::kMinimumClientSize);
    // The progress bar and Cancel are shown too, so the check covers the controls that appear
    // during a retrieval.
    form.pbRetrieval->show();
    form.btnCancel->show();
    const QList<QWidget *> controls = {form.btnGetEvents, form.btnLoad,    form.btnSave,
                                       form.btnExit,      form.img1,       form.edtFilter,
                                       form.grdEvents,    form.mmoDetails, form.lbl1,
                                       form.pbRetrieval,  form.btnCancel};
    for (QWidget *a : controls) {
      const QRect placeA = placeIn(a, &form);
      QVERIFY2(QRect(QPoint(0, 0), form.size()).contains(placeA), qPrintable(a->objectName()));
      for (QWidget *b : controls)
        if (a != b)
          QVERIFY2(!placeA.intersects(placeIn(b, &form)),
                   qPrintable(a->objectName() + " covers " + b->objectName()));
    }
    // The grid still shows its header and some rows.
    QVERIFY(form.grdEvents->height() >= 26 + 3 * 20);
  }

  void retrievalCannotBeNested() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    int tried = 0;
    StatusWatcher status(form.lblStatus, [&](const QString &text) {
      if (!text.startsWith(QStringLiteral("Retrieving")))
        return;
      // Inside the running retrieval: nothing else starts.
      ++tried;
      QVERIFY(form.isRetrieving());
      QVERIFY(!form.btnGetEvents->isEnabled());
      QVERIFY(!form.btnLoad->isEnabled());
      QVERIFY(!form.btnSave->isEnabled());
      QVERIFY(!form.logChooser->isEnabled());
      // Every command is tried while the retrieval runs, through the buttons and through the slots
      // directly, and none of them starts anything.
      form.btnGetEvents->click();
      form.btnGetEventsClick();
      dialogs->choose(root.folder() + QStringLiteral("/nested.qmk"));
      form.btnSaveClick();
      form.btnLoadClick();
    });
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // The callback ran once, on the single wait text. No file dialog opened and the read finished
    // as usual.
    QCOMPARE(tried, 1);
    QCOMPARE(dialogs->fileDialogs.size(), 0u);
    QCOMPARE(status.seen.size(), 2u);
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
    for (int row = 0; row < 7; ++row)
      QCOMPARE(rowTexts(form, row), kSampleRows[row]);
    expectSettled(form);
    expectComponentEmpty(form);
  }

  void stoppingTheRetrievalKeepsTheRowsListed_data() {
    QTest::addColumn<bool>("escapeKey");
    QTest::newRow("Esc") << true;
    QTest::newRow("Cancel button") << false;
  }

  void stoppingTheRetrievalKeepsTheRowsListed() {
    QFETCH(bool, escapeKey);
    // 100000 events keep the read running long enough for the timer to stop it partway.
    TestWindow window(bulkEvents(100000));
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTimer escape;
    escape.setInterval(1);
    connect(&escape, &QTimer::timeout, &form, [&] {
      // The read is stopped only after some rows are listed, so the kept count is neither zero nor
      // everything.
      if (form.isRetrieving() && form.grdEvents->grid().RowCount() > 0) {
        if (escapeKey)
          QTest::keyClick(&form, Qt::Key_Escape);
        else
          form.btnCancel->click();
        // The timer stops after stopping the read once, so only one stop is sent.
        escape.stop();
      }
    });
    escape.start();
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const int rows = form.grdEvents->model()->rowCount();
    QVERIFY2(rows > 0 && rows < 100000, qPrintable(QString::number(rows)));
    QCOMPARE(form.lblStatus->text(),
             QStringLiteral("Retrieval cancelled: %1 events listed.").arg(rows));
    QCOMPARE(form.grdEvents->grid().RowCount(), rows);
    expectSettled(form);
    expectComponentEmpty(form);
  }

  void rowsAreShownWhileTheReadGoesOn() {
    TestWindow window(bulkEvents(100000));
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const TEventGrid &grid = form.grdEvents->grid();
    QAbstractItemModel *model = form.grdEvents->model();
    // What the view was shown while the command's update bracket was open.
    int shownDuringRead = 0;
    int batches = 0;
    bool shownRowsFilled = true;
    connect(model, &QAbstractItemModel::rowsInserted, &form,
            [&](const QModelIndex &, int, int last) {
              // Insertions made outside the command's update bracket are ignored; only those made
              // during the read count.
              if (grid.updateCount() == 0)
                return;
              ++batches;
              shownDuringRead = last + 1;
              // A row reaches the view filled: its event number and source are there.
              shownRowsFilled = shownRowsFilled &&
                                !model->index(last, colSource).data().toString().isEmpty() &&
                                !model->index(last, colEvent).data().toString().isEmpty();
            });
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QVERIFY2(batches >= 1, "no rows shown before the read ended");
    QVERIFY(shownDuringRead > 0);
    QVERIFY(shownRowsFilled);
    // The rows come in batches, not one insertion per row.
    QVERIFY2(batches < 100000 / 100, qPrintable(QString::number(batches)));
    QCOMPARE(model->rowCount(), 100000);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 100000 events."));
    expectSettled(form);
    expectComponentEmpty(form);
  }

  void closingDuringARetrievalEndsItCleanly() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    bool closed = true;
    StatusWatcher status(form.lblStatus, [&](const QString &text) {
      if (text.startsWith(QStringLiteral("Retrieving")))
        closed = form.close();
    });
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QVERIFY(!closed); // put off until the retrieval ended
    QCOMPARE(form.grdEvents->model()->rowCount(), 0);
    expectSettled(form);
    expectComponentEmpty(form);
    // Once the retrieval has ended, the window closes by itself.
    QTRY_VERIFY(!form.isVisible());
  }

  void exitClosesTheWindow() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    form.btnExit->click();
    QVERIFY(!form.isVisible());
    QVERIFY(dialogs->messages.empty());
  }

  void headerClicksSortDatesByTimeAndEventsByNumber() {
    // Record numbers follow this order, so the newest record, a, carries the oldest date.
    TestWindow window({
        storedEvent(kInformation, u"b", utcSeconds(2020, 1, 20, 10, 0, 0), 9),
        storedEvent(kInformation, u"c", utcSeconds(2020, 2, 10, 10, 0, 0), 100),
        storedEvent(kInformation, u"a", utcSeconds(2019, 12, 31, 10, 0, 0), 20),
    });
    auto &[root, dialogs, form] = window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const QStringList byTime = {"31/12/2019 10:00:00", "20/01/2020 10:00:00",
                                "10/02/2020 10:00:00"};
    clickHeader(form, colDate);
    // Dates sort by time, not by text. As text, "31/12/2019" would come after "20/01/2020" and
    // "10/02/2020".
    QCOMPARE(column(form, colDate), byTime);
    clickHeader(form, colDate);
    QCOMPARE(column(form, colDate), (QStringList{byTime[2], byTime[1], byTime[0]}));
    clickHeader(form, colEvent);
    // Event numbers sort as numbers: as text, "100" would come before "20" and "9".
    QCOMPARE(column(form, colEvent), (QStringList{"9", "20", "100"}));
    clickHeader(form, colSource);
    QCOMPARE(column(form, colSource), (QStringList{"a", "b", "c"}));
    // Saving writes the rows in the order shown.
    const QString file = root.folder() + QStringLiteral("/sorted.qmk");
    dialogs->choose(file);
    form.btnSave->click();
    // Loaded rows sort by the time their text reads as.
    TfrmMain loaded(root.platform());
    loaded.show();
    QVERIFY(QTest::qWaitForWindowExposed(&loaded));
    dialogs->choose(file);
    loaded.btnLoad->click();
    QCOMPARE(column(loaded, colSource), (QStringList{"a", "b", "c"}));
    clickHeader(loaded, colDate);
    QCOMPARE(column(loaded, colDate), byTime);
    // New rows come in the order read (newest record first), not in that of an earlier click.
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // A new read lists rows by record, newest first (a, c, b), and clears the sort indicator.
    QCOMPARE(column(form, colSource), (QStringList{"a", "c", "b"}));
    QCOMPARE(form.grdEvents->horizontalHeader()->sortIndicatorSection(), -1);
  }

  // The log chooser and saved log files.

  void theChosenLogIsReadAndNamedInTheTexts() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    writeLogFile(root.folder() + QStringLiteral("/System32/config/SysEvent.Evt"), bulkEvents(30));
    form.setSystemFolder(root.folder());
    QVERIFY(window.showActive());
    form.grdEvents->setFocus();
    // Ctrl+L opens the chooser; a key chooses the next log, F5 reads it.
    QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier);
    // Ctrl+L opens the drop-down. The popup is closed so that the next key goes to the chooser
    // itself.
    QTRY_VERIFY(form.logChooser->view()->isVisible());
    form.logChooser->hidePopup();
    QCOMPARE(QApplication::focusWidget(), form.logChooser);
    QTest::keyClick(form.logChooser, Qt::Key_Down);
    QCOMPARE(form.logChooser->currentText(), QStringLiteral("System"));
    StatusWatcher status(form.lblStatus);
    QTest::keyClick(form.logChooser, Qt::Key_F5);
    waitForRetrieval(form);
    const std::size_t expected = readerCount(root.platform(), u"System");
    // The reader gives the 30 records written, so the window's count can be checked against a
    // known figure.
    QCOMPARE(expected, 30u);
    QCOMPARE(std::size_t(form.grdEvents->model()->rowCount()), expected);
    QCOMPARE(form.EventLog->SourceName(), std::u16string(u"System"));
    QCOMPARE(status.seen.front().text, QStringLiteral("Retrieving System events.....please wait."));
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 30 System events."));
    // For a log other than Application, the title and the texts also name the log.
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark - %1 - System").arg(root.folder()));
    expectSettled(form);
    expectComponentEmpty(form);

    form.edtFilter->setText(QStringLiteral("bulk"));
    status.seen.clear();
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(status.seen.front().text,
             QStringLiteral("Retrieving filtered System events.....please wait."));
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved: 30 System events."));

    // Application again: its texts as they have always been.
    form.edtFilter->clear();
    // chooseLog ignores case, so "application" finds the Application log.
    QVERIFY(form.logChooser->chooseLog(u"application"));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 7 events."));
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark - ") + root.folder());
    QVERIFY(dialogs->messages.empty());
  }

  void aLogWithoutItsFileSaysWhy() {
    // The test system has no Security log file.
    TestWindow window;
    auto &[root, dialogs, form] = window;
    form.grdEvents->grid().AddRow(2);
    QVERIFY(form.logChooser->chooseLog(u"Security"));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // In the dump's words, the missing file named.
    const QString reason = QStringLiteral("cannot open log Security: no default file "
                                          "System32/config/SecEvent.Evt inside the system root %1 "
                                          "(missing, or a link leading out of it) (file not found "
                                          "(error 2))")
                               .arg(root.folder());
    // The reason names the file as the system spells its path, separators included.
    QCOMPARE(QDir::fromNativeSeparators(form.lblStatus->text()),
             QDir::fromNativeSeparators(QStringLiteral("Retrieving events failed: ") + reason));
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    // The box shows the reason with its first letter in capitals and a full stop, as in
    // readFailuresReachTheUser.
    QCOMPARE(dialogs->messages[0].text, QLatin1Char('C') + reason.mid(1) + QLatin1Char('.'));
    QCOMPARE(form.grdEvents->model()->rowCount(), 0);
    expectSettled(form);
  }

  void aChannelLogOfTheModernSample() {
    if (modernSampleChannelLog().isEmpty())
      QSKIP("the modern sample was not generated");
    FolderPlatform modern(QM_SAMPLE_MODERN_ROOT);
    DialogScript dialogs;
    TfrmMain form(modern.platform());
    const std::u16string channel = u"Quillmark-Sample-Monitor/Operational";
    // The channel log is listed after the standard logs, in the last place.
    QCOMPARE(form.logChooser->itemText(form.logChooser->count() - 1),
             QString::fromStdU16String(channel));
    QVERIFY(form.logChooser->chooseLog(channel));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const std::size_t expected = readerCount(modern.platform(), channel);
    QVERIFY(expected > 0);
    QCOMPARE(std::size_t(form.grdEvents->model()->rowCount()), expected);
    QCOMPARE(
        form.lblStatus->text(),
        QStringLiteral("Retrieved %1 Quillmark-Sample-Monitor/Operational events.").arg(expected));
    // The source of a channel log's rows is the name before the slash.
    QCOMPARE(rowTexts(form, 0)[colSource], QStringLiteral("Quillmark-Sample-Monitor"));
    QVERIFY(dialogs->messages.empty());
    expectSettled(form);
  }

  void loadReadsASavedLogFile() {
    if (underWine())
      QSKIP(wineSavedLogStub);
    TestWindow window;
    auto &[root, dialogs, form] = window;
    const QString file = root.folder() + QStringLiteral("/saved/Other.evt");
    writeLogFile(file, bulkEvents(12));
    dialogs->choose(file);
    // Get Events asked for while the file is read starts nothing and changes nothing of it.
    StatusWatcher status(form.lblStatus, [&](const QString &text) {
      if (!text.startsWith(QStringLiteral("Retrieving")))
        return;
      QVERIFY(!form.logChooser->isEnabled());
      // chooseLog still succeeds on the disabled chooser. Get Events asked for during the file's
      // read still starts nothing.
      QVERIFY(form.logChooser->chooseLog(u"System"));
      form.btnGetEventsClick();
    });
    form.btnLoad->click();
    waitForRetrieval(form);
    QCOMPARE(dialogs->fileDialogs.size(), 1u);
    QVERIFY(dialogs->fileDialogs[0].filter.startsWith(QStringLiteral("Quillmark File (*.qmk)")));
    QCOMPARE(form.grdEvents->model()->rowCount(), 12);
    QCOMPARE(rowTexts(form, 0)[colSource], QStringLiteral("Bulk"));
    QCOMPARE(status.seen.front().text,
             QStringLiteral("Retrieving events of Other.evt.....please wait."));
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 12 events of Other.evt."));
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark - Other.evt"));
    QVERIFY(dialogs->messages.empty());
    expectSettled(form);
    expectComponentEmpty(form);
    // Get Events reads the system's log again afterwards.
    QVERIFY(form.logChooser->chooseLog(u"Application"));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    QCOMPARE(form.grdEvents->model()->rowCount(), 7);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 7 events."));
  }

  void readingASavedEvtxFileAsTheCommandLineDoes() {
    if (underWine())
      QSKIP(wineSavedLogStub);
    if (modernSampleChannelLog().isEmpty())
      QSKIP("the modern sample was not generated");
    TestWindow window;
    auto &[root, dialogs, form] = window;
    // readLogFile is the path the command line uses to read a saved file.
    form.readLogFile(modernSampleChannelLog());
    waitForRetrieval(form);
    FolderPlatform modern(QM_SAMPLE_MODERN_ROOT);
    const std::size_t expected =
        readerCount(modern.platform(), u"Quillmark-Sample-Monitor/Operational");
    QCOMPARE(std::size_t(form.grdEvents->model()->rowCount()), expected);
    QCOMPARE(form.lblStatus->text(),
             QStringLiteral("Retrieved %1 events of Quillmark-Sample-Monitor%4Operational.evtx.")
                 .arg(expected));
    QCOMPARE(form.windowTitle(),
             QStringLiteral("Quillmark - Quillmark-Sample-Monitor%4Operational.evtx"));
    expectSettled(form);

    // A file that is not there fails as a log does, naming the file.
    const QString missing = QDir::toNativeSeparators(root.folder() + QStringLiteral("/none.evtx"));
    form.readLogFile(missing);
    waitForRetrieval(form);
    // A missing file fails through the same route as a log, with the native path in the status.
    QVERIFY2(form.lblStatus->text().startsWith(
                 QStringLiteral("Retrieving events failed: cannot open ") + missing + ": "),
             qPrintable(form.lblStatus->text()));
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    QCOMPARE(form.grdEvents->model()->rowCount(), 0);
    expectSettled(form);
  }

  // A Windows 7 folder: its real SYSTEM hive and real .evtx files in its channel folder.
  void systemLogOfAWindows7Folder() {
    QTemporaryDir root;
    const std::filesystem::path folder = root.path().toStdString();
    const std::filesystem::path evtx = testing::realFixtures() / "evtx";
    std::error_code ec;
    if (!std::filesystem::is_directory(evtx, ec))
      QSKIP("no real .evtx fixtures");
    const auto logs = folder / "System32" / "winevt" / "Logs";
    std::filesystem::create_directories(logs);
    // The fixture .evtx files are copied into the channel folder of a fresh root.
    for (const auto &entry : std::filesystem::directory_iterator(evtx))
      std::filesystem::copy_file(entry.path(), logs / entry.path().filename());
    if (!testing::unpackRealHive(folder / "System32" / "config" / "SYSTEM"))
      QSKIP("no real Windows 7 hive");
    FolderPlatform win7(folder.string());
    DialogScript dialogs;
    TfrmMain form(win7.platform());
    // The real hive lists more logs than the three standard ones, with System second.
    QVERIFY(form.logChooser->count() > 9);
    QCOMPARE(form.logChooser->itemText(1), QStringLiteral("System"));
    QVERIFY(form.logChooser->chooseLog(u"System"));
    form.btnGetEvents->click();
    waitForRetrieval(form);
    const std::size_t expected = readerCount(win7.platform(), u"System");
    QCOMPARE(expected, 1881u);
    QCOMPARE(std::size_t(form.grdEvents->model()->rowCount()), expected);
    QCOMPARE(form.lblStatus->text(), QStringLiteral("Retrieved 1881 System events."));
    QVERIFY(dialogs->messages.empty());
    expectSettled(form);
  }

  void traceScopesNameTheCommandAndTheRoutine() {
    TestWindow window;
    auto &[root, dialogs, form] = window;
    // QtMessageHandler is a plain function pointer, so the handler lambda cannot capture. The
    // lines it collects therefore live in a static.
    static QStringList lines;
    lines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("quillmark.trace.debug=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &m) {
          if (QByteArray(context.category) == "quillmark.trace")
            lines << m.section(QLatin1Char(' '), 0, 1);
        });
    form.btnGetEvents->click();
    waitForRetrieval(form);
    form.edtFilter->setText("x");
    form.btnGetEvents->click();
    waitForRetrieval(form);
    // The earlier handler and the rule are restored before the comparison, so a failing check
    // leaves no trace setup behind.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("quillmark.trace.debug=false"));
    const QString owner = QStringLiteral("quillmark::TfrmMain.");
    // Each Get Events click enters and leaves btnGetEventsClick around one read routine:
    // GetNonFilteredEvents with an empty box, GetFilteredEvents once the box holds text.
    QCOMPARE(lines,
             (QStringList{
                 "enter " + owner + "btnGetEventsClick", "enter " + owner + "GetNonFilteredEvents",
                 "leave " + owner + "GetNonFilteredEvents", "leave " + owner + "btnGetEventsClick",
                 "enter " + owner + "btnGetEventsClick", "enter " + owner + "GetFilteredEvents",
                 "leave " + owner + "GetFilteredEvents", "leave " + owner + "btnGetEventsClick"}));
  }
};

QTEST_MAIN(frmMainTest)
#include "frmMainTest.moc"
