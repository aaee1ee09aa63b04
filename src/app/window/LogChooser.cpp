// The window's log chooser.
#include "app/window/LogChooser.h"

#include <QStringList>

namespace quillmark {

LogChooser::LogChooser(QWidget *parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("logChooser"));
  // A system may keep hundreds of channel logs: the list scrolls rather than filling the screen.
  setMaxVisibleItems(20);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(10);
}

void LogChooser::setLogs(std::vector<SystemLog> logs) {
  const std::u16string kept = chosenLog();
  logs_ = std::move(logs);
  const QSignalBlocker quiet(this);
  clear();
  for (const SystemLog &log : logs_) {
    addItem(QString::fromStdU16String(log.name));
    // The file read shows as the item's tip, so that a log that cannot be read can be told
    // apart before it is read.
    setItemData(count() - 1,
                log.file.empty() ? QStringLiteral("No file found for this log")
                                 : QString::fromStdU16String(log.file),
                Qt::ToolTipRole);
  }
  if (!chooseLog(kept) && !chooseLog(kApplicationLog) && count() > 0)
    setCurrentIndex(0);
}

std::u16string LogChooser::chosenLog() const {
  const int index = currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= logs_.size())
    return kApplicationLog;
  return logs_[static_cast<std::size_t>(index)].name;
}

bool LogChooser::chooseLog(std::u16string_view name) {
  const SystemLog *log = findSystemLog(logs_, name);
  if (log == nullptr)
    return false;
  setCurrentIndex(static_cast<int>(log - logs_.data()));
  return true;
}

QString unknownLogProblem(const std::vector<SystemLog> &logs, const QString &name) {
  if (findSystemLog(logs, name.toStdU16String()) != nullptr)
    return {};
  QStringList names;
  for (const SystemLog &log : logs)
    names << QStringLiteral("  ") + QString::fromStdU16String(log.name);
  return QStringLiteral("the system has no log named \"%1\"; its logs are:\n").arg(name) +
         names.join(QLatin1Char('\n'));
}

} // namespace quillmark
