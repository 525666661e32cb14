#include "platform/ui/datebox.h"

#include "platform/ui/fieldformat.h"
#include "platform/ui/guard.h"

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QPainter>
#include <QPixmap>
#include <QValidator>

#include <functional>
#include <utility>

namespace velorin::ui {

namespace {

const QString kFormat = QStringLiteral("dd/MM/yyyy");

// The most days a month has in any year (February 29).
int mostDays(int month) {
  switch (month) {
    case 2: return 29;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
  }
}

// Takes the digits of what was typed or pasted and sets them as dd/MM/yyyy, a slash before each
// group as soon as it starts; refuses what cannot become a day.
class DayValidator : public QValidator {
 public:
  // `refused` hears of what was refused other than through one key typed (a paste, a drop).
  DayValidator(QObject* parent, std::function<void()> refused) : QValidator(parent), m_refused(std::move(refused)) {}

  State validate(QString& input, int& pos) const override {
    const State state = check(input, pos);
    if (state == Invalid) m_refused();
    return state;
  }

 private:
  State check(QString& input, int& pos) const {
    QString digits;
    int before = 0;  // digits before the cursor
    for (qsizetype i = 0; i < input.size(); ++i) {
      const QChar c = input.at(i);
      if (c.isDigit() && c.unicode() < 128) {
        digits.append(c);
        if (i < pos) ++before;
      } else if (c != QLatin1Char('/')) {
        return Invalid;
      }
    }
    if (digits.size() > 8) return Invalid;
    const QStringView d(digits);
    if (!possible(d)) return Invalid;
    QString out = d.left(2).toString();
    if (d.size() > 2) out.append(QLatin1Char('/')).append(d.mid(2, 2));
    if (d.size() > 4) out.append(QLatin1Char('/')).append(d.mid(4));
    input = out;
    pos = before + (before > 2 ? 1 : 0) + (before > 4 ? 1 : 0);
    return d.isEmpty() || d.size() == 8 ? Acceptable : Intermediate;
  }

  // Whether digits typed so far can still be the start of a day.
  static bool possible(QStringView d) {
    if (!d.isEmpty() && d[0] > QLatin1Char('3')) return false;
    if (d.size() >= 2) {
      const int day = d.left(2).toInt();
      if (day < 1 || day > 31) return false;
    }
    if (d.size() >= 3 && d[2] > QLatin1Char('1')) return false;
    if (d.size() >= 4) {
      const int month = d.mid(2, 2).toInt();
      if (month < 1 || month > 12 || d.left(2).toInt() > mostDays(month)) return false;
    }
    if (d.size() == 8) return QDate(d.mid(4).toInt(), d.mid(2, 2).toInt(), d.left(2).toInt()).isValid();
    return true;
  }

  std::function<void()> m_refused;
};

// A small calendar page: a red top with a grid of days beneath.
QIcon calendarIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(90, 90, 90));
  p.setBrush(Qt::white);
  p.drawRect(1, 2, 13, 12);
  p.fillRect(2, 3, 12, 3, QColor(200, 50, 50));
  for (int y = 8; y <= 12; y += 2)
    for (int x = 3; x <= 12; x += 3) p.fillRect(x, y, 2, 1, QColor(90, 90, 90));
  return QIcon(pm);
}

}  // namespace

DateBox::DateBox(QWidget* parent)
    : ValueEdit(QStringLiteral("Data Inválida. Informe dia, mês e ano: 31/12/1985."), parent) {
  // A key that cannot go on a day is dropped, as a date box does; a paste that cannot be one is
  // refused whole and told, so that nothing refused goes without a word.
  setValidator(new DayValidator(this, [this] {
    if (!m_typingKey) tellRefusal();
  }));
  setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
  m_calendarAction = addAction(calendarIcon(), QLineEdit::TrailingPosition);
  m_calendarAction->setToolTip(QStringLiteral("Calendário"));
  connect(m_calendarAction, &QAction::triggered, this, [this] { showCalendar(); });
}

std::optional<QVariant> DateBox::parse(const QString& text) const {
  if (text.isEmpty()) return QVariant();
  const QDate d = QDate::fromString(text, kFormat);
  if (text.size() != kFormat.size() || !d.isValid()) return std::nullopt;
  return d;
}

QString DateBox::format(const QVariant& value) const { return formatValue(value, ValueFormat::Date); }

void DateBox::keyPressEvent(QKeyEvent* event) {
  const bool typing = !event->matches(QKeySequence::Paste) && event->text().size() == 1;
  const QScopedValueRollback keep(m_typingKey, typing);
  ValueEdit::keyPressEvent(event);
}

void DateBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ReadOnlyChange) m_calendarAction->setEnabled(!isReadOnly());
  ValueEdit::changeEvent(event);
}

void DateBox::showCalendar() {
  if (isReadOnly()) return;
  if (!m_calendar) {
    m_calendar = new QCalendarWidget(this);
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setGridVisible(true);
    const auto chosen = [this](const QDate& d) {
      m_calendar->hide();
      setFocus(Qt::PopupFocusReason);
      pick(d);
    };
    connect(m_calendar, &QCalendarWidget::clicked, this, chosen);
    connect(m_calendar, &QCalendarWidget::activated, this, chosen);
  }
  m_calendar->setSelectedDate(date().isValid() ? date() : QDate::currentDate());
  m_calendar->adjustSize();
  m_calendar->move(mapToGlobal(QPoint(0, height())));
  m_calendar->show();
  m_calendar->setFocus(Qt::PopupFocusReason);
}

// ---- ValueBinding -------------------------------------------------------------------------------

ValueBinding::ValueBinding(DataSource& source, ValueEdit* edit, const QString& field)
    : FieldBinding(source, edit, field) {
  connect(edit, &ValueEdit::editStarted, this, [this] {
    guarded([&] {
      if (!startEditing()) load();
    });
  });
  connect(edit, &ValueEdit::valueEdited, this, [this](const QVariant& v) { enter(v); });
}

ValueEdit* ValueBinding::edit() const { return static_cast<ValueEdit*>(widget()); }

void ValueBinding::load() {
  ValueEdit* e = edit();
  if (!e || storing()) return;
  const db::Dataset* ds = dataset();
  e->setReadOnly(!ds || !ds->isOpen());
  e->setValue(current());
}

}  // namespace velorin::ui
