// The program's pictures, drawn from the vector drawings in its resources.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QStringList>

namespace quillmark {

// A picture drawing of the resources at the given size, transparent outside the drawn shape.
QPixmap renderPicture(const QString &resource, QSize size, qreal devicePixelRatio = 1.0);

// An image list: pictures of one size addressed by index from 0.
class ImageList {
public:
  ImageList(QSize size, const QStringList &resources, qreal devicePixelRatio = 1.0);

  QSize size() const { return size_; }
  int count() const { return static_cast<int>(pictures_.size()); }
  // The picture at Index; a null pixmap for an index without one.
  QPixmap picture(int Index) const;

private:
  QSize size_;
  QList<QPixmap> pictures_;
};

// The event pictures, 16 by 16: 0 error, 1 warning, 2 information (the event type ordinals).
ImageList makeEventPictures(qreal devicePixelRatio = 1.0);

// Resource names of the other pictures.
inline const QString kFilterPicture = QStringLiteral(":/pictures/filter.svg");
inline const QString kClearFilterPicture = QStringLiteral(":/pictures/clear-filter.svg");
inline const QString kEmblemPicture = QStringLiteral(":/pictures/emblem.svg");

// The program's icon, at the sizes window systems ask for.
QIcon programIcon();

} // namespace quillmark
