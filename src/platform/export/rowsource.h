#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <vector>

namespace velorin::exporting {

// What a column holds, which decides how a spreadsheet cell is written.
enum class ColumnKind { Text, Integer, Decimal, Money, Date, Timestamp, Boolean };

// One column of an exported list: its title and width as the grid shows them (width in
// characters, 0 for the spreadsheet's default) and what its cells hold.
struct Column {
  QString title;
  ColumnKind kind = ColumnKind::Text;
  // Places after the decimal comma of a Decimal column; -1 keeps the places each value has.
  // Money always has 2.
  int scale = -1;
  int width = 0;
};

// The rows an export reads, one at a time and in order, so that a list of any length is written
// with constant memory. next() moves to the first row on its first call and to the following
// ones after it; false once past the last. A writer reads each cell through the accessor of its
// column's kind only, after asking isNull(): text() for Text, integer() for Integer,
// decimalText() (exact) or decimal() for Decimal and Money, date() and time() for Date and
// Timestamp, boolean() for Boolean. text() is also asked for a value its kind cannot hold (a
// date of "infinity", a decimal "NaN"), which is then written as text.
// A view stays valid until next() or another call for the same cell; text is UTF-8.
class RowSource {
 public:
  virtual ~RowSource() = default;

  virtual const std::vector<Column>& columns() const = 0;
  virtual bool next() = 0;
  // The rows in all when known ahead (for the progress shown), -1 otherwise.
  virtual qint64 rowCount() const { return -1; }

  virtual bool isNull(int col) const = 0;
  virtual QByteArrayView text(int col) const = 0;
  virtual qint64 integer(int col) const = 0;
  // A decimal in plain notation with a point: "-1234.50".
  virtual QByteArrayView decimalText(int col) const = 0;
  virtual double decimal(int col) const;
  // An invalid date when the value is not a calendar date.
  virtual QDate date(int col) const = 0;
  // The time of day of a Timestamp.
  virtual QTime time(int /*col*/) const { return QTime(0, 0); }
  virtual bool boolean(int col) const = 0;
};

// Rows whose cells come as the text a PostgreSQL server sends them (a libpq result read row by
// row, or page by page from a cursor): an adapter gives the columns, next(), isNull() and cell();
// the typed values are read from that text. Dates "2024-02-29" (with " BC" before year 1),
// timestamps "2024-02-29 13:45:10.25" (a zone offset after them is ignored), booleans "t"/"f".
class TextRowSource : public RowSource {
 public:
  virtual QByteArrayView cell(int col) const = 0;

  QByteArrayView text(int col) const override { return cell(col); }
  qint64 integer(int col) const override;
  QByteArrayView decimalText(int col) const override { return cell(col); }
  QDate date(int col) const override { return parseDate(cell(col)); }
  QTime time(int col) const override { return parseTime(cell(col)); }
  bool boolean(int col) const override;

  // The date at the start of a date or timestamp text; invalid when it is none.
  static QDate parseDate(QByteArrayView text);
  // The time of day of a timestamp text ("… 13:45:10.25"), or of a time text; midnight when it
  // holds none.
  static QTime parseTime(QByteArrayView text);
};

// Rows whose cells come as QVariant (a report's data source, a table held in memory): the
// typed values are the variant's own conversions. A QString of a Decimal column is its exact
// text; a double is written with the places the column asks.
class VariantRowSource : public RowSource {
 public:
  virtual QVariant value(int col) const = 0;

  bool isNull(int col) const override;
  QByteArrayView text(int col) const override;
  qint64 integer(int col) const override;
  QByteArrayView decimalText(int col) const override;
  double decimal(int col) const override;
  QDate date(int col) const override;
  QTime time(int col) const override;
  bool boolean(int col) const override;

 private:
  QByteArrayView keep(int col, QByteArray bytes) const;
  mutable std::vector<QByteArray> m_texts;  // the current row's texts, by column
};

// Rows held in memory: tests, benchmarks, small computed lists.
class TableRowSource : public VariantRowSource {
 public:
  TableRowSource() = default;
  explicit TableRowSource(std::vector<Column> columns) : m_columns(std::move(columns)) {}

  void setColumns(std::vector<Column> columns) { m_columns = std::move(columns); }
  void addRow(std::vector<QVariant> row) { m_rows.push_back(std::move(row)); }
  void reserve(size_t rows) { m_rows.reserve(rows); }
  // Back before the first row, to be read again.
  void rewind() { m_row = -1; }

  const std::vector<Column>& columns() const override { return m_columns; }
  bool next() override;
  qint64 rowCount() const override { return static_cast<qint64>(m_rows.size()); }
  QVariant value(int col) const override;

 private:
  std::vector<Column> m_columns;
  std::vector<std::vector<QVariant>> m_rows;
  qint64 m_row = -1;
};

}  // namespace velorin::exporting
