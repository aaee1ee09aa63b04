// The visual style from the resources, and the error and default look when it is missing.
#include "app/window/VisualStyle.h"
#include "AppTestSupport.h"

#include <QStyle>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

class VisualStyleTest : public QObject {
  Q_OBJECT

private slots:
  void resourceNames() {
    QCOMPARE(styleResourceName("Quill Classic"), QStringLiteral("QUILLCLASSIC"));
    QCOMPARE(styleResourceName("Night-Blue 2"), QStringLiteral("NIGHTBLUE2"));
  }

  void missingStyleShowsAnErrorAndKeepsTheDefaultLook() {
    DialogScript dialogs;
    const QByteArray styleName = QApplication::style()->metaObject()->className();
    QVERIFY(!applyVisualStyle("No Such Style"));
    QCOMPARE(dialogs->messages.size(), 1u);
    QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
    QVERIFY(dialogs->messages[0].text.contains(QStringLiteral("No Such Style")));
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
    window.setObjectName("frmMain");
    window.setAttribute(Qt::WA_StyledBackground);
    window.resize(20, 20);
    const QImage image = window.grab().toImage();
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::white));
  }

  // Under Wine, and on systems without the designed faces, a sans-serif face stands in, of
  // about the designed width, so that the texts keep to their places.
  void designedFacesFallBackToSansSerifFaces() {
    DialogScript dialogs;
    QVERIFY(applyVisualStyle("Quill Classic"));
    const QStringList faces = fontFallbacks();
    for (const QString &designed :
         {QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"), QStringLiteral("MS Shell Dlg 2")}) {
      QFont font(designed);
      font.setPixelSize(15);
      const QFontInfo shown(font);
      QVERIFY2(faces.contains(shown.family(), Qt::CaseInsensitive),
               qPrintable(designed + QStringLiteral(" is shown as ") + shown.family()));
      // The longest button caption fits its button, 93 pixels wide, and is not cramped.
      const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("Get Events"));
      QVERIFY2(width >= 55 && width <= 88, qPrintable(QString::number(width)));
    }
  }
};

QTEST_MAIN(VisualStyleTest)
#include "VisualStyleTest.moc"
