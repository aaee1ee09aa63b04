// A visual style is a style sheet over the toolkit's Fusion look.
#include "app/window/VisualStyle.h"

#include "app/window/DialogProvider.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

namespace quillmark {

QString styleResourceName(const QString &styleName) {
  QString name;
  for (const QChar c : styleName)
    if (c.isLetterOrNumber())
      name += c.toUpper();
  return name;
}

QStringList fontFallbacks() {
  return {QStringLiteral("Segoe UI"),    QStringLiteral("Tahoma"),
          QStringLiteral("Verdana"),     QStringLiteral("DejaVu Sans"),
          QStringLiteral("Noto Sans"),   QStringLiteral("Liberation Sans"),
          QStringLiteral("Nimbus Sans"), QStringLiteral("Arial")};
}

void installFontFallbacks() {
  // Windows' dialog face, the toolkit's default there for labels and text boxes, is an alias
  // the system resolves to Tahoma or a face of its own.
  for (const QString &face : {QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"),
                              QStringLiteral("MS Shell Dlg 2"), QStringLiteral("MS Shell Dlg")}) {
    QStringList others = fontFallbacks();
    others.removeAll(face);
    QFont::insertSubstitutions(face, others);
  }
}

bool applyVisualStyle(const QString &styleName) {
  installFontFallbacks();
  QFile resource(QStringLiteral(":/uistyle/") + styleResourceName(styleName));
  QString sheet;
  if (resource.open(QIODevice::ReadOnly))
    sheet = QString::fromUtf8(resource.readAll());
  QStyle *base = sheet.isEmpty() ? nullptr : QStyleFactory::create(QStringLiteral("Fusion"));
  if (base == nullptr) {
    dialogProvider()->showMessage(
        nullptr, MessageKind::Error,
        QStringLiteral("The visual style \"%1\" could not be applied.").arg(styleName));
    return false;
  }
  QApplication::setStyle(base);
  qApp->setStyleSheet(sheet);
  return true;
}

} // namespace quillmark
