// Visual styles compiled into the program's resources, applied by name.
#pragma once

#include <QString>
#include <QStringList>

namespace quillmark {

// A style's resource name: the letters and digits of its name, upper-cased, so "Quill Classic"
// lies in the resources as QUILLCLASSIC.
QString styleResourceName(const QString &styleName);

// Applies the named style to the whole program. When the style is not in the resources or
// cannot be read, shows an error message, keeps the default look and gives false. Either way
// the designed faces get their fallbacks (installFontFallbacks).
bool applyVisualStyle(const QString &styleName);

// Where the designed faces (Segoe UI, Tahoma) are missing, as under Wine or on other systems,
// sans-serif faces of about their width stand in; without them a system may choose a serif
// face, wider and taller, that crowds the designed layout.
void installFontFallbacks();

// The faces that stand in for a designed face, in the order they are tried.
QStringList fontFallbacks();

} // namespace quillmark
