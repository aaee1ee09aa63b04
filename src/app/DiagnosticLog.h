// The program's diagnostic log: method trace scopes written to the Qt logging category
// "quillmark.trace", which is off unless enabled (QT_LOGGING_RULES="quillmark.trace.debug=true").
#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>

class QObject;

namespace quillmark {

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

// One method trace scope: writes "enter" when made and "leave" with the time spent when it
// goes, by any path out of the routine, exceptions included.
class TraceScope {
public:
  TraceScope(const QObject *Sender, const char *RoutineName);
  ~TraceScope();
  TraceScope(const TraceScope &) = delete;
  TraceScope &operator=(const TraceScope &) = delete;

private:
  QString name_;
  QElapsedTimer timer_;
  bool enabled_;
};

} // namespace quillmark
