// Visual styles compiled into the program's resources, applied by name.
#pragma once

#include <QString>

namespace quillmark {

// A style's resource name: the letters and digits of its name, upper-cased, so "Quill Classic"
// lies in the resources as QUILLCLASSIC.
QString styleResourceName(const QString &styleName);

// Applies the named style to the whole program. When the style is not in the resources or
// cannot be read, shows an error message, keeps the default look and gives false.
bool applyVisualStyle(const QString &styleName);

} // namespace quillmark
