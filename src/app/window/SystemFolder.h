// Which system the window reads: an offline system folder named on the command line or by
// QUILLMARK_SYSTEM_ROOT, the bundled sample, or on Windows the computer itself.
#pragma once

#include <QString>

namespace quillmark {

// Makes root the folder the platform reads, over QUILLMARK_SYSTEM_ROOT (the platform takes its
// folder from there when it is first used, so this comes before). Returns why it cannot be read
// (option names the command-line option in that text), or an empty text.
QString useSystemFolder(const QString &root, const char *option);

// The offline system folder the window reads: QUILLMARK_SYSTEM_ROOT, else the bundled sample; on
// Windows empty unless a folder is named, since the computer's own log is read then.
QString systemFolder();

} // namespace quillmark
