/*
 * Binds the line edit inside a drop-down as a text field, and also stores an entry the user picks.
 */
#include "platform/ui/combobinding.h"

#include <QComboBox>
#include <QLineEdit>

namespace velorin::ui {

namespace {

QLineEdit* editableLine(QComboBox* combo) {
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);  // a typed text is the field's, not a new entry
  return combo->lineEdit();
}

}  // namespace

ComboBinding::ComboBinding(DataSource& source, QComboBox* combo, const QString& field, int maxChars)
    : TextBinding(source, editableLine(combo), field, maxChars), m_combo(combo) {
  connect(combo, &QComboBox::textActivated, this, [this](const QString& text) { enter(text); });
}

void ComboBinding::load() {
  if (!m_combo || storing()) return;
  const QString text = formatValue(current());
  const int entry = m_combo->findText(text, Qt::MatchExactly);
  // A text that is no entry gives -1, which empties the line edit; TextBinding::load must come
  // after it to show the stored text.
  if (m_combo->currentIndex() != entry) m_combo->setCurrentIndex(entry);
  TextBinding::load();
}

}  // namespace velorin::ui
