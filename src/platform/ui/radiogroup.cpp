/*
 * Turns a set of radio buttons into a single code, and ties that code to a field. A button's id in
 * the QButtonGroup is its index in both m_choices and m_buttons, which is how clicks, codes and
 * arrow keys find each other. User clicks come out as codePicked and go to enter(); load() goes
 * the other way through setCode, which emits no codePicked.
 */
#include "platform/ui/radiogroup.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>

#include <utility>

namespace velorin::ui {

RadioGroup::RadioGroup(std::vector<Choice> choices, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_choices(std::move(choices)), m_group(new QButtonGroup(this)) {
  auto* layout = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < static_cast<int>(m_choices.size()); ++i) {
    auto* b = new QRadioButton(m_choices[static_cast<size_t>(i)].caption, this);
    m_group->addButton(b, i);
    layout->addWidget(b);
    m_buttons.append(b);
    b->installEventFilter(this);
  }
  layout->addStretch();
  // idClicked follows a click and not setChecked, so loading a record does not count as a choice.
  connect(m_group, &QButtonGroup::idClicked, this,
          [this](int id) { Q_EMIT codePicked(m_choices[static_cast<size_t>(id)].code); });
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const qsizetype at = m_buttons.indexOf(qobject_cast<QRadioButton*>(watched));
  // Arrows on the numeric keypad carry KeypadModifier, which is let through; with Ctrl, Shift or
  // Alt the key is left to the button.
  if (at < 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  int step = 0;
  switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
      step = 1;
      break;
    case Qt::Key_Up:
    case Qt::Key_Left:
      step = -1;
      break;
    default:
      return false;
  }
  const qsizetype n = m_buttons.size();
  // Adding n keeps the remainder from going negative: of 3 buttons, Up from 0 gives (0 - 1 + 3) %
  // 3 = 2.
  QRadioButton* next = m_buttons[(at + step + n) % n];
  next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  if (!next->isChecked()) next->click();  // a click: the choice reaches whoever listens
  return true;
}

QString RadioGroup::code() const {
  const int id = m_group->checkedId();
  return id < 0 ? QString() : m_choices[static_cast<size_t>(id)].code;
}

void RadioGroup::setCode(const QString& code) {
  for (size_t i = 0; i < m_choices.size(); ++i) {
    // An empty code matches no button, even one whose own code is empty.
    if (m_choices[i].code == code && !code.isEmpty()) {
      m_buttons[static_cast<int>(i)]->setChecked(true);
      return;
    }
  }
  // An exclusive group keeps one button checked: let go of it for a moment.
  m_group->setExclusive(false);
  for (QRadioButton* b : m_buttons) b->setChecked(false);
  m_group->setExclusive(true);
}

RadioBinding::RadioBinding(DataSource& source, RadioGroup* group, const QString& field)
    : FieldBinding(source, group, field) {
  connect(group, &RadioGroup::codePicked, this, [this](const QString& code) { enter(code); });
}

void RadioBinding::load() {
  if (RadioGroup* g = group(); g && !storing()) g->setCode(formatValue(current()));
}

}  // namespace velorin::ui
