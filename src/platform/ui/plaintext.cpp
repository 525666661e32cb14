/*
 * Filters the text that boxes accept. One pass over a text copies ordinary characters, turns
 * breaks into blanks, or into line feeds when lines are kept, and drops other control characters;
 * the validator runs the one-line form on a line edit's text as it changes.
 */
#include "platform/ui/plaintext.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace velorin::ui {

namespace {

bool isControl(QChar c) {
  const QChar::Category k = c.category();
  return k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph;
}

bool isBreak(QChar c) {
  return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator;
}

QString clean(const QString& text, bool keepLines) {
  if (!hasControlCharacters(text)) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!isControl(c)) {
      out.append(c);
    } else if (keepLines && (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator ||
                             c == QChar::ParagraphSeparator)) {
      // A carriage return and line feed pair counts as one break: "a\r\nb" gives one line feed,
      // not an empty line between.
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
      out.append(QLatin1Char('\n'));
    } else if (isBreak(c)) {
      out.append(QLatin1Char(' '));
    }
  }
  return out;
}

class PlainTextValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    if (hasControlCharacters(input)) {
      const QString before = singleLineText(input.left(pos));
      input = singleLineText(input);
      // The cursor lands after what is left of the text before it: with one NUL among three
      // characters before it, it moves from 3 to 2.
      pos = static_cast<int>(std::min(before.size(), input.size()));
    }
    return Acceptable;
  }
};

}  // namespace

bool hasControlCharacters(const QString& text) { return std::any_of(text.begin(), text.end(), isControl); }

QString singleLineText(const QString& text) { return clean(text, false); }

QString multiLineText(const QString& text) { return clean(text, true); }

void keepPlainText(QLineEdit* edit) {
  // The edit owns the validator; a second call finds it and does nothing.
  if (!edit->validator()) edit->setValidator(new PlainTextValidator(edit));
}

}  // namespace velorin::ui
