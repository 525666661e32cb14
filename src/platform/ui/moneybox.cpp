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

// Where a change put its own characters: the part of `after` between what it shares with
// `before` at the start and at the end.
struct Inserted {
  qsizetype from = 0;
  qsizetype to = 0;  // one past the last
};
Inserted insertedPart(const QString& before, const QString& after) {
  qsizetype head = 0;
  while (head < before.size() && head < after.size() && before.at(head) == after.at(head)) ++head;
  qsizetype tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
    ++tail;
  return {head, after.size() - tail};
}

}  // namespace

std::optional<QString> amountText(const QString& text) {
  QStringView t(text);
  const bool negative = t.startsWith(QLatin1Char('-'));
  if (negative) t = t.mid(1);
  if (t.isEmpty()) return std::nullopt;
  QStringView integer = t;
  QStringView decimals;
  if (const qsizetype comma = t.indexOf(QLatin1Char(',')); comma >= 0) {
    // The Brazilian form: dots only where thousands fall, at most two decimals after the comma.
    integer = t.left(comma);
    decimals = t.mid(comma + 1);
    if (decimals.size() > 2 || !groupedRight(integer)) return std::nullopt;
  } else if (const qsizetype dot = t.lastIndexOf(QLatin1Char('.')); dot >= 0) {
    const qsizetype after = t.size() - dot - 1;
    if (after == 1 || after == 2) {
      // No comma and one or two digits after the last dot: that dot is the decimal point.
      integer = t.left(dot);
      decimals = t.mid(dot + 1);
      if (!groupedRight(integer)) return std::nullopt;
    } else if (after != 3 || !groupedRight(t)) {
      // Three digits after it make thousands (1.234); anything else reads two ways.
      return std::nullopt;
    }
  }
  QString digits;
  for (QChar c : integer) {
    if (isAsciiDigit(c)) digits.append(c);
    else if (c != QLatin1Char('.')) return std::nullopt;
  }
  for (QChar c : decimals)
    if (!isAsciiDigit(c)) return std::nullopt;
  if (digits.isEmpty() && decimals.isEmpty()) return std::nullopt;
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  if (digits.isEmpty()) digits = QStringLiteral("0");
  const QString cents = decimals.toString().leftJustified(2, QLatin1Char('0'));
  const bool zero = digits == QLatin1String("0") && cents == QLatin1String("00");
  return QString((negative && !zero ? QStringLiteral("-") : QString()) + digits + QLatin1Char('.') + cents);
}

// Keeps the text in the shape -1.234,50 as it is typed. While the text has a comma, or no dot
// typed by the user, the box puts the thousands dots itself and regroups them after every change.
// A dot the user types (or pastes) without a comma is his own: the box's dots go, and his stay as
// typed, to be read when the text is whole (1234.56 is 1.234,56; 3.456 is 3.456,00). Refused at
// once: characters that are not digits, a second comma, a third decimal, a digit past the
// column's size, a dot after the comma, a comma after dots that are not thousands; the last
// three, which a clerk types meaning something else, with the notice of what the box takes.
class MoneyBox::Validator : public QValidator {
 public:
  explicit Validator(MoneyBox& box) : QValidator(&box), m_box(box) {}

  State validate(QString& input, int& pos) const override {
    const bool changed = input != m_box.m_shown;
    // Our own last answer, handed back to be checked once more: as it was.
    if (changed && input == m_box.m_pendingText) return m_box.m_pendingState;
    const Inserted put = insertedPart(m_box.m_shown, input);
    // A key refused says nothing (a letter typed in passing); a paste refused, or an entry that
    // can only have meant something else, says what the box takes.
    const bool pasted = put.to - put.from > 1;
    const auto refuse = [&](bool meantOtherwise) {
      if (changed && (pasted || meantOtherwise)) m_box.tellRefusal();
      return Invalid;
    };
    const bool negative = input.startsWith(QLatin1Char('-'));
    const qsizetype start = negative ? 1 : 0;
    for (qsizetype i = start; i < input.size(); ++i) {
      const QChar c = input.at(i);
      if (!isAsciiDigit(c) && c != QLatin1Char('.') && c != QLatin1Char(',')) return refuse(false);
    }
    const qsizetype comma = input.indexOf(QLatin1Char(','));
    if (comma >= 0 && input.indexOf(QLatin1Char(','), comma + 1) >= 0) return refuse(false);
    const bool dotPut = changed && QStringView(input).mid(put.from, put.to - put.from).contains(QLatin1Char('.'));

    if (comma < 0 && input.contains(QLatin1Char('.')) && (m_box.m_ownDots || dotPut))
      return ownDots(input, pos, negative, put, pasted);

    const QStringView integer = QStringView(input).mid(start, comma >= 0 ? comma - start : -1);
    const QStringView decimals = comma >= 0 ? QStringView(input).mid(comma + 1) : QStringView();
    if (decimals.contains(QLatin1Char('.')) || decimals.size() > 2) return refuse(true);
    QString digits;
    for (QChar c : integer)
      if (isAsciiDigit(c)) digits.append(c);
    if (m_box.m_integerDigits > 0 && significant(digits) > m_box.m_integerDigits) return refuse(false);
    // The user's own dots meet a comma: they must be where thousands fall (1.234,5, not 1234.5,).
    if ((m_box.m_ownDots || dotPut) && !groupedRight(integer)) return refuse(true);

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
    const State state = input.isEmpty() || !digits.isEmpty() || !decimals.isEmpty() ? Acceptable : Intermediate;
    return passed(input, false, state);
  }

 private:
  // A text without a comma that holds the user's own dots: kept as typed, the box's dots taken
  // out when the user's first dot comes.
  State ownDots(QString& input, int& pos, bool negative, const Inserted& put, bool pasted) const {
    if (!m_box.m_ownDots) {
      QString out;
      int newPos = pos;
      for (qsizetype i = 0; i < input.size(); ++i) {
        const bool boxDot = input.at(i) == QLatin1Char('.') && (i < put.from || i >= put.to);
        if (!boxDot) out.append(input.at(i));
        else if (i < pos) --newPos;
      }
      input = out;
      pos = newPos;
    }
    qsizetype digits = 0;
    for (qsizetype i = negative ? 1 : 0; i < input.size(); ++i)
      if (isAsciiDigit(input.at(i))) ++digits;
    if (input.contains(QStringLiteral("..")) || (m_box.m_integerDigits > 0 && digits > m_box.m_integerDigits + 2)) {
      if (pasted) m_box.tellRefusal();
      return Invalid;
    }
    return passed(input, true, amountText(input) ? Acceptable : Intermediate);
  }

  State passed(const QString& text, bool ownDots, State state) const {
    m_box.m_pendingText = text;
    m_box.m_pendingOwnDots = ownDots;
    m_box.m_pendingState = state;
    return state;
  }

  static int significant(const QString& digits) {
    qsizetype lead = 0;
    while (lead < digits.size() - 1 && digits.at(lead) == QLatin1Char('0')) ++lead;
    return static_cast<int>(digits.size() - lead);
  }

  MoneyBox& m_box;
};

MoneyBox::MoneyBox(QWidget* parent)
    : ValueEdit(QStringLiteral("Valor Inválido. Informe o valor com vírgula nos centavos: 1.234,50."), parent) {
  setValidator(new Validator(*this));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    // The validator tells whether the dots of the text it passed are the user's own; a text the
    // program sets has the box's dots only.
    m_ownDots = t == m_pendingText && m_pendingOwnDots;
    m_shown = t;
  });
}

std::optional<QVariant> MoneyBox::parse(const QString& text) const {
  if (text.isEmpty()) return QVariant();
  if (std::optional<QString> amount = amountText(text)) return *amount;
  return std::nullopt;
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
