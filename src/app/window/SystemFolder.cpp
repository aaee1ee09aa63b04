// Which system the window reads.
#include "app/window/SystemFolder.h"

#include "eventlog/ReadFailureText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(_WIN32)
#include <cstdlib>
#else
#include "platform/offline/SystemRoot.h"
#endif

namespace quillmark {

QString useSystemFolder(const QString &root, const char *option) {
  if (!QFileInfo(root).isDir())
    return QString::fromStdString(systemRootProblem(root.toStdString(), option));
  const QString absolute = QDir::toNativeSeparators(QFileInfo(root).absoluteFilePath());
#if defined(_WIN32)
  // Set as UTF-16, as the platform reads it, so that a folder of any name is found.
  const QString setting = QStringLiteral("QUILLMARK_SYSTEM_ROOT=") + absolute;
  _wputenv(reinterpret_cast<const wchar_t *>(setting.utf16()));
#else
  qputenv("QUILLMARK_SYSTEM_ROOT", QFile::encodeName(absolute));
#endif
  return {};
}

QString systemFolder() {
#if defined(_WIN32)
  return qEnvironmentVariable("QUILLMARK_SYSTEM_ROOT");
#else
  return QString::fromStdString(offlineSystemRoot().string());
#endif
}

} // namespace quillmark
