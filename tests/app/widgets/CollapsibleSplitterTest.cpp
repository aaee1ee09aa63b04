// The splitter bar's hot spot: collapsing either pane and bringing the panes back.
#include "app/widgets/CollapsibleSplitter.h"

#include <QtTest>

using namespace quillmark;

namespace {

// Two blank panes in a vertical splitter whose height is 436 = 310 + 7 + 119, so the requested
// sizes fit exactly with a 7-pixel bar.
struct Fixture {
  Fixture() : splitter(Qt::Vertical) {
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.setHandleWidth(7);
    splitter.resize(400, 436);
    splitter.show();
    splitter.setSizes({310, 119});
  }
  CollapsibleSplitterBar *bar() const {
    // Handle 1 is the bar between the two panes; the cast relies on the splitter creating its
    // handles as CollapsibleSplitterBar.
    return static_cast<CollapsibleSplitterBar *>(splitter.handle(1));
  }
  void click(const QRect &area) const {
    // The point is taken in the bar's own coordinates.
    QTest::mouseClick(bar(), Qt::LeftButton, {}, area.center());
  }
  CollapsibleSplitter splitter;
};

} // namespace

class CollapsibleSplitterTest : public QObject {
  Q_OBJECT

private slots:
  void hotSpotSitsInTheMiddleOfTheBar() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
    QCOMPARE(f.splitter.sizes(), (QList<int>{310, 119}));
    const QRect spot = f.bar()->hotSpot();
    QCOMPARE(spot.center().x(), f.bar()->rect().center().x());
    // The two arrows together cover exactly the hot spot.
    QCOMPARE(f.bar()->firstPaneArrow().united(f.bar()->secondPaneArrow()), spot);
  }

  void arrowsCollapseEitherPaneAndAClickBringsThemBack() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
    // Collapsing the second pane hands its 119 pixels to the first, giving 310 + 119 = 429;
    // collapsedPane gives the collapsed pane's index, or -1 when neither is collapsed.
    f.click(f.bar()->secondPaneArrow());
    QCOMPARE(f.splitter.collapsedPane(), 1);
    QCOMPARE(f.splitter.sizes(), (QList<int>{429, 0}));
    // A click on the hot spot while a pane is collapsed brings back the sizes from before the
    // collapse.
    f.click(f.bar()->hotSpot());
    QCOMPARE(f.splitter.collapsedPane(), -1);
    QCOMPARE(f.splitter.sizes(), (QList<int>{310, 119}));
    f.click(f.bar()->firstPaneArrow());
    QCOMPARE(f.splitter.collapsedPane(), 0);
    QCOMPARE(f.splitter.sizes(), (QList<int>{0, 429}));
    f.click(f.bar()->hotSpot());
    QCOMPARE(f.splitter.sizes(), (QList<int>{310, 119}));
  }

  void clicksBesideTheHotSpotDoNotCollapse() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
    // Point (3, 3) lies at the left end of the bar, outside the hot spot.
    QTest::mouseClick(f.bar(), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(f.splitter.collapsedPane(), -1);
    QCOMPARE(f.splitter.sizes(), (QList<int>{310, 119}));
  }
};

QTEST_MAIN(CollapsibleSplitterTest)
#include "CollapsibleSplitterTest.moc"
