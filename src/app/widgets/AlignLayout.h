// A layout that places its controls as a form designer does: each control is aligned to one
// side of what is left of its parent (top, bottom, left, right), fills the rest (client), or
// keeps its designed place and moves or stretches with the edges it is anchored to.
#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

namespace quillmark {

enum class Align { None, Top, Bottom, Left, Right, Client };

enum Anchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class AlignLayout : public QLayout {
public:
  // designSize is the parent's client size the designed places refer to.
  explicit AlignLayout(QWidget *parent, QSize designSize);
  ~AlignLayout() override;

  // Adds a control with its designed place inside the parent. Aligned controls keep the
  // designed height (top, bottom) or width (left, right); among controls of one alignment the
  // one added first lies nearest to its side.
  // An auto-sized control (a label sized to its text) takes its size from its size hint.
  void addControl(QWidget *control, Align alignTo, QRect designRect, int anchors = akLeft | akTop,
                  bool autoSize = false);

  QSize designSize() const { return designSize_; }

  void addItem(QLayoutItem *item) override;
  QLayoutItem *itemAt(int index) const override;
  QLayoutItem *takeAt(int index) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QSize sizeHint() const override { return designSize_; }
  QSize minimumSize() const override { return {0, 0}; }
  void setGeometry(const QRect &rect) override;

private:
  struct Item {
    QLayoutItem *item;
    Align align;
    QRect design;
    int anchors;
    bool autoSize;
  };

  QSize designSize_;
  QList<Item> items_;
};

} // namespace quillmark
