// The event details dialog: the row's fields and record details read back from the grid.
#include "app/window/EventDetailsDialog.h"

#include "grid/EventGridColumns.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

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

// Rows loaded from an event list file have cells alone: the file format keeps nothing else.
const QString kNotInFile =
    QStringLiteral("not available (the row was loaded from a file, which does not keep it)");

// The data as a classic hex dump: per line of 16 bytes the offset, the bytes in two groups of
// eight and the bytes as Latin-1 characters, a full stop for control and invisible ones.
QString hexDump(const std::vector<std::uint8_t> &data) {
  constexpr std::size_t kPerLine = 16;
  const int offsetDigits = data.size() > 0x10000 ? 8 : 4;
  QString out;
  for (std::size_t at = 0; at < data.size(); at += kPerLine) {
    QString hex;
    QString chars;
    for (std::size_t i = 0; i < kPerLine; ++i) {
      if (i == kPerLine / 2)
        hex += QLatin1Char(' ');
      if (at + i >= data.size()) {
        hex += QStringLiteral("   ");
        continue;
      }
      const std::uint8_t b = data[at + i];
      hex += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
      // The no-break space and the soft hyphen would pass for a space and for nothing.
      const bool control = b < 0x20 || (b >= 0x7F && b <= 0xA0) || b == 0xAD;
      chars += control ? QLatin1Char('.') : QChar(static_cast<char16_t>(b));
    }
    out += QStringLiteral("\r\n%1  ")
               .arg(static_cast<qulonglong>(at), offsetDigits, 16, QLatin1Char('0'))
               .toUpper() +
           hex + QLatin1Char(' ') + chars;
  }
  return out;
}

QString dataSection(const std::optional<RecordDetails> &details) {
  if (!details)
    return QStringLiteral("Data: ") + kNotInFile;
  if (details->data.empty())
    return QStringLiteral("Data: none");
  const std::size_t n = details->data.size();
  return QStringLiteral("Data: %1 byte%2")
             .arg(static_cast<qulonglong>(n))
             .arg(QLatin1String(n == 1 ? "" : "s")) +
         hexDump(details->data);
}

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
  const std::optional<RecordDetails> details = grid.rowDetails(row);
  const QString qualifiers = details ? QString::number(details->qualifiers) : kNotInFile;
  const QString recordNumber = details ? QString::number(details->recordNumber) : kNotInFile;
  const QString dataText = dataSection(details);
  const QStringList fields = {
      QStringLiteral("Type: ") + typeName(grid.cellInteger(colStatus, row)),
      QStringLiteral("Date: ") + dateText,
      QStringLiteral("Source: ") + cellText(grid, colSource, row),
      QStringLiteral("Category: ") + cellText(grid, colCategory, row),
      QStringLiteral("Event: ") + event + QStringLiteral(" (qualifiers ") + qualifiers +
          QStringLiteral(")"),
      QStringLiteral("User: ") + cellText(grid, colUser, row),
      QStringLiteral("Computer: ") + cellText(grid, colMachine, row),
      QStringLiteral("Record number: ") + recordNumber,
  };
  details_ = fields.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
             normalisedLines(cellText(grid, colDetails, row)) + QStringLiteral("\r\n\r\n") +
             dataText;
  copy_ = rowText + QStringLiteral("\r\n\r\n") + dataText;

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("txtDetails"));
  text_->setReadOnly(true);
  // A fixed font, so that the lines of the hex dump line up.
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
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
  // Wide enough for a line of the hex dump in the fixed font.
  const QFontMetrics metrics(text_->font());
  resize(std::max(640, metrics.horizontalAdvance(QString(80, QLatin1Char('0'))) + 48), 480);
}

} // namespace quillmark
