// The memo's CR LF text and its line-break rule.
#include "app/widgets/Memo.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace quillmark;

class MemoTest : public QObject {
  Q_OBJECT

private slots:
  // Each lone CR, lone LF or CR LF counts as one break and becomes CR LF; LF CR is two breaks, and
  // CR CR LF is a lone CR followed by CR LF.
  void lineBreaksBecomeCrLf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("adjusted");
    QTest::newRow("none") << "one line"
                          << "one line";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\r\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\r\nb";
    QTest::newRow("lone LF") << "a\nb"
                             << "a\r\nb";
    QTest::newRow("LF CR") << "a\n\rb"
                           << "a\r\n\r\nb";
    QTest::newRow("CR CR LF") << "a\r\r\nb"
                              << "a\r\n\r\nb";
    QTest::newRow("ends with CR") << "a\r"
                                  << "a\r\n";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("insert strings") << "C:\r73\r128849018880"
                                    << "C:\r\n73\r\n128849018880";
  }
  void lineBreaksBecomeCrLf() {
    QFETCH(QString, text);
    QFETCH(QString, adjusted);
    // The free function and the memo's setText must give the same text.
    QCOMPARE(adjustLineBreaks(text), adjusted);
    Memo memo;
    memo.setText(text);
    QCOMPARE(memo.Text(), adjusted);
  }

  void textIsReplacedWhole() {
    Memo memo;
    memo.setText("first\rtext");
    memo.setText("second");
    QCOMPARE(memo.Text(), QStringLiteral("second"));
    // A single block shows that nothing is left over from the earlier two-line text.
    QCOMPARE(memo.blockCount(), 1);
  }

  void tabLeavesTheMemo() {
    QWidget window;
    auto *memo = new Memo(&window);
    auto *next = new QLineEdit(&window);
    window.show();
    // The window must be active before the memo can take keyboard focus.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    memo->setFocus();
    // Tab moves focus to the next control instead of inserting a tab character, so the memo's text
    // stays empty.
    QTest::keyClick(memo, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
    QCOMPARE(memo->Text(), QString());
  }
};

QTEST_MAIN(MemoTest)
#include "MemoTest.moc"
