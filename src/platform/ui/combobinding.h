#pragma once

#include "platform/ui/binding.h"

#include <QPointer>

class QComboBox;

namespace velorin::ui {

// An editable drop-down bound to a text field: one of its fixed entries is picked, or any text is
// typed, at most as many characters as the column holds (see TextBinding). A stored text that is
// no entry is shown as it is.
class ComboBinding : public TextBinding {
  Q_OBJECT
 public:
  ComboBinding(DataSource& source, QComboBox* combo, const QString& field, int maxChars = 0);

  QComboBox* combo() const { return m_combo; }
  void load() override;

 private:
  QPointer<QComboBox> m_combo;
};

}  // namespace velorin::ui
