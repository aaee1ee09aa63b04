// Method trace scopes on the "quillmark.trace" logging category.
#include "app/DiagnosticLog.h"

#include <QMetaObject>
#include <QObject>

namespace quillmark {

// Debug messages of this category are off by default; warnings would be on, but none are sent.
Q_LOGGING_CATEGORY(lcTrace, "quillmark.trace", QtWarningMsg)

TraceScope::TraceScope(const QObject *Sender, const char *RoutineName)
    : FEnabled(lcTrace().isDebugEnabled()) {
  if (!FEnabled)
    return;
  const QString owner =
      Sender != nullptr ? QString::fromLatin1(Sender->metaObject()->className()) : QString();
  FName = owner.isEmpty() ? QString::fromLatin1(RoutineName)
                          : owner + QLatin1Char('.') + QString::fromLatin1(RoutineName);
  FTimer.start();
  qCDebug(lcTrace).noquote() << "enter" << FName;
}

TraceScope::~TraceScope() {
  if (FEnabled)
    qCDebug(lcTrace).noquote() << "leave" << FName << FTimer.elapsed() << "ms";
}

} // namespace quillmark
