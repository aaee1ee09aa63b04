// Where the window's modal dialogs come from: the toolkit's dialogs, or a script in tests.
#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

namespace quillmark {

class FileDialog;

enum class MessageKind { Information, Error };

class DialogProvider {
public:
  virtual ~DialogProvider() = default;
  // Shows the file dialog modally; on confirmation stores the chosen full path in
  // dialog.FileName and gives true.
  virtual bool executeFileDialog(QWidget *owner, FileDialog &dialog) = 0;
  // Shows a modal message box with a single OK button; returns when the user has closed it.
  virtual void showMessage(QWidget *owner, MessageKind kind, const QString &text) = 0;
};

// The toolkit's own file dialogs and message boxes.
class QtDialogProvider : public DialogProvider {
public:
  bool executeFileDialog(QWidget *owner, FileDialog &dialog) override;
  void showMessage(QWidget *owner, MessageKind kind, const QString &text) override;

  // Gives a toolkit file dialog the settings of one of ours.
  static void configure(QFileDialog &target, const FileDialog &dialog);
};

// The provider every dialog of the program goes through; the toolkit's unless replaced.
std::shared_ptr<DialogProvider> dialogProvider();
// Replaces the provider (null returns to the toolkit's); gives back the one replaced.
std::shared_ptr<DialogProvider> setDialogProvider(std::shared_ptr<DialogProvider> provider);

// A filter of description and pattern pairs ("Text (*.txt)|*.txt|All|*.*") as the toolkit's
// name filters; a description that does not show its patterns in parentheses gets them added.
QStringList toolkitNameFilters(const QString &filter);

} // namespace quillmark
