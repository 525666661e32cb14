#include "reports/fontedados.h"

namespace velorin::reports {

TFonteDados::TFonteDados(const db::Dataset& dataset) : m_ds(dataset) {}

void TFonteDados::addLookup(const QString& name, const QString& keyColumn, const db::Dataset& list,
                            const QString& listKey, const QString& listResult) {
  m_lookups.push_back({name, keyColumn, &list, listKey, listResult, {}});
}

QString TFonteDados::keyText(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  return ok ? QString::number(n) : v.toString().trimmed();
}

int TFonteDados::rowCount() const {
  if (!m_ds.isOpen()) return 0;
  return m_ds.rowCount() + (m_ds.state() == db::Dataset::State::Inserting ? 1 : 0);
}

bool TFonteDados::open() {
  m_columns.clear();
  for (Lookup& l : m_lookups) {
    l.names.clear();
    if (!l.list->isOpen()) continue;
    const int key = l.list->fieldIndex(l.listKey);
    const int result = l.list->fieldIndex(l.listResult);
    if (key < 0 || result < 0) continue;
    for (int r = 0; r < l.list->rowCount(); ++r)
      l.names.insert(keyText(l.list->value(r, key)), l.list->value(r, result));
  }
  m_row = 0;
  return rowCount() > 0;
}

bool TFonteDados::next() {
  if (m_row < rowCount()) ++m_row;
  return m_row < rowCount();
}

bool TFonteDados::seek(int row) {
  if (row < 0 || row > rowCount()) return false;
  m_row = row;
  return row < rowCount();
}

QVariant TFonteDados::column(int col) const {
  if (col < 0 || m_row < 0 || m_row >= rowCount()) return {};
  const bool inserting = m_ds.state() == db::Dataset::State::Inserting;
  if (inserting && m_row == m_ds.rowCount()) return m_ds.value(col);  // the new row's entries
  if (m_ds.state() == db::Dataset::State::Editing && m_row == m_ds.currentRow()) return m_ds.value(col);
  return m_ds.value(m_row, col);
}

QVariant TFonteDados::value(const QString& field) const {
  for (const Lookup& l : m_lookups)
    if (l.name.compare(field, Qt::CaseInsensitive) == 0)
      return l.names.value(keyText(value(l.keyColumn)));
  const QString key = field.toLower();
  auto it = m_columns.constFind(key);
  if (it == m_columns.constEnd()) it = m_columns.insert(key, m_ds.fieldIndex(field));
  return column(*it);
}

QStringList TFonteDados::fieldNames() const {
  QStringList names = m_ds.fieldNames();
  for (const Lookup& l : m_lookups) names << l.name;
  return names;
}

}  // namespace velorin::reports
