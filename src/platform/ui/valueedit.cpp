#include "platform/ui/valueedit.h"

#include "platform/ui/prompts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include <utility>

namespace velorin::ui {

ValueEdit::ValueEdit(QString refusal, QWidget* parent) : QLineEdit(parent), m_refusal(std::move(refusal)) {
  connect(this, &QLineEdit::textEdited, this, [this] { typed(); });
}

void ValueEdit::setValue(const QVariant& value) {
  const QString text = format(value);
  m_value = parse(text).value_or(QVariant());
  m_entering = false;
  if (QLineEdit::text() != text) setText(text);
}

void ValueEdit::pick(const QVariant& value) {
  if (isReadOnly()) return;
  setValue(value);
  Q_EMIT valueEdited(m_value);
}

void ValueEdit::typed() {
  if (!m_entering) {
    m_entering = true;
    m_valueBefore = m_value;
  }
  Q_EMIT editStarted();
  if (const std::optional<QVariant> v = parse(text())) {
    m_value = *v;
    Q_EMIT valueEdited(m_value);
  }
}

void ValueEdit::finish(bool tell) {
  const bool complete = isComplete();
  // A whole value met on the way (1234.5 on the way to 1234.567) is not what was meant.
  if (!complete && m_entering && m_value != m_valueBefore) {
    m_value = m_valueBefore;
    Q_EMIT valueEdited(m_value);
  }
  m_entering = false;
  const QString shown = format(m_value);
  if (text() != shown) setText(shown);
  if (!complete && tell) tellRefusal();
}

void ValueEdit::tellRefusal() {
  if (m_refusalPending) return;
  m_refusalPending = true;
  // After the event that brought us here (a focus change, a paste), not inside it.
  QTimer::singleShot(0, this, [this] {
    m_refusalPending = false;
    notice(m_refusal);
  });
}

void ValueEdit::focusOutEvent(QFocusEvent* event) {
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
      finish(true);
      break;
    case Qt::PopupFocusReason:        // the calendar, a menu: the user comes back
    case Qt::ActiveWindowFocusReason:  // another window: likewise
    case Qt::MenuBarFocusReason:
      break;
    default:
      finish(false);
      break;
  }
  QLineEdit::focusOutEvent(event);
}

void ValueEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) finish(true);
  QLineEdit::keyPressEvent(event);
}

}  // namespace velorin::ui
