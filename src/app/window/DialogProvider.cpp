// The toolkit's dialogs behind the dialog provider, and the provider in use.
#include "app/window/DialogProvider.h"

#include "app/window/FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>

namespace quillmark {
namespace {

// The provider is empty until dialogProvider creates one. It is shared, so a holder of the old
// provider keeps it alive after a replacement.
std::shared_ptr<DialogProvider> &currentProvider() {
  static std::shared_ptr<DialogProvider> provider;
  return provider;
}

} // namespace

// The file dialog goes through the current provider, so a replaced provider can answer in place of
// the toolkit.
bool FileDialog::Execute(QWidget *Owner) {
  return dialogProvider()->executeFileDialog(Owner, *this);
}

// Parts are taken in pairs, and an unpaired last part is dropped. For example, "Text
// (*.txt)|*.txt|CSV|*.csv;*.tsv" gives "Text (*.txt)" and "CSV (*.csv *.tsv)".
QStringList toolkitNameFilters(const QString &filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString &description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // The test is made after semicolons become spaces, so it matches the form the toolkit shows.
    if (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
      filters << description;
    else
      filters << description + QLatin1String(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

void QtDialogProvider::configure(QFileDialog &target, const FileDialog &dialog) {
  const bool save = dialog.kind() == FileDialog::Kind::Save;
  target.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Both dialogs take a typed name of a file that does not exist yet.
  target.setFileMode(QFileDialog::AnyFile);
  target.setOption(QFileDialog::DontConfirmOverwrite, !dialog.overwritePrompt);
  target.setOption(QFileDialog::ReadOnly, false);
  // The toolkit wants the suffix without its dot: ".csv" becomes "csv".
  QString suffix = dialog.defaultExt;
  if (suffix.startsWith(QLatin1Char('.')))
    suffix.remove(0, 1);
  target.setDefaultSuffix(suffix);
  const QStringList filters = toolkitNameFilters(dialog.filter);
  target.setNameFilters(filters);
  if (!filters.isEmpty()) {
    // filterIndex counts from 1 and is clamped. For example, 0 selects the first filter, and 9 of
    // three filters selects the last.
    const int index = std::clamp(dialog.filterIndex, 1, static_cast<int>(filters.size()));
    target.selectNameFilter(filters[index - 1]);
  }
  // A typed name without extension takes that of the filter chosen (its first pattern's), so
  // that choosing CSV gives a .csv file.
  QObject::connect(
      &target, &QFileDialog::filterSelected, &target, [&target, suffix](const QString &filter) {
        // For example, "CSV (*.csv *.tsv)" yields "csv". "All (*.*)" yields "*", which leaves the
        // suffix as it was. A filter without "*." falls back to the dialog's default extension.
        const qsizetype dot = filter.indexOf(QStringLiteral("*."));
        QString chosen = suffix;
        if (dot >= 0) {
          chosen = filter.mid(dot + 2);
          const qsizetype end = chosen.indexOf(QRegularExpression(QStringLiteral("[ ;)]")));
          if (end >= 0)
            chosen.truncate(end);
        }
        if (!chosen.isEmpty() && !chosen.contains(QLatin1Char('*')))
          target.setDefaultSuffix(chosen);
      });
  if (!dialog.InitialDir.isEmpty())
    target.setDirectory(dialog.InitialDir);
  if (!dialog.FileName.isEmpty())
    target.selectFile(dialog.FileName);
}

bool QtDialogProvider::executeFileDialog(QWidget *owner, FileDialog &dialog) {
  QFileDialog target(owner);
  configure(target, dialog);
  // On cancel, FileName and filterIndex stay as they were.
  if (target.exec() != QDialog::Accepted || target.selectedFiles().isEmpty())
    return false;
  dialog.FileName = QDir::toNativeSeparators(target.selectedFiles().constFirst());
  dialog.filterIndex =
      static_cast<int>(toolkitNameFilters(dialog.filter).indexOf(target.selectedNameFilter())) + 1;
  return true;
}

void QtDialogProvider::showMessage(QWidget *owner, MessageKind kind, const QString &text) {
  QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                  QApplication::applicationDisplayName(), text, QMessageBox::Ok, owner);
  box.exec();
}

std::shared_ptr<DialogProvider> dialogProvider() {
  std::shared_ptr<DialogProvider> &provider = currentProvider();
  // A provider is created on first use, and again after setDialogProvider(nullptr).
  if (!provider)
    provider = std::make_shared<QtDialogProvider>();
  return provider;
}

std::shared_ptr<DialogProvider> setDialogProvider(std::shared_ptr<DialogProvider> provider) {
  // The old provider is moved out before the new one is stored, so it is returned rather than
  // dropped.
  std::shared_ptr<DialogProvider> previous = std::move(currentProvider());
  currentProvider() = std::move(provider);
  return previous;
}

} // namespace quillmark
