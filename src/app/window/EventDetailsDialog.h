// The whole of one listed event in a dialog of its own: every field the row holds, the full
// description, the record number, qualifiers and data a row filled from a record keeps (as a
// hex dump), and for a row loaded from a file that it has none of those.
#pragma once

#include "grid/EventGrid.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace quillmark {

class EventDetailsDialog : public QDialog {
  Q_OBJECT
public:
  // rowText: the event's text as the window copies it (Ctrl+C on the row); dateText: the date
  // and time as the Date column shows them, with the zone they are in.
  EventDetailsDialog(const TEventGrid &grid, int row, const QString &rowText,
                     const QString &dateText, QWidget *parent = nullptr);

  // What the dialog shows, CR LF between lines.
  const QString &detailsText() const { return details_; }
  // What Copy puts on the clipboard: the row's copied text and then the data section.
  const QString &copyText() const { return copy_; }

  QPlainTextEdit *text() const { return text_; }
  QPushButton *copyButton() const { return copyButton_; }

private:
  QString details_;
  QString copy_;
  QPlainTextEdit *text_;
  QPushButton *copyButton_;
};

} // namespace quillmark
