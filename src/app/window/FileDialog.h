// The window's file-open and file-save dialogs: their settings, and Execute, which shows them
// through the program's dialog provider.
#pragma once

#include <QString>

class QWidget;

namespace quillmark {

class FileDialog {
public:
  enum class Kind { Open, Save };

  explicit FileDialog(Kind kind) : kind_(kind) {}

  Kind kind() const { return kind_; }

  // Shows the dialog modally. True when the user confirmed a file, whose full path is then in
  // FileName; false when cancelled, with nothing changed.
  bool Execute(QWidget *Owner);

  QString InitialDir;
  QString FileName;
  // Added to a typed name without extension; with or without its leading full stop.
  QString defaultExt;
  // Pairs of description and pattern list, all separated by "|".
  QString filter;
  // The filter shown first, counted from 1; 0 also means the first.
  int filterIndex = 1;
  // Ask before a file that already exists is chosen to be replaced.
  bool overwritePrompt = false;

private:
  Kind kind_;
};

} // namespace quillmark
