// The visual style from the resources, and the error and default look when it is missing.
#include "app/VisualStyle.h"
#include "AppTestSupport.h"

#include <QStyle>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

class VisualStyleTest : public QObject {
  Q_OBJECT

private slots:
  void resourceNames() {
    // Two names show the rule: spaces and hyphens are removed, digits are kept, and letters are
    // upper-cased, so "Night-Blue 2" gives "NIGHTBLUE2".
    QCOMPARE(styleResourceName("Quill Classic"), QStringLiteral("QUILLCLASSIC"));
    QCOMPARE(styleResourceName("Night-Blue 2"), QStringLiteral("NIGHTBLUE2"));
  }

  void missingStyleShowsAnErrorAndKeepsTheDefaultLook() {
    DialogScript dialogs;
    // The current QStyle's class name is recorded before the failed attempt, so the check
    // afterwards can prove the look did not change.
    const QByteArray styleName = QApplication::style()->metaObject()->className();
    QVERIFY(!applyVisualStyle("No Such Style"));
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    QVERIFY(dialogs->messages[0].text.contains(QStringLiteral("No Such Style")));
    // An empty style sheet shows that the failed attempt applied nothing.
    QCOMPARE(qApp->styleSheet(), QString());
    QCOMPARE(QByteArray(QApplication::style()->metaObject()->className()), styleName);
  }

  void quillClassicIsApplied() {
    DialogScript dialogs;
    QVERIFY(applyVisualStyle("Quill Classic"));
    QVERIFY(dialogs->messages.empty());
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QPushButton")));
    // The window areas are painted in the window colour.
    QWidget window;
    // The name lets a style sheet rule select this widget, and WA_StyledBackground is needed for a
    // plain QWidget to paint a style-sheet background at all.
    window.setObjectName("frmMain");
    window.setAttribute(Qt::WA_StyledBackground);
    window.resize(20, 20);
    const QImage image = window.grab().toImage();
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::white));
  }
};

// QTEST_MAIN creates a QApplication because these tests use widgets and the application style,
// unlike the GUI-less tests.
QTEST_MAIN(VisualStyleTest)
#include "VisualStyleTest.moc"
