/*
 * Stores one of two configured values when the user clicks the box, and ticks it again from the
 * field.
 */
#include "platform/ui/checkbinding.h"

#include <QCheckBox>

#include <utility>

namespace velorin::ui {

CheckBinding::CheckBinding(DataSource& source, QCheckBox* box, const QString& field, QVariant checkedValue,
                           QVariant uncheckedValue)
    : FieldBinding(source, box, field), m_checked(std::move(checkedValue)), m_unchecked(std::move(uncheckedValue)) {
  // QCheckBox emits clicked for the user's action but not for setChecked, so load never writes to
  // the record.
  connect(box, &QCheckBox::clicked, this, [this](bool on) { enter(on ? m_checked : m_unchecked); });
}

QCheckBox* CheckBinding::box() const { return static_cast<QCheckBox*>(widget()); }

void CheckBinding::load() {
  QCheckBox* b = box();
  if (!b || storing()) return;
  const QVariant v = current();
  b->setChecked(!v.isNull() && v.isValid() && v.toString() == m_checked.toString());
}

}  // namespace velorin::ui
