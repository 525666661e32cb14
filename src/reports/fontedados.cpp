/*
 * Feeds the report engine from a dataset, row by row and field by name, with extra fields
 * translated through lookup lists. Lookups are registered first, open then builds their key tables
 * and puts the cursor on row 0, next and seek move it, and value reads there. Names resolve
 * through slot and cells through column; both are cached, and the column cache is renewed when
 * rowsVersion changes.
 */
#include "reports/fontedados.h"

namespace velorin::reports {

TFonteDados::TFonteDados(const db::Dataset& dataset) : m_ds(dataset) {}

void TFonteDados::addLookup(const QString& name, const QString& keyColumn, const db::Dataset& list,
                            const QString& listKey, const QString& listResult) {
  m_lookups.push_back({name, keyColumn, &list, listKey, listResult, {}});
  // A name cached earlier as a plain column may now belong to a lookup.
  m_slots.clear();
}

// Brings keys of different types to one form: the number 7 and the text "007" both become "7",
// while "A1 " becomes "A1".
QString TFonteDados::keyText(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  return ok ? QString::number(n) : v.toString().trimmed();
}

int TFonteDados::rowCount() const {
  if (!m_ds.isOpen()) return 0;
  // A row being inserted counts as one more: 10 stored rows give 11.
  return m_ds.rowCount() + (m_ds.state() == db::Dataset::State::Inserting ? 1 : 0);
}

bool TFonteDados::open() {
  m_slots.clear();
  m_columns.clear();
  for (Lookup& l : m_lookups) {
    l.names.clear();
    if (!l.list->isOpen()) continue;
    const int key = l.list->fieldIndex(l.listKey);
    const int result = l.list->fieldIndex(l.listResult);
    if (key < 0 || result < 0) continue;
    const db::Dataset::Column keys = l.list->column(key), results = l.list->column(result);
    // When a key repeats, the later row wins.
    for (int r = 0; r < keys.rowCount(); ++r) l.names.insert(keyText(keys.value(r)), results.value(r));
  }
  m_row = 0;
  return rowCount() > 0;
}

bool TFonteDados::next() {
  if (m_row < rowCount()) ++m_row;
  return m_row < rowCount();
}

bool TFonteDados::seek(int row) {
  // The position just past the last row is accepted but answers false; beyond it the cursor stays
  // where it was.
  if (row < 0 || row > rowCount()) return false;
  m_row = row;
  return row < rowCount();
}

const TFonteDados::Slot& TFonteDados::slot(const QString& field) const {
  // The engine passes the same names row after row: the same text is found by its storage first.
  for (const Slot& s : m_slots)
    if (s.name.constData() == field.constData() && s.name.size() == field.size()) return s;
  for (const Slot& s : m_slots)
    if (s.name.compare(field, Qt::CaseInsensitive) == 0) return s;
  Slot s;
  // The copy shares the caller's buffer, which lets the pointer comparison above match on the next
  // row.
  s.name = field;
  for (size_t i = 0; i < m_lookups.size(); ++i) {
    if (m_lookups[i].name.compare(field, Qt::CaseInsensitive) == 0) {
      s.lookup = static_cast<int>(i);
      break;
    }
  }
  // A lookup wins over a dataset column of the same name, and its slot points at the key column.
  s.column = m_ds.fieldIndex(s.lookup >= 0 ? m_lookups[static_cast<size_t>(s.lookup)].keyColumn : field);
  m_slots.push_back(s);
  return m_slots.back();
}

QVariant TFonteDados::column(int col) const {
  if (col < 0 || m_row < 0 || m_row >= rowCount()) return {};
  const bool inserting = m_ds.state() == db::Dataset::State::Inserting;
  if (inserting && m_row == m_ds.rowCount()) return m_ds.value(col);  // the new row's entries
  // The row under edit is read from the dataset itself, not from the cached columns.
  if (m_ds.state() == db::Dataset::State::Editing && m_row == m_ds.currentRow()) return m_ds.value(col);
  if (m_columns.empty() || m_version != m_ds.rowsVersion()) {
    m_columns.clear();
    for (int c = 0; c < m_ds.fieldNames().size(); ++c) m_columns.push_back(m_ds.column(c));
    m_version = m_ds.rowsVersion();
  }
  return m_columns[static_cast<size_t>(col)].value(m_row);
}

QVariant TFonteDados::value(const QString& field) const {
  const Slot& s = slot(field);
  // A key with no match in the list gives an empty QVariant.
  if (s.lookup >= 0) return m_lookups[static_cast<size_t>(s.lookup)].names.value(keyText(column(s.column)));
  return column(s.column);
}

QStringList TFonteDados::fieldNames() const {
  QStringList names = m_ds.fieldNames();
  for (const Lookup& l : m_lookups) names << l.name;
  return names;
}

}  // namespace velorin::reports
