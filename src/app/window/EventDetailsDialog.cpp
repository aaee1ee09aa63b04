// The event details dialog: the row's fields read back from the grid.
#include "app/window/EventDetailsDialog.h"

#include "grid/EventGridColumns.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark {
namespace {

QString cellText(const TEventGrid &grid, int col, int row) {
  return QString::fromStdU16String(std::u16string(grid.cellText(col, row)));
}

QString typeName(std::int32_t type) {
  static const char *const kTypes[] = {"Error", "Warning", "Information", "Audit Success",
                                       "Audit Failure"};
  return type >= 0 && type <= 4 ? QString::fromLatin1(kTypes[type]) : QString::number(type);
}

// The grid keeps the fields the list shows; these the log has and a row does not.
const QString kNotInRow = QStringLiteral("not available from a listed row");

QString normalisedLines(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

EventDetailsDialog::EventDetailsDialog(const TEventGrid &grid, int row, const QString &rowText,
                                       const QString &dateText, QWidget *parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("dlgEventDetails"));
  setWindowTitle(QStringLiteral("Event details"));

  const QString event = cellText(grid, colEvent, row);
  const QString dataLine = QStringLiteral("Data: ") + kNotInRow;
  const QStringList fields = {
      QStringLiteral("Type: ") + typeName(grid.cellInteger(colStatus, row)),
      QStringLiteral("Date: ") + dateText,
      QStringLiteral("Source: ") + cellText(grid, colSource, row),
      QStringLiteral("Category: ") + cellText(grid, colCategory, row),
      QStringLiteral("Event: ") + event + QStringLiteral(" (qualifiers ") + kNotInRow +
          QStringLiteral(")"),
      QStringLiteral("User: ") + cellText(grid, colUser, row),
      QStringLiteral("Computer: ") + cellText(grid, colMachine, row),
      QStringLiteral("Record number: ") + kNotInRow,
  };
  details_ = fields.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
             normalisedLines(cellText(grid, colDetails, row)) + QStringLiteral("\r\n\r\n") +
             dataLine;
  copy_ = rowText + QStringLiteral("\r\n\r\n") + dataLine;

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("txtDetails"));
  text_->setReadOnly(true);
  text_->setPlainText(details_);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  copyButton_ = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
  copyButton_->setObjectName(QStringLiteral("btnCopy"));
  copyButton_->setAutoDefault(false);
  connect(copyButton_, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(copy_); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(buttons);
  resize(640, 480);
}

} // namespace quillmark
