// Memo text with CR LF line breaks over the toolkit's plain text box.
#include "app/widgets/Memo.h"

namespace quillmark {

QString adjustLineBreaks(const QString &text) {
  QString out;
  out.reserve(text.size() + text.size() / 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r')) {
      out += QLatin1String("\r\n");
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
        ++i;
    } else if (c == QLatin1Char('\n')) {
      out += QLatin1String("\r\n");
    } else {
      out += c;
    }
  }
  return out;
}

Memo::Memo(QWidget *parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true); // Tab moves on to the next control, as in a memo without tabs
}

QString Memo::Text() const {
  QString text = toPlainText();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

void Memo::setText(const QString &Value) {
  QString lines = adjustLineBreaks(Value);
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  setPlainText(lines);
}

} // namespace quillmark
