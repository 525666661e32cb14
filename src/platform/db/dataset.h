#pragma once

#include "platform/db/columns.h"
#include "platform/db/query.h"

#include <QByteArrayView>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace velorin::db {

// A write whose connection failed before its answer came. When the whole statement had been
// sent (`sent`), the server may have stored it; once the session is open again,
// Dataset::resolveLostWrite finds out. An unsent write was certainly not stored.
struct LostWrite {
  enum class Kind { Insert, Update, Delete };
  struct Column {
    QString name;
    QString type;  // the column's SQL type, so that a value compares as it was stored
    Param value;
  };
  Kind kind = Kind::Insert;
  bool sent = false;
  QString table;      // quoted, schema-qualified
  QString keyColumn;  // empty when the table has no key
  QVariant key;       // the row's key; an insert's is reserved before it is sent (invalid: none)
  std::vector<Column> written;  // what an update set
  QString xid;                  // the write's transaction, read before it committed
};

enum class WriteOutcome { Stored, NotStored, Unknown };

// A query with a current row, and the states closed, browsing, inserting and editing.
// Rows stay in libpq's result and are decoded when read; column() reads one field of many rows
// with its decoder chosen once. `post` writes to the table the
// columns come from: an insert of the fields that were set, returning the stored row with its
// assigned key, or an update of the changed fields by the table's key. An insert into a table
// whose key is numbered by a sequence takes its key from that sequence just before it is sent,
// so that a write whose answer is lost can be looked for afterwards (see LostWrite).
class Dataset : public QObject {
  Q_OBJECT

  struct Row {
    int resultRow = -1;                             // row of m_result, or -1 when stored in values
    std::shared_ptr<std::vector<QVariant>> values;  // rows written by this dataset
  };

 public:
  enum class State { Closed, Browsing, Inserting, Editing };
  Q_ENUM(State)

  // One field of every row, as stored (never the edit buffer), read in bulk: the field found
  // and its decoder chosen once, then a row's value read from libpq's storage without a QVariant
  // where the caller wants text or a number (see ColumnReader). Rows this dataset wrote read
  // from what it stored. A column keeps the rows it was taken from: it reads them as they were
  // then, however the dataset changes or closes afterwards (rowsVersion tells when it is no
  // longer the dataset's). A row outside them, or a column that is not there, reads as NULL.
  class Column {
   public:
    Column() = default;
    bool isValid() const { return m_reader.isValid(); }
    unsigned int type() const { return m_reader.type(); }
    int rowCount() const { return m_count; }

    bool isNull(int row) const;
    QString text(int row) const;
    qint64 integer(int row) const;
    double real(int row) const;
    QVariant value(int row) const;
    // The same rows holding the same stored values as `other` (compared as stored, byte for
    // byte where both are the server's).
    bool sameRows(const Column& other) const;

   private:
    friend class Dataset;
    // The row's written values, or null with `row` turned into the result's row.
    const std::vector<QVariant>* written(int& row) const {
      if (!m_rows) return nullptr;
      const Row& r = (*m_rows)[static_cast<size_t>(row)];
      row = r.resultRow;
      return r.values.get();
    }
    bool outside(int row) const { return static_cast<unsigned int>(row) >= static_cast<unsigned int>(m_count); }

    Result m_result;  // kept alive for m_reader
    ColumnReader m_reader;
    std::shared_ptr<const std::vector<Row>> m_rows;  // null: every row is the result's own, in order
    int m_col = -1;
    int m_count = 0;
  };

  explicit Dataset(Session& session, QObject* parent = nullptr);
  ~Dataset() override;

  Query& query() { return m_query; }
  const Query& query() const { return m_query; }
  Session& session() const { return m_query.session(); }
  // Shorthands for the query's lines and parameters.
  QStringList& sql() { return m_query.sql(); }
  void setSql(const QString& text) { m_query.setSql(text); }
  void setParam(const QString& name, const Param& value) { m_query.setParam(name, value); }
  void setParam(const QString& name, const QVariant& value) { m_query.setParam(name, value); }

  // The table that `post` and `remove` write, when the columns do not tell it (or to pick one
  // of a join). Only names the program itself passes; checked against the catalog on use.
  void setUpdateTable(const QString& table, const QString& keyColumn = {});
  // The field that holds the key of the table `post` writes; -1 when the result shows no key.
  // Throws DbError when the result has no table to write.
  int keyField();

  void open();    // runs the query; the first row becomes current
  void close();   // drops the rows; an edit in progress is discarded
  void refresh(); // runs the query again, keeping the current row's position where possible
  bool isOpen() const { return m_state != State::Closed; }
  State state() const { return m_state; }
  bool isEditing() const { return m_state == State::Inserting || m_state == State::Editing; }

  int rowCount() const { return m_rows ? static_cast<int>(m_rows->size()) : m_resultRows; }
  // Changes whenever the rows change (opened, closed, a row posted or removed): what was read
  // of them at one version, a Column included, holds while it stays.
  quint64 rowsVersion() const { return m_rowsVersion; }
  bool isEmpty() const { return rowCount() == 0; }
  int currentRow() const { return m_current; }  // -1 when there is no row
  bool first() { return seek(0); }
  bool last() { return seek(rowCount() - 1); }
  bool next();
  bool prior();
  bool seek(int row);
  bool eof() const { return m_eof; }
  bool bof() const { return m_bof; }

  QStringList fieldNames() const { return m_fieldNames; }
  int fieldIndex(const QString& name) const;  // -1 when absent; case-insensitive as a fallback
  bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
  unsigned int fieldType(int col) const;
  // The declared size of a field's column, from the result's type modifier (kept while closed).
  TypeSize fieldSize(int col) const;
  // Characters a text field's column holds (varchar(n), char(n)); 0 when unbounded or unknown.
  int fieldLength(const QString& name) const;

  // Current row's value (the edit buffer while editing or inserting); invalid QVariant when
  // there is no current row. Throws DbError for an unknown field name.
  QVariant value(const QString& name) const;
  QVariant value(int col) const;
  QVariant value(int row, int col) const;  // any row, as stored
  // A field of every row, read in bulk (see Column); by name throws DbError for an unknown one.
  Column column(int col) const;
  Column column(const QString& name) const { return column(requireField(name)); }
  bool isNull(const QString& name) const { return value(name).isNull(); }
  // A stored value's bytes without a copy, valid until the dataset changes or closes.
  QByteArrayView rawBytes(const QString& name) const;

  // A blob field filled from a file (read whole), or written to a file whole or not at all,
  // without an extra copy of the content. Both throw files::FileError naming the file.
  void loadFromFile(const QString& name, const QString& path);
  void saveToFile(const QString& name, const QString& path) const;

  // Sets a field of the edit buffer; starts editing when browsing a row.
  void setValue(const QString& name, const QVariant& v);
  bool isModified(const QString& name) const;

  void edit();
  void insert();  // a new row at the end, every field NULL
  void post();    // throws DbError; the row stays in its editing state on failure
  void cancel();
  void remove();  // deletes the current row by its key

  // Finds out whether a write lost with the connection was stored, on the open session, after
  // the dataset was opened again with its statement. The write's transaction is waited for
  // first (the session's settle deadline at most), so that the answer cannot change afterwards:
  // rolled back, it was not stored; committed, or unknown to the server (another one took
  // over), the row tells; still running past the deadline, it is unknown. Stored: the dataset shows the
  // stored row as saved (a deleted row is gone from it); not stored: a row that a delete left
  // is current again, and an insert or update is for the caller to type in again.
  WriteOutcome resolveLostWrite(const LostWrite& write);

 Q_SIGNALS:
  void stateChanged(velorin::db::Dataset::State state);
  void currentRowChanged(int row);
  void fieldChanged(const QString& name);
  void dataChanged();  // rows reloaded, posted or removed
  void opened();
  void closed();
  // A post or remove failed with the connection; the error is thrown right after.
  void writeLost(const velorin::db::LostWrite& write);

 private:
  struct Target {
    QString table;  // quoted, schema-qualified
    QString key;    // key column name
    int keyField = -1;
    std::vector<QString> columns;  // per field: its column in the table, empty when not written
    const Session::TableInfo* info = nullptr;
  };

  void setState(State s);
  void requireOpen() const;
  void requireRow() const;
  int requireField(const QString& name) const;
  Target writeTarget();
  void requireSessionKeepsEdit();
  void loadBuffer();
  // The rows as a list of their own, for a write to change (shared with no column).
  std::vector<Row>& ownRows();
  Param paramOf(size_t col) const;
  void storeReturned(const Result& r, const Target& target, bool appendRow);
  // Runs a post's or a remove's write; a connection failure on the way is told by writeLost
  // (sent, when `write` had set `writing` and the answer is in doubt) and thrown on.
  void tellingLostWrite(LostWrite& lost, const std::function<void(bool& writing)>& write);
  int rowWithKey(const Target& target, const QVariant& key) const;
  friend class Session;
  void sessionClosing();

  Query m_query;
  State m_state = State::Closed;
  Result m_result;
  std::vector<ColumnReader> m_readers;  // one per field of m_result
  QStringList m_fieldNames;
  std::vector<unsigned int> m_fieldTypes;
  std::vector<unsigned int> m_fieldTables;
  std::vector<int> m_fieldColumns;
  std::vector<int> m_fieldModifiers;
  // The rows: while none was written or removed, those of m_result in order (m_resultRows of
  // them, no list kept); afterwards m_rows, which columns taken meanwhile share.
  int m_resultRows = 0;
  quint64 m_rowsVersion = 0;
  std::shared_ptr<std::vector<Row>> m_rows;
  int m_current = -1;
  bool m_eof = true;
  bool m_bof = true;
  std::vector<QVariant> m_buffer;
  std::vector<bool> m_modified;
  int m_rowBeforeInsert = -1;
  QString m_updateTable;
  QString m_updateKey;
};

inline bool Dataset::Column::isNull(int row) const {
  if (outside(row)) return true;
  if (const std::vector<QVariant>* w = written(row)) return (*w)[static_cast<size_t>(m_col)].isNull();
  return m_reader.isNull(row);
}

inline QString Dataset::Column::text(int row) const {
  if (outside(row)) return {};
  if (const std::vector<QVariant>* w = written(row)) return (*w)[static_cast<size_t>(m_col)].toString();
  return m_reader.text(row);
}

inline qint64 Dataset::Column::integer(int row) const {
  if (outside(row)) return 0;
  if (const std::vector<QVariant>* w = written(row)) return (*w)[static_cast<size_t>(m_col)].toLongLong();
  return m_reader.integer(row);
}

inline double Dataset::Column::real(int row) const {
  if (outside(row)) return 0;
  if (const std::vector<QVariant>* w = written(row)) return (*w)[static_cast<size_t>(m_col)].toDouble();
  return m_reader.real(row);
}

inline QVariant Dataset::Column::value(int row) const {
  if (outside(row)) return {};
  if (const std::vector<QVariant>* w = written(row)) return (*w)[static_cast<size_t>(m_col)];
  return m_reader.value(row);
}

}  // namespace velorin::db
