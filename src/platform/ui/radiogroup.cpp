#include "platform/ui/radiogroup.h"

#include <QBoxLayout>
#include <QButtonGroup>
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
  }
  layout->addStretch();
  connect(m_group, &QButtonGroup::idClicked, this,
          [this](int id) { Q_EMIT codePicked(m_choices[static_cast<size_t>(id)].code); });
}

QString RadioGroup::code() const {
  const int id = m_group->checkedId();
  return id < 0 ? QString() : m_choices[static_cast<size_t>(id)].code;
}

void RadioGroup::setCode(const QString& code) {
  for (size_t i = 0; i < m_choices.size(); ++i) {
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
