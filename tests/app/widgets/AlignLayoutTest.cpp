// Designer-style placement: aligned controls in order, the client control, anchors and
// auto-sized controls, at the designed size and after resizing.
#include "app/widgets/AlignLayout.h"

#include <QLabel>
#include <QtTest>

using namespace quillmark;

class AlignLayoutTest : public QObject {
  Q_OBJECT

private slots:
  // At both the designed size and a larger one, aligned controls are placed in the order added:
  // each Top or Bottom control takes its height off the free area's edge, Left and Right then take
  // their widths from what remains, and the client control gets the rest.
  void alignedControlsTakeTheirSidesInOrder() {
    QWidget parent;
    auto *layout = new AlignLayout(&parent, {300, 200});
    auto *top = new QWidget, *bottomOuter = new QWidget, *bottomInner = new QWidget,
         *left = new QWidget, *right = new QWidget, *client = new QWidget, *hidden = new QWidget;
    // The client is added first yet is still placed last, so its position in the list does not
    // decide when it is placed.
    layout->addControl(client, Align::Client, {});
    layout->addControl(top, Align::Top, {0, 0, 0, 20});
    layout->addControl(bottomOuter, Align::Bottom, {0, 0, 0, 10});
    // Both Bottom controls share a side, so the earlier one keeps the outer edge: at 200 high,
    // bottomOuter spans 190 to 200 and bottomInner spans 175 to 190.
    layout->addControl(bottomInner, Align::Bottom, {0, 0, 0, 15});
    layout->addControl(hidden, Align::Top, {0, 0, 0, 40});
    layout->addControl(left, Align::Left, {0, 0, 30, 0});
    layout->addControl(right, Align::Right, {0, 0, 40, 0});
    // Hidden after it was added, this control takes no space, so top stays 20 high rather than
    // pushing everything down by 40.
    hidden->hide();
    for (const QSize size : {QSize(300, 200), QSize(500, 260)}) {
      parent.resize(size);
      layout->setGeometry(QRect(QPoint(0, 0), size));
      const int w = size.width(), h = size.height();
      QCOMPARE(top->geometry(), QRect(0, 0, w, 20));
      QCOMPARE(bottomOuter->geometry(), QRect(0, h - 10, w, 10));
      QCOMPARE(bottomInner->geometry(), QRect(0, h - 25, w, 15));
      // The side controls fill the band between top and bottomInner: 20 to h - 25, so 155 high at
      // 200.
      QCOMPARE(left->geometry(), QRect(0, 20, 30, h - 45));
      QCOMPARE(right->geometry(), QRect(w - 40, 20, 40, h - 45));
      QCOMPARE(client->geometry(), QRect(30, 20, w - 70, h - 45));
    }
  }

  void anchorsMoveOrStretchWithTheirEdges() {
    QWidget parent;
    auto *layout = new AlignLayout(&parent, {200, 100});
    // Every case uses this rectangle at the designed size of 200 by 100.
    const QRect design(50, 20, 60, 30);
    const struct {
      int anchors;
      // An akRight control keeps its 90-pixel gap to the right edge, so x becomes 300 - 90 - 60 =
      // 150; with akLeft as well the width grows by 100 to 160; with no anchors it keeps its size
      // and moves half the growth, to (100, 40).
      QRect grown; // after growing the parent by 100 by 40
    } cases[] = {
        {akLeft | akTop, {50, 20, 60, 30}},
        {akRight | akTop, {150, 20, 60, 30}},
        {akLeft | akRight | akTop, {50, 20, 160, 30}},
        {akRight | akBottom, {150, 60, 60, 30}},
        {akLeft | akTop | akRight | akBottom, {50, 20, 160, 70}},
        {0, {100, 40, 60, 30}},
    };
    QList<QWidget *> controls;
    for (const auto &c : cases) {
      controls << new QWidget;
      layout->addControl(controls.back(), Align::None, design, c.anchors);
    }
    layout->setGeometry({0, 0, 200, 100});
    for (QWidget *control : controls)
      QCOMPARE(control->geometry(), design);
    layout->setGeometry({0, 0, 300, 140});
    for (int i = 0; i < controls.size(); ++i)
      QCOMPARE(controls[i]->geometry(), cases[i].grown);
  }

  // With the auto-size flag the size comes from the widget's size hint, and the next layout pass
  // picks up a changed hint.
  void autoSizedControlsTakeTheirSizeHint() {
    QWidget parent;
    auto *layout = new AlignLayout(&parent, {200, 100});
    auto *label = new QLabel(QStringLiteral("Ready."));
    layout->addControl(label, Align::None, {72, 6, 0, 0}, akLeft | akTop, true);
    layout->setGeometry({0, 0, 200, 100});
    QCOMPARE(label->geometry(), QRect(QPoint(72, 6), label->sizeHint()));
    label->setText(QStringLiteral("A much longer status text than before."));
    layout->setGeometry({0, 0, 200, 100});
    QCOMPARE(label->size(), label->sizeHint());
  }

  void innerMarginsKeepAlignedControlsOffTheEdges() {
    QWidget parent;
    auto *layout = new AlignLayout(&parent, {100, 100});
    // Margins of 5 shrink the free area, so 100 by 80 leaves 90 by 70 at (5, 5).
    layout->setContentsMargins(5, 5, 5, 5);
    auto *client = new QWidget;
    layout->addControl(client, Align::Client, {});
    layout->setGeometry({0, 0, 100, 80});
    QCOMPARE(client->geometry(), QRect(5, 5, 90, 70));
  }
};

QTEST_MAIN(AlignLayoutTest)
#include "AlignLayoutTest.moc"
