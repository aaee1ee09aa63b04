// Method trace scopes on the "quillmark.trace" logging category.
#include "app/DiagnosticLog.h"

#include <QMetaObject>
#include <QObject>

namespace quillmark {

// Debug messages of this category are off by default; warnings would be on, but none are sent.
Q_LOGGING_CATEGORY(lcTrace, "quillmark.trace", QtWarningMsg)

TraceScope::TraceScope(const QObject *Sender, const char *RoutineName)
    : enabled_(lcTrace().isDebugEnabled()) {
  if (!enabled_)
    return;
  const QString owner =
      Sender != nullptr ? QString::fromLatin1(Sender->metaObject()->className()) : QString();
  name_ = owner.isEmpty() ? QString::fromLatin1(RoutineName)
                          : owner + QLatin1Char('.') + QString::fromLatin1(RoutineName);
  timer_.start();
  qCDebug(lcTrace).noquote() << "enter" << name_;
}

TraceScope::~TraceScope() {
  if (enabled_)
    qCDebug(lcTrace).noquote() << "leave" << name_ << timer_.elapsed() << "ms";
}

} // namespace quillmark
