// The window's log chooser: a drop-down of the logs a system has, Application chosen first.
#pragma once

#include "eventlog/SystemLogs.h"

#include <QComboBox>

#include <string>
#include <vector>

namespace quillmark {

class LogChooser : public QComboBox {
  Q_OBJECT

public:
  explicit LogChooser(QWidget *parent = nullptr);

  // Lists the logs in their order and chooses Application (else the first); the chosen log's
  // name is kept when the new list has it.
  void setLogs(std::vector<SystemLog> logs);
  const std::vector<SystemLog> &logs() const { return logs_; }

  // The name of the chosen log; Application while the list is empty.
  std::u16string chosenLog() const;
  // Chooses the log of that name (without regard to case); false, changing nothing, when the
  // list has none.
  bool chooseLog(std::u16string_view name);

  // The log the window reads when nothing else is chosen.
  static constexpr char16_t kApplicationLog[] = u"Application";

private:
  std::vector<SystemLog> logs_;
};

// Why a command line's log name cannot be read: empty when logs has it, else the text that
// refuses it with the names there are.
QString unknownLogProblem(const std::vector<SystemLog> &logs, const QString &name);

} // namespace quillmark
