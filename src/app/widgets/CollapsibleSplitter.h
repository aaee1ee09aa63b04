// A splitter of two panes whose bar has a hot spot: a click on the hot spot's upper arrow
// collapses the upper pane, on its lower arrow the lower pane; a click on a collapsed bar's hot
// spot brings the panes back. Elsewhere the bar is dragged as usual.
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

namespace quillmark {

class CollapsibleSplitter : public QSplitter {
  Q_OBJECT
public:
  CollapsibleSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

  // Which pane is collapsed: -1 none, 0 the first, 1 the second.
  int collapsedPane() const;
  // Collapses one pane (0 or 1), keeping the sizes to come back to.
  void collapsePane(int pane);
  // Gives the panes back the sizes they had before one was collapsed.
  void restorePanes();

protected:
  QSplitterHandle *createHandle() override;

private:
  QList<int> restoreSizes_;
};

// The bar: a classic raised bar with the hot spot in its middle.
class CollapsibleSplitterBar : public QSplitterHandle {
  Q_OBJECT
public:
  CollapsibleSplitterBar(Qt::Orientation orientation, CollapsibleSplitter *parent);

  // The hot spot's area, and its halves: the one that collapses the first pane and the other.
  QRect hotSpot() const;
  QRect firstPaneArrow() const;
  QRect secondPaneArrow() const;

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  CollapsibleSplitter *owner() const;
  bool pressedOnHotSpot_ = false;
};

} // namespace quillmark
