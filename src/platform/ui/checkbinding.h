#pragma once

#include "platform/ui/binding.h"

class QCheckBox;

namespace velorin::ui {

// A check box bound to a field: checked stores `checkedValue`, unchecked `uncheckedValue` (1 and
// 0, or true and false for a boolean column). Any other stored value, NULL too, shows unchecked.
class CheckBinding : public FieldBinding {
  Q_OBJECT
 public:
  CheckBinding(DataSource& source, QCheckBox* box, const QString& field, QVariant checkedValue = 1,
               QVariant uncheckedValue = 0);
  QCheckBox* box() const;
  void load() override;

 private:
  QVariant m_checked;
  QVariant m_unchecked;
};

}  // namespace velorin::ui
