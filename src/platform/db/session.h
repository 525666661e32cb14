#pragma once

#include "platform/db/dberror.h"
#include "platform/db/value.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace velorin::db {

class Dataset;

// Where and how to connect. An empty password leaves it to libpq's password file.
struct ConnectionParams {
  QString host = QStringLiteral("127.0.0.1");
  int port = 5432;
  QString database;
  QString user;
  QString password;
  QString sslMode = QStringLiteral("prefer");
  int connectTimeoutSeconds = 5;
  // A full libpq connection string; when set it is used as the base and the fields above
  // that are set override it.
  QString conninfo;
};

// Frees a libpq result when the last owner lets go.
struct ResultDeleter {
  void operator()(pg_result* r) const;
};
using ResultPtr = std::shared_ptr<pg_result>;

// A finished statement's result, decoded lazily from libpq's own storage.
class Result {
 public:
  Result() = default;
  explicit Result(ResultPtr r);

  bool isNull() const { return !m_res; }
  int rowCount() const;
  int columnCount() const;
  QString columnName(int col) const;
  unsigned int columnType(int col) const;
  unsigned int columnTable(int col) const;  // OID of the source table, 0 when computed
  int columnFromTable(int col) const;       // attribute number in that table, 0 when computed
  int columnModifier(int col) const;        // the type modifier (see typeSize), -1 when none
  int columnIndex(const QString& name) const;  // -1 when absent
  bool isNull(int row, int col) const;
  QVariant value(int row, int col) const;
  // The raw bytes of a value (binary format), valid while this result lives.
  const char* rawData(int row, int col) const;
  int rawLength(int row, int col) const;
  // Rows changed by an INSERT/UPDATE/DELETE.
  qint64 affectedRows() const;
  pg_result* handle() const { return m_res.get(); }

 private:
  ResultPtr m_res;
};

// The one database session of the process: a libpq connection with UTF-8 client encoding,
// read-committed isolation, a connect timeout and TCP keepalives. Statements run
// synchronously on it. Closing it closes every dataset that runs on it.
class Session : public QObject {
  Q_OBJECT
 public:
  explicit Session(QObject* parent = nullptr);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Connects (closing any current connection first). Throws DbError with the library's
  // text when the server cannot be reached or refuses the login.
  void open(const ConnectionParams& params);
  // Reconnects with the parameters of the last open.
  void reopen();
  void close();
  bool isOpen() const;
  // Reopens a session that was opened once and has since been closed or lost (which closes
  // every dataset on it, as closing always does).
  void ensureOpen();
  const ConnectionParams& params() const { return m_params; }

  // One real round trip on this connection within `timeoutMs`. False when the server does not
  // answer in time or the link is gone; the session is then closed so that the next statement
  // or reopen starts afresh.
  bool ping(int timeoutMs = 3000);

  // Runs a statement with `$n` placeholders. Results come in binary form.
  Result execRaw(const QString& sql, const std::vector<Param>& params = {});
  // Runs a statement with `:name` parameters bound from `params` (names compared without
  // regard to case). A name without a value is bound as NULL.
  Result exec(const QString& sql, const QHash<QString, Param>& params = {});
  // Runs a script of several statements (no parameters), as one implicit transaction.
  void execScript(const QString& script);

  // Name of the table with that OID and its primary-key column, looked up once.
  struct TableInfo {
    QString schema;
    QString name;
    QString keyColumn;  // empty when the table has no single-column primary key
    QHash<int, QString> columns;  // attribute number -> column name
    unsigned int oid = 0;
  };
  // The same, by a table name the program passes; throws DbError when there is no such table.
  const TableInfo& tableInfo(const QString& tableName);
  const TableInfo& tableInfo(unsigned int tableOid);

  pg_conn* handle() const { return m_conn; }
  QString serverVersion() const;

  // Datasets register themselves so that closing the session closes them.
  void attach(Dataset* ds);
  void detach(Dataset* ds);

 Q_SIGNALS:
  void afterConnect();
  void aboutToClose();

 private:
  [[noreturn]] void throwConnectionError(const QString& fallback);
  void checkOpen() const;

  pg_conn* m_conn = nullptr;
  ConnectionParams m_params;
  bool m_everOpened = false;
  std::vector<Dataset*> m_datasets;
  QHash<unsigned int, TableInfo> m_tables;
  QHash<QString, unsigned int> m_tableOids;  // table names the program passed, looked up once
};

// Quotes an identifier for SQL ("name" with doubled quotes).
QString quoteIdentifier(const QString& name);

}  // namespace velorin::db
