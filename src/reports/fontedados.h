#pragma once

#include "platform/db/dataset.h"
#include "platform/report/engine/datasource.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <vector>

namespace velorin::reports {

// A screen's dataset offered to the report engine. Rows are read where they stand, without
// moving the dataset's current row; the current row is read with its unsaved changes, and a
// row being inserted counts as the last row. Display-only lookup fields show the `nome` of the
// list row whose key equals a column of the row.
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
  QVariant column(int col) const;
  static QString keyText(const QVariant& v);

  const db::Dataset& m_ds;
  std::vector<Lookup> m_lookups;
  mutable QHash<QString, int> m_columns;  // lower-cased name → column, -1 when absent
  int m_row = -1;
};

}  // namespace velorin::reports
