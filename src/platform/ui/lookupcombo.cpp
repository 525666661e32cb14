#include "platform/ui/lookupcombo.h"

#include <QAbstractListModel>
#include <QHash>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

#include <optional>
#include <utility>
#include <vector>

namespace velorin::ui {

// The entries in one model, filled at once: a list of many thousands of job titles is neither
// added item by item nor searched entry by entry when a record shows its key.
class LookupCombo::Entries : public QAbstractListModel {
  // Keys that are whole numbers (the lists' serial codes) are found through a hash.
  static std::optional<qlonglong> wholeNumber(const QVariant& v) {
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::Short:
      case QMetaType::UShort:
        return v.toLongLong();
      default:
        return std::nullopt;
    }
  }

 public:
  using QAbstractListModel::QAbstractListModel;

  // The blank first entry, then the list's rows.
  void fill(const db::Dataset* list, const QString& displayField, const QString& keyField) {
    beginResetModel();
    m_names.clear();
    m_keys.clear();
    m_rowOfKey.clear();
    m_allWhole = true;
    m_names.emplace_back();
    m_keys.emplace_back();
    if (list && list->isOpen()) {
      const int display = list->fieldIndex(displayField);
      const int codigo = list->fieldIndex(keyField);
      const int rows = list->rowCount();
      m_names.reserve(size_t(rows) + 1);
      m_keys.reserve(size_t(rows) + 1);
      m_rowOfKey.reserve(rows);
      for (int r = 0; r < rows; ++r) {
        m_names.push_back(list->value(r, display).toString());
        m_keys.push_back(list->value(r, codigo));
        if (const std::optional<qlonglong> k = wholeNumber(m_keys.back())) {
          if (!m_rowOfKey.contains(*k)) m_rowOfKey.insert(*k, r + 1);  // a repeated key shows its first row
        } else {
          m_allWhole = false;
        }
      }
    }
    endResetModel();
  }

  // The entry holding that key, 0 (blank) when none does.
  int rowOf(const QVariant& key) const {
    if (!key.isValid() || key.isNull()) return 0;
    if (m_allWhole) {
      if (const std::optional<qlonglong> k = wholeNumber(key)) return m_rowOfKey.value(*k, 0);
    }
    for (size_t i = 1; i < m_keys.size(); ++i)
      if (m_keys[i] == key) return int(i);
    return 0;
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : int(m_names.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= int(m_names.size())) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return m_names[size_t(index.row())];
    if (role == Qt::UserRole) return m_keys[size_t(index.row())];
    return {};
  }

 private:
  std::vector<QString> m_names;
  std::vector<QVariant> m_keys;
  QHash<qlonglong, int> m_rowOfKey;
  bool m_allWhole = true;
};

LookupCombo::LookupCombo(db::Dataset& list, QWidget* parent, QString displayField, QString keyField)
    : QComboBox(parent), m_list(&list), m_displayField(std::move(displayField)), m_keyField(std::move(keyField)) {
  setEditable(false);
  setFocusPolicy(Qt::StrongFocus);
  m_entries = new Entries(this);
  setModel(m_entries);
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
    m_entries->fill(m_list, m_displayField, m_keyField);
    if (m_list && m_list->isOpen()) m_lost = false;
    setKey(keep);
  }
  Q_EMIT listReloaded();
}

void LookupCombo::setKey(const QVariant& key) { setCurrentIndex(m_entries->rowOf(key)); }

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
