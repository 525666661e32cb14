#include "platform/ui/lookupcombo.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

namespace velorin::ui {

LookupCombo::LookupCombo(db::Dataset& list, QWidget* parent, QString displayField, QString keyField)
    : QComboBox(parent), m_list(&list), m_displayField(std::move(displayField)), m_keyField(std::move(keyField)) {
  setEditable(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(&list, &db::Dataset::dataChanged, this, &LookupCombo::reload);
  connect(this, &QComboBox::activated, this, [this](int index) { Q_EMIT keyPicked(itemData(index)); });
  if (list.query().hasSession()) {
    db::Session& session = list.session();
    connect(&session, &db::Session::aboutToClose, this, [this] {
      if (m_list && m_list->isOpen()) m_lost = true;
    });
    connect(&session, &db::Session::afterConnect, this, [this] {
      // Not inside the statement that reconnected.
      QTimer::singleShot(0, this, [this] {
        if (!m_lost || !m_list || m_list->isOpen()) return;
        try {
          m_list->open();
        } catch (const db::DbError&) {
          // Still away: the list stays closed until the screen opens it.
        }
        m_lost = false;
      });
    });
  }
  reload();
}

void LookupCombo::reload() {
  // A list closed with a lost session keeps offering its rows, and the choice made, until it is
  // opened again.
  if (m_lost && m_list && !m_list->isOpen()) return;
  const QVariant keep = key();
  {
    const QSignalBlocker quiet(this);
    clear();
    addItem(QString());
    if (m_list && m_list->isOpen()) {
      const int display = m_list->fieldIndex(m_displayField);
      const int codigo = m_list->fieldIndex(m_keyField);
      for (int r = 0; r < m_list->rowCount(); ++r)
        addItem(m_list->value(r, display).toString(), m_list->value(r, codigo));
      m_lost = false;
    }
    setKey(keep);
  }
  Q_EMIT listReloaded();
}

void LookupCombo::setKey(const QVariant& key) {
  int index = 0;
  if (key.isValid() && !key.isNull()) {
    for (int i = 1; i < count(); ++i) {
      if (itemData(i) == key) {
        index = i;
        break;
      }
    }
  }
  setCurrentIndex(index);
}

void LookupCombo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    setCurrentIndex(0);
    Q_EMIT keyPicked(QVariant());
    return;
  }
  QComboBox::keyPressEvent(event);
}

void LookupCombo::wheelEvent(QWheelEvent* event) {
  // Scrolling the screen past the box does not change the choice.
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  QComboBox::wheelEvent(event);
}

LookupBinding::LookupBinding(DataSource& source, LookupCombo* combo, const QString& keyField)
    : FieldBinding(source, combo, keyField) {
  connect(combo, &LookupCombo::keyPicked, this, [this](const QVariant& key) { enter(key); });
  connect(combo, &LookupCombo::listReloaded, this, &LookupBinding::load);
}

void LookupBinding::load() {
  if (LookupCombo* c = combo(); c && !storing()) c->setKey(current());
}

}  // namespace velorin::ui
