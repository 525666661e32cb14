#pragma once

#include "platform/db/dataset.h"
#include "platform/report/engine/datasource.h"

#include <QHash>
#include <QString>

#include <vector>

namespace velorin::reports {

// A screen's dataset offered to the report engine. Rows are read where they stand, without
// moving the dataset's current row; the current row is read with its unsaved changes, and a
// row being inserted counts as the last row. Display-only lookup fields show the `nome` of the
// list row whose key equals a column of the row. A field name is found once (the engine asks for
// the same fields on every row), and its values are read through the field's column.
class TFonteDados : public report::DataSource {
 public:
  explicit TFonteDados(const db::Dataset& dataset);

  void addLookup(const QString& name, const QString& keyColumn, const db::Dataset& list,
                 const QString& listKey = QStringLiteral("codigo"),
                 const QString& listResult = QStringLiteral("nome"));

  bool open() override;
  bool next() override;
  QVariant value(const QString& field) const override;
  QStringList fieldNames() const override;
  int rowCount() const override;
  int position() const override { return m_row; }
  bool seek(int row) override;

 private:
  struct Lookup {
    QString name;
    QString keyColumn;
    const db::Dataset* list;
    QString listKey, listResult;
    QHash<QString, QVariant> names;  // key as text → shown value
  };
  // A field name the engine asked for, and what it reads.
  struct Slot {
    QString name;
    int lookup = -1;  // index in m_lookups, or -1 for a column
    int column = -1;  // the dataset's column (the lookup's key column), -1 when absent
  };
  const Slot& slot(const QString& field) const;
  QVariant column(int col) const;
  static QString keyText(const QVariant& v);

  const db::Dataset& m_ds;
  std::vector<Lookup> m_lookups;
  mutable std::vector<Slot> m_slots;
  mutable std::vector<db::Dataset::Column> m_columns;  // the rows' fields, taken at m_version
  mutable quint64 m_version = 0;
  int m_row = -1;
};

}  // namespace velorin::reports
