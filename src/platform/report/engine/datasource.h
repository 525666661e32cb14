#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace velorin::report {

// What the engine reads its rows from. `open` puts the source on its first row (false when
// there is none); `next` moves on (false past the last row). `value` reads the current row by
// field name; an unknown name gives an invalid QVariant.
class DataSource {
 public:
  virtual ~DataSource() = default;
  virtual bool open() = 0;
  virtual bool next() = 0;
  virtual QVariant value(const QString& field) const = 0;
  virtual QStringList fieldNames() const = 0;
  virtual int rowCount() const = 0;

  // Optional random access, which lets a group that must stay together be measured ahead.
  // The row number counts from 0 in the order `open` and `next` visit.
  virtual int position() const { return -1; }
  virtual bool seek(int /*row*/) { return false; }
};

// Rows held in memory: test data, benchmarks, small computed lists.
class TableDataSource : public DataSource {
 public:
  TableDataSource() = default;
  explicit TableDataSource(QStringList fields) : m_fields(std::move(fields)) {}

  void setFields(QStringList fields) { m_fields = std::move(fields); }
  void addRow(std::vector<QVariant> row) { m_rows.push_back(std::move(row)); }
  void reserve(size_t rows) { m_rows.reserve(rows); }

  bool open() override { m_row = 0; return !m_rows.empty(); }
  bool next() override {
    if (m_row < static_cast<int>(m_rows.size())) ++m_row;
    return m_row < static_cast<int>(m_rows.size());
  }
  QVariant value(const QString& field) const override {
    const qsizetype col = m_fields.indexOf(field);
    if (col < 0 || m_row < 0 || m_row >= static_cast<int>(m_rows.size())) return {};
    const auto& row = m_rows[static_cast<size_t>(m_row)];
    return static_cast<size_t>(col) < row.size() ? row[static_cast<size_t>(col)] : QVariant();
  }
  QStringList fieldNames() const override { return m_fields; }
  int rowCount() const override { return static_cast<int>(m_rows.size()); }
  int position() const override { return m_row; }
  bool seek(int row) override {
    if (row < 0 || row > static_cast<int>(m_rows.size())) return false;
    m_row = row;
    return row < static_cast<int>(m_rows.size());
  }

 private:
  QStringList m_fields;
  std::vector<std::vector<QVariant>> m_rows;
  int m_row = -1;
};

}  // namespace velorin::report
