// Pictures rendered from the SVG drawings of the resources.
#include "app/Pictures.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace quillmark {

QPixmap renderPicture(const QString &resource, QSize size, qreal devicePixelRatio) {
  QSvgRenderer renderer(resource);
  if (!renderer.isValid())
    return {};
  // The image holds physical pixels, so 16 by 16 at ratio 1.5 allocates 24 by 24, and the ratio
  // set after painting lays it out as 16 by 16 again; the transparent fill keeps everything
  // outside the drawn shape clear.
  QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter lives in its own block so that painting ends before the image is converted.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
  }
  image.setDevicePixelRatio(devicePixelRatio);
  return QPixmap::fromImage(image);
}

ImageList::ImageList(QSize size, const QStringList &resources, qreal devicePixelRatio)
    : size_(size) {
  // A drawing that cannot be read still adds a null pixmap, so the indexes keep matching the
  // resource list.
  for (const QString &resource : resources)
    pictures_.append(renderPicture(resource, size, devicePixelRatio));
}

QPixmap ImageList::picture(int Index) const {
  return Index >= 0 && Index < pictures_.size() ? pictures_[Index] : QPixmap();
}

ImageList makeEventPictures(qreal devicePixelRatio) {
  return ImageList(QSize(16, 16),
                   {QStringLiteral(":/pictures/error.svg"),
                    QStringLiteral(":/pictures/warning.svg"),
                    QStringLiteral(":/pictures/information.svg")},
                   devicePixelRatio);
}

QIcon programIcon() {
  QIcon icon;
  for (const int side : {16, 24, 32, 48, 64, 128, 256})
    icon.addPixmap(renderPicture(QStringLiteral(":/pictures/quillmark.svg"), QSize(side, side)));
  return icon;
}

} // namespace quillmark
