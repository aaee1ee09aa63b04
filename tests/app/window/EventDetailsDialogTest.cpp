// The event details dialog: the row's fields, its record details and data as a hex dump, what a
// loaded row lacks said as such, Copy, Esc and a read-only text.
#include "app/window/EventDetailsDialog.h"
#include "AppTestSupport.h"
#include "grid/EventGridColumns.h"
#include "grid/EventRowFiller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <vector>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// The record's data text as the reader makes it: two hex digits a byte, commas between.
std::u16string binaryData(const std::vector<std::uint8_t> &bytes) {
  // Each byte becomes its high nibble's digit (b >> 4) and then its low nibble's digit (b & 0xF).
  // The bytes {0x01, 0xAB} become "01,AB", and no bytes give an empty text.
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (const std::uint8_t b : bytes) {
    if (!text.empty())
      text += u',';
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

TLogRecord eventRecord(std::uint32_t id, std::uint16_t qualifiers, std::uint32_t recordNumber,
                       const std::vector<std::uint8_t> &data) {
  TLogRecord r;
  r.EventType = etWarning;
  r.DateTime = 43831.5;
  r.Source = u"Disk";
  r.Category = u"None";
  r.EventID = id;
  // The qualifiers 0x4000 show up in the details as "qualifiers 16384", their decimal value.
  r.Qualifiers = qualifiers;
  r.RecordNumber = recordNumber;
  r.Computer = u"HOST";
  r.Description = u"The disk is full.";
  r.BinaryData = binaryData(data);
  return r;
}

// 20 bytes: control characters (C0, DEL, C1) and the no-break space as full stops, the comma
// and a Latin-1 letter as themselves, and a second line of four.
const std::vector<std::uint8_t> kData = {0x48, 0x69, 0x00, 0x2C, 0x7F, 0xA0, 0xE9,
                                         0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
                                         0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D};

// The dump line layout is a four-digit hex offset and two blanks, then sixteen hex columns of
// three characters with one extra blank between the two groups of eight, then one blank and the
// characters. That makes 48 + 1 + 1 = 50 characters before the text. The second line's four bytes
// take 12 of those 50, so 38 blanks pad the characters into the same column, and its offset 0010
// is byte 16.
const QString kDump = QStringLiteral("Data: 20 bytes\r\n"
                                     "0000  48 69 00 2C 7F A0 E9 41  42 43 44 45 46 47 48 49  "
                                     "Hi.,..\u00E9ABCDEFGHI\r\n"
                                     "0010  4A 4B 4C 4D ") +
                      QString(38, QLatin1Char(' ')) + QStringLiteral("JKLM");

const QString kLoaded =
    QStringLiteral("not available (the row was loaded from a file, which does not keep it)");

} // namespace

class EventDetailsDialogTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { pinRegionalSettings(); }

  void showsTheRecordDetailsOrSaysWhyThereAreNone_data() {
    QTest::addColumn<bool>("fromRecord");
    QTest::addColumn<std::vector<std::uint8_t>>("data");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("dataSection");

    QTest::newRow("record with data")
        << true << kData << QStringList{"Event: 1000 (qualifiers 16384)", "Record number: 4242"}
        << kDump;
    // A record whose data is empty says "Data: none" instead of an empty dump.
    QTest::newRow("record without data")
        << true << std::vector<std::uint8_t>{}
        << QStringList{"Event: 1000 (qualifiers 16384)", "Record number: 4242"}
        << QStringLiteral("Data: none");
    // A full line of sixteen bytes needs no padding: its character column follows straight after
    // the second group of eight.
    QTest::newRow("one full line")
        << true << std::vector<std::uint8_t>(16, 0x20) << QStringList{"Record number: 4242"}
        << QStringLiteral("Data: 16 bytes\r\n0000  ") + QStringLiteral("20 ").repeated(8) +
               QLatin1Char(' ') + QStringLiteral("20 ").repeated(8) + QLatin1Char(' ') +
               QString(16, QLatin1Char(' '));
    // A single byte uses the singular "1 byte", and its 3 hex characters plus 47 blanks fill the
    // 50 before the text column.
    QTest::newRow("one byte") << true << std::vector<std::uint8_t>{0x0A}
                              << QStringList{"Record number: 4242"}
                              << QStringLiteral("Data: 1 byte\r\n0000  0A ") +
                                     QString(47, QLatin1Char(' ')) + QLatin1Char('.');
    // A row without a record lists the qualifiers, the record number and the data as kLoaded, in
    // the places where the values would go.
    QTest::newRow("row loaded from a file")
        << false << std::vector<std::uint8_t>{}
        << QStringList{"Event: 1000 (qualifiers " + kLoaded + ")", "Record number: " + kLoaded}
        << "Data: " + kLoaded;
  }

  void showsTheRecordDetailsOrSaysWhyThereAreNone() {
    QFETCH(bool, fromRecord);
    QFETCH(std::vector<std::uint8_t>, data);
    QFETCH(QStringList, lines);
    QFETCH(QString, dataSection);

    TEventGrid grid(eventGridColumns());
    if (fromRecord) {
      // appendEventRow keeps the row tied to its record. The other branch sets only the cells a
      // loaded file carries.
      appendEventRow(grid, eventRecord(1000, 0x4000, 4242, data));
    } else {
      // A loaded row: its cells as the file gave them, and nothing more.
      grid.AddRow();
      grid.setCellInteger(colStatus, 0, etWarning);
      grid.SetCells(colSource, 0, u"Disk");
      grid.SetCells(colEvent, 0, u"1000");
      grid.SetCells(colDetails, 0, u"The disk is full.");
    }
    // The row text and the date text given here are used as they are: the date in the "Date:"
    // line, the row text at the head of the copy.
    EventDetailsDialog dialog(grid, 0, QStringLiteral("ROW TEXT"), QStringLiteral("DATE"));
    const QString text = dialog.detailsText();
    QVERIFY2(text.startsWith(QLatin1String("Type: Warning\r\nDate: DATE\r\nSource: Disk\r\n")),
             qPrintable(text));
    for (const QString &line : lines)
      QVERIFY2(text.contains(line + QStringLiteral("\r\n")), qPrintable(line + " in " + text));
    // The details end with the description between blank lines and then the data section, each
    // line break written as CR LF.
    QVERIFY2(text.endsWith(QStringLiteral("\r\n\r\nThe disk is full.\r\n\r\n") + dataSection),
             qPrintable(text));
    // Copy puts the row text first, then a blank line, then only the data section; the record
    // lines are not included.
    QCOMPARE(dialog.copyText(), QStringLiteral("ROW TEXT\r\n\r\n") + dataSection);
    // The widget holds LF line breaks only, while detailsText keeps CR LF, so the two are compared
    // after the replacement.
    QCOMPARE(dialog.text()->toPlainText(), QString(text).replace(QStringLiteral("\r\n"), "\n"));
  }

  // The dialog follows the row's record after a sort has moved it.
  void showsTheDetailsOfTheRowsOwnRecordAfterASort() {
    TEventGrid grid(eventGridColumns());
    appendEventRow(grid, eventRecord(2, 0, 20, {0x02}));
    appendEventRow(grid, eventRecord(1, 0xC000, 10, {0x01}));
    // Sorting by event number moves event 1, the second row added, to row 0. The dialog for row 0
    // must then show that record's qualifiers (0xC000 = 49152), its record number 10 and its byte.
    grid.sortRows(colEvent, true);
    EventDetailsDialog dialog(grid, 0, QString(), QString());
    QVERIFY(dialog.detailsText().contains(QLatin1String("Event: 1 (qualifiers 49152)\r\n")));
    QVERIFY(dialog.detailsText().contains(QLatin1String("Record number: 10\r\n")));
    QVERIFY(dialog.detailsText().contains(QLatin1String("Data: 1 byte\r\n0000  01 ")));
  }

  void copyPutsTheRowAndTheDataOnTheClipboardAndEscCloses() {
    TEventGrid grid(eventGridColumns());
    appendEventRow(grid, eventRecord(1000, 0x4000, 4242, kData));
    // Made on the heap with WA_DeleteOnClose, so that closing it with Esc deletes it, and the
    // QPointer below can see the deletion.
    auto *dialog = new EventDetailsDialog(grid, 0, QStringLiteral("ROW TEXT"), QString());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The clipboard is cleared first, so text left there from before cannot pass as the copy.
    QGuiApplication::clipboard()->clear();
    dialog->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ROW TEXT\r\n\r\n") + kDump);
    // The text takes no typing.
    QVERIFY(dialog->text()->isReadOnly());
    const QString shown = dialog->text()->toPlainText();
    dialog->text()->setFocus();
    QTest::keyClicks(dialog->text(), QStringLiteral("typed"));
    QCOMPARE(dialog->text()->toPlainText(), shown);
    QPointer<EventDetailsDialog> open = dialog;
    QTest::keyClick(dialog, Qt::Key_Escape);
    // WA_DeleteOnClose deletes the dialog through deleteLater, so QTRY_VERIFY has to spin the
    // event loop until the pointer clears.
    QTRY_VERIFY(open.isNull());
  }
};

QTEST_MAIN(EventDetailsDialogTest)
#include "EventDetailsDialogTest.moc"
