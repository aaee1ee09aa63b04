// A multi-line text box whose text, like a classic memo's, uses CR LF between its lines.
#pragma once

#include <QPlainTextEdit>

namespace quillmark {

// The text with every line break as CR LF: a CR LF stays, a lone CR or a lone LF becomes one.
QString adjustLineBreaks(const QString &text);

class Memo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit Memo(QWidget *parent = nullptr);

  // The whole text, its lines joined by CR LF.
  QString Text() const;
  // Replaces the whole text; any kind of line break starts a new line.
  void setText(const QString &Value);
};

} // namespace quillmark
