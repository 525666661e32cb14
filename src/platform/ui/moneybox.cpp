#include "platform/ui/moneybox.h"

#include "platform/ui/fieldformat.h"

#include <QKeyEvent>
#include <QValidator>

#include <algorithm>

namespace velorin::ui {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Whether `integer` (sign removed) has its dots where thousands fall, if it has any: 1.234.567.
bool groupedRight(QStringView integer) {
  const qsizetype first = integer.indexOf(QLatin1Char('.'));
  if (first < 0) return true;
  if (first == 0 || first > 3) return false;
  for (qsizetype i = first; i < integer.size(); i += 4) {
    if (integer[i] != QLatin1Char('.') || i + 3 >= integer.size()) return false;
    for (qsizetype k = 1; k <= 3; ++k)
      if (!isAsciiDigit(integer[i + k])) return false;
  }
  return true;
}

QString grouped(const QString& digits) {
  QString out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.append(QLatin1Char('.'));
    out.append(digits.at(i));
  }
  return out;
}

}  // namespace

// Keeps the text in the shape -1.234,50 as it is typed: refuses characters that are not digits,
// a second comma, a third decimal, a digit past the column's size, and dots a pasted text puts
// where no thousands fall (1234.5 is not a pt_BR amount); regroups the thousands after every
// other change.
class MoneyBox::Validator : public QValidator {
 public:
  explicit Validator(MoneyBox& box) : QValidator(&box), m_box(box) {}

  State validate(QString& input, int& pos) const override {
    const qsizetype comma = input.indexOf(QLatin1Char(','));
    if (comma >= 0 && input.indexOf(QLatin1Char(','), comma + 1) >= 0) return Invalid;
    const bool negative = input.startsWith(QLatin1Char('-'));
    const QStringView integer = QStringView(input).mid(negative ? 1 : 0, comma >= 0 ? comma - (negative ? 1 : 0) : -1);
    const QStringView decimals = comma >= 0 ? QStringView(input).mid(comma + 1) : QStringView();
    QString digits;
    for (QChar c : integer) {
      if (isAsciiDigit(c)) digits.append(c);
      else if (c != QLatin1Char('.')) return Invalid;
    }
    for (QChar c : decimals)
      if (!isAsciiDigit(c)) return Invalid;
    if (decimals.size() > 2) return Invalid;
    if (m_box.m_integerDigits > 0 && significant(digits) > m_box.m_integerDigits) return Invalid;
    if (insertedDot(input) && !groupedRight(integer)) return Invalid;

    // Without leading zeros and regrouped; the cursor stays after the same digits.
    int kept = 0;
    for (int i = 0; i < pos && i < input.size(); ++i)
      if (input.at(i) != QLatin1Char('.')) ++kept;
    const qsizetype zeros = digits.size() - significant(digits);
    digits.remove(0, zeros);
    kept = std::max(negative ? 1 : 0, kept - static_cast<int>(zeros));
    QString out = (negative ? QStringLiteral("-") : QString()) + grouped(digits);
    if (comma >= 0) out.append(QLatin1Char(',')).append(decimals);
    int p = 0;
    for (int seen = 0; p < out.size() && seen < kept; ++p)
      if (out.at(p) != QLatin1Char('.')) ++seen;
    input = out;
    pos = p;
    if (input.isEmpty()) return Acceptable;
    return digits.isEmpty() && decimals.isEmpty() ? Intermediate : Acceptable;
  }

 private:
  static int significant(const QString& digits) {
    qsizetype lead = 0;
    while (lead < digits.size() - 1 && digits.at(lead) == QLatin1Char('0')) ++lead;
    return static_cast<int>(digits.size() - lead);
  }

  // Whether the change brought a dot of its own (pasted), rather than typing digits or deleting
  // between the dots the box puts.
  bool insertedDot(const QString& input) const {
    const QString& before = m_box.m_shown;
    qsizetype head = 0;
    while (head < before.size() && head < input.size() && before.at(head) == input.at(head)) ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < input.size() - head &&
           before.at(before.size() - 1 - tail) == input.at(input.size() - 1 - tail))
      ++tail;
    return QStringView(input).mid(head, input.size() - head - tail).contains(QLatin1Char('.'));
  }

  MoneyBox& m_box;
};

MoneyBox::MoneyBox(QWidget* parent)
    : ValueEdit(QStringLiteral("Valor Inválido. Informe o valor com vírgula nos centavos: 1.234,50."), parent) {
  setValidator(new Validator(*this));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { m_shown = t; });
}

std::optional<QVariant> MoneyBox::parse(const QString& text) const {
  if (text.isEmpty()) return QVariant();
  QString integer;
  QString decimals;
  bool inDecimals = false;
  for (QChar c : text) {
    if (c == QLatin1Char(',')) inDecimals = true;
    else if (isAsciiDigit(c)) (inDecimals ? decimals : integer).append(c);
  }
  if (integer.isEmpty() && decimals.isEmpty()) return std::nullopt;
  while (integer.size() > 1 && integer.startsWith(QLatin1Char('0'))) integer.remove(0, 1);
  if (integer.isEmpty()) integer = QStringLiteral("0");
  decimals = decimals.leftJustified(2, QLatin1Char('0'));
  const bool zero = integer == QLatin1String("0") && decimals == QLatin1String("00");
  const bool negative = text.startsWith(QLatin1Char('-')) && !zero;
  return QString((negative ? QStringLiteral("-") : QString()) + integer + QLatin1Char('.') + decimals);
}

QString MoneyBox::format(const QVariant& value) const { return formatValue(value, ValueFormat::Decimal2); }

void MoneyBox::keyPressEvent(QKeyEvent* event) {
  // The keypad's decimal key types the decimal comma, whatever the keyboard's layout; the dot of
  // the main keyboard is the thousands mark, which the box puts by itself.
  const bool keypadDecimal = (event->modifiers() & Qt::KeypadModifier) &&
                             (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma);
  if (keypadDecimal) {
    if (text().contains(QLatin1Char(','))) return;
    QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, event->modifiers() & ~Qt::KeypadModifier, QStringLiteral(","));
    ValueEdit::keyPressEvent(&comma);
    return;
  }
  ValueEdit::keyPressEvent(event);
}

void MoneyBinding::load() {
  if (const db::Dataset* ds = dataset(); ds && ds->hasField(field())) {
    const db::TypeSize size = ds->fieldSize(ds->fieldIndex(field()));
    box()->setIntegerDigits(size.precision > 0 ? size.precision - size.scale : 0);
  }
  ValueBinding::load();
}

}  // namespace velorin::ui
