#include "platform/ui/lookupcombo.h"

#include "platform/desktop/clock.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace velorin::ui {

namespace {

// A text as the type-ahead compares it: no accents, no letter case.
QString folded(const QString& text) {
  QString out;
  const QString d = text.normalized(QString::NormalizationForm_D);
  out.reserve(d.size());
  for (QChar c : d)
    if (c.category() != QChar::Mark_NonSpacing) out.append(c);
  return out.toCaseFolded();
}

}  // namespace

// The entries in one model over the list's rows as its dataset read them (kept by the columns
// taken of them, not copied): a list of many thousands of job titles is neither added item by
// item nor searched entry by entry when a record shows its key. A list that closes and opens
// again with the same rows, as a reload mostly finds them, keeps its entries; other rows replace
// them at once, with the keys put in order once for the look-ups.
class LookupCombo::Entries : public QAbstractListModel {
  // Keys that are whole numbers (the lists' serial codes) are found by their order.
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

  // The blank first entry, then the list's rows while it is open.
  void follow(const db::Dataset* list, const QString& displayField, const QString& keyField) {
    const bool open = list && list->isOpen();
    db::Dataset::Column names, keys;
    if (open) {
      const int display = list->fieldIndex(displayField);
      const int codigo = list->fieldIndex(keyField);
      if (display >= 0) names = list->column(display);
      if (codigo >= 0) keys = list->column(codigo);
    }
    const int before = offered();
    if (!open) {
      // The rows stay behind the blank entry: the same rows coming back are offered again as they are.
      if (before > 0) {
        beginRemoveRows({}, 1, before);
        m_open = false;
        endRemoveRows();
      }
      m_open = false;
      return;
    }
    const int count = list->rowCount();
    const bool same = m_held && count == m_rows && names.sameRows(m_names) && keys.sameRows(m_keys);
    if (same && m_open) return;
    if (same) {
      if (count > 0) beginInsertRows({}, 1, count);
      m_open = true;
      if (count > 0) endInsertRows();
      return;
    }
    const bool replacing = before > 0;
    if (replacing) beginResetModel();
    else if (count > 0) beginInsertRows({}, 1, count);
    m_names = std::move(names);
    m_keys = std::move(keys);
    m_rows = count;
    m_held = true;
    m_open = true;
    orderKeys();
    if (replacing) endResetModel();
    else if (count > 0) endInsertRows();
  }

  // The entry holding that key, 0 (blank) when none does.
  int rowOf(const QVariant& key) const {
    if (!key.isValid() || key.isNull() || !m_open) return 0;
    if (m_allWhole) {
      if (const std::optional<qlonglong> k = wholeNumber(key)) {
        // The first row of that key (a repeated key shows its first row).
        const auto it = std::lower_bound(m_sortedKeys.begin(), m_sortedKeys.end(), *k);
        if (it == m_sortedKeys.end() || *it != *k) return 0;
        const auto at = static_cast<size_t>(it - m_sortedKeys.begin());
        return (m_rowOfOrder.empty() ? static_cast<int>(at) : m_rowOfOrder[at]) + 1;
      }
    }
    for (int i = 0; i < m_rows; ++i)
      if (m_keys.value(i) == key) return i + 1;
    return 0;
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1 + offered(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() > offered()) return {};
    const int row = index.row() - 1;
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
      return row < 0 ? QString() : m_names.text(row);
    if (role == Qt::UserRole) return row < 0 ? QVariant() : m_keys.value(row);
    return {};
  }

 private:
  int offered() const { return m_open ? m_rows : 0; }

  // The keys as whole numbers, in order once: rows ordered by key already (the lists' own
  // "order by codigo") are searched as they stand.
  void orderKeys() {
    const int n = m_rows;
    m_allWhole = m_keys.isValid() && (m_keys.type() == db::oid::Int2 || m_keys.type() == db::oid::Int4 ||
                                      m_keys.type() == db::oid::Int8);
    m_sortedKeys.clear();
    m_rowOfOrder.clear();
    if (!m_allWhole) return;
    std::vector<qlonglong> keys(static_cast<size_t>(n));
    bool ascending = true;
    for (int r = 0; r < n; ++r) {
      if (m_keys.isNull(r)) {  // a NULL key is no choice: searched the slow way
        m_allWhole = false;
        return;
      }
      keys[static_cast<size_t>(r)] = m_keys.integer(r);
      if (r > 0 && keys[static_cast<size_t>(r)] < keys[static_cast<size_t>(r - 1)]) ascending = false;
    }
    if (ascending) {
      m_sortedKeys = std::move(keys);
      return;
    }
    std::vector<int> rows(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&keys](int a, int b) {
      return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
    m_sortedKeys.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) m_sortedKeys[static_cast<size_t>(i)] = keys[static_cast<size_t>(rows[static_cast<size_t>(i)])];
    m_rowOfOrder = std::move(rows);
  }

  db::Dataset::Column m_names;
  db::Dataset::Column m_keys;
  int m_rows = 0;
  bool m_held = false;  // m_names and m_keys hold rows of the list
  bool m_open = false;  // and they are offered
  bool m_allWhole = false;
  std::vector<qlonglong> m_sortedKeys;  // the keys in ascending order
  std::vector<int> m_rowOfOrder;        // the row of each of them, when the rows are in another order
};

LookupCombo::LookupCombo(db::Dataset& list, QWidget* parent, QString displayField, QString keyField)
    : QComboBox(parent), m_list(&list), m_displayField(std::move(displayField)), m_keyField(std::move(keyField)) {
  setEditable(false);
  setFocusPolicy(Qt::StrongFocus);
  m_entries = new Entries(this);
  setModel(m_entries);
  connect(&list, &db::Dataset::dataChanged, this, &LookupCombo::reload);
  connect(this, &QComboBox::activated, this, [this](int index) { Q_EMIT keyPicked(itemData(index)); });
  connect(this, &QComboBox::currentIndexChanged, this, [this] { showWholeName(); });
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
    m_entries->follow(m_list, m_displayField, m_keyField);
    if (m_list && m_list->isOpen()) m_lost = false;
    setKey(keep);
  }
  showWholeName();
  Q_EMIT listReloaded();
}

void LookupCombo::setKey(const QVariant& key) {
  setCurrentIndex(m_entries->rowOf(key));
  showWholeName();
}

void LookupCombo::showWholeName() { setToolTip(currentText()); }

void LookupCombo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    m_typed.clear();
    setCurrentIndex(0);
    Q_EMIT keyPicked(QVariant());
    return;
  }
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (plain && !event->text().isEmpty() && event->text().at(0).isPrint() && typeAhead(event->text())) return;
  QComboBox::keyPressEvent(event);
}

bool LookupCombo::typeAhead(const QString& text) {
  const QDateTime now = desktop::localNow();
  const bool paused = !m_typedAt.isValid() || now < m_typedAt ||
                      m_typedAt.msecsTo(now) > QApplication::keyboardInputInterval();
  if (paused) m_typed.clear();
  if (m_typed.isEmpty() && text.trimmed().isEmpty()) return false;  // a blank first: the drop-down
  m_typedAt = now;
  m_typed += text;
  const QString wanted = folded(m_typed);
  int found = -1;
  for (int pass = 0; pass < 2 && found < 0; ++pass) {
    for (int i = 1; i < count(); ++i) {
      const QString name = folded(itemText(i));
      if (pass == 0 ? name.startsWith(wanted) : name.contains(wanted)) {
        found = i;
        break;
      }
    }
  }
  if (found > 0 && found != currentIndex()) {
    setCurrentIndex(found);
    Q_EMIT keyPicked(itemData(found));
  }
  return true;
}

void LookupCombo::showPopup() {
  // As wide as the longest entry with the list's frame and scroll bar, never past the screen.
  QAbstractItemView* v = view();
  const QFontMetrics fm(v->font());
  int widest = 0;
  for (int i = 1; i < count(); ++i) widest = std::max(widest, fm.horizontalAdvance(itemText(i)));
  int wanted = widest + 2 * v->frameWidth() + v->verticalScrollBar()->sizeHint().width() +
               2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 16;
  // The drop-down's own frame around the list counts against the screen too.
  int around = 0;
  if (QWidget* drop = v->parentWidget()) {
    if (const auto* frame = qobject_cast<QFrame*>(drop)) around += 2 * frame->frameWidth();
    if (const QLayout* l = drop->layout()) around += l->contentsMargins().left() + l->contentsMargins().right();
    around += drop->contentsMargins().left() + drop->contentsMargins().right();
  }
  if (const QScreen* s = screen()) wanted = std::min(wanted, s->availableGeometry().width() - around);
  v->setMinimumWidth(std::max(wanted, width()));
  v->setTextElideMode(Qt::ElideRight);
  QComboBox::showPopup();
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
