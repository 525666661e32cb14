#pragma once

#include "platform/db/dberror.h"
#include "platform/db/value.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace velorin::db {

class Dataset;
class Session;
struct ConnectionKeywords;  // one connection attempt's libpq keywords (session.cpp)

// What the session does while it waits for the server. The session waits on the connection's
// socket itself, so an answer is taken the moment it comes; once a slice of time has gone by
// without it, and then every slice, it hands control to the hook, which keeps the program alive
// (the window repaints, a notice offers to cancel) and may call Session::cancel. The hook must
// not run statements on the session (it is busy) and must return promptly.
class WaitHook {
 public:
  virtual ~WaitHook() = default;
  // `waited` is the time since the statement (or the connection attempt) was sent.
  virtual void waiting(Session& session, std::chrono::milliseconds waited) = 0;
  // The wait is over, however it ended; called once after a wait in which `waiting` ran.
  virtual void waitEnded(Session& session) = 0;
};

// Where and how to connect. An empty password leaves it to libpq's password file.
struct ConnectionParams {
  // One server, or several separated by commas, tried in order until one accepts writes.
  QString host = QStringLiteral("127.0.0.1");
  int port = 5432;
  QList<int> ports;  // one per server of `host`, when they differ; empty: `port` for every one
  QString database;
  QString user;
  QString password;
  QString sslMode = QStringLiteral("prefer");
  QString sslRootCert;  // the root certificate that signs the server's; empty: libpq's default file
  QString sslCert;      // the client certificate, when the server asks for one
  QString sslKey;       // its private key
  int connectTimeoutSeconds = 5;  // for each server tried
  // A full libpq connection string; when set it is used instead of the fields above.
  QString conninfo;
};

// Why a connection that failed under TLS settings failed, found without sending a user name or
// a password: the files the settings name, then each server in order, asked whether it speaks
// TLS and, where the library checks the certificate, checked the same way (a second at most
// for each). None when nothing points to the TLS settings (the server is down, the login was
// refused).
ConnectionProblem diagnoseConnection(const ConnectionParams& params);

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

// The one database session of the process: a libpq connection with UTF-8 client encoding, a
// connect timeout and TCP keepalives. It keeps no state on the server between transactions (no
// startup options, session settings, advisory locks, named statements or listens), so that it
// works the same through a transaction pooler. A statement is sent without
// blocking and its answer awaited on the socket, with the wait hook running meanwhile; the
// caller sees an ordinary call that returns the result or throws. Only one statement runs at a
// time. A statement has no deadline of its own (long work is never cut by a timer); once
// cancelled, the server has `cancelDeadline` to answer, or the connection is given up as lost.
// Closing the session closes every dataset that runs on it.
class Session : public QObject {
  Q_OBJECT
 public:
  explicit Session(QObject* parent = nullptr);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Connects (closing any current connection first), waiting as statements do and for at most
  // the connect timeout on each server. With several servers, they are tried in order and the
  // first that accepts writes is kept. Throws DbError with the library's text (each server's,
  // one a line) when none can be reached or each refuses the login, and with a
  // connectionProblem, before any attempt, when a TLS file the settings name is missing or open
  // to other users.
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

  // Not owned; null waits without one (the socket only).
  void setWaitHook(WaitHook* hook) { m_hook = hook; }
  WaitHook* waitHook() const { return m_hook; }
  static constexpr std::chrono::milliseconds kWaitSlice{40};
  // A statement or a connection attempt is waiting for the server.
  bool isBusy() const { return m_busy; }
  // Asks the server to cancel the statement in flight (a connection attempt is abandoned). The
  // statement then fails with a cancellation (57014), unless it finished first; a server that
  // answers neither within cancelDeadline is treated as lost. Nothing happens while idle.
  void cancel();
  void setCancelDeadline(std::chrono::milliseconds d) { m_cancelDeadline = d; }
  std::chrono::milliseconds cancelDeadline() const { return m_cancelDeadline; }
  // The server of the current connection ("host:port"), or of the last one once it is gone.
  const QString& server() const { return m_server; }

  // A statement with `$n` placeholders and its parameters.
  struct Statement {
    QString sql;
    std::vector<Param> params;
  };
  // Statements a write's transaction runs first, in the round trip that opens it: what the
  // server should know for that transaction alone (set_config(name, value, true)). Called
  // once for each write; null: none.
  using WritePrefix = std::function<std::vector<Statement>()>;
  void setWritePrefix(WritePrefix prefix) { m_writePrefix = std::move(prefix); }

  // A write whose answer may be lost runs in two round trips, so that its transaction's id is
  // known before anything is written: beginWrite opens the transaction (read committed), runs
  // the prefix and reads the id, with the columns of `select` after it (a key reserved from a
  // sequence); commitWrite sends the write and the commit together and returns the write's
  // result. Inside a transaction the caller opened, the write joins it and the caller commits.
  // A failed write is rolled back. What became of a write lost on the way is then told by
  // transactionFate of the id, on any connection to the same database: no server process is
  // named, so this holds behind a transaction pooler and after a failover.
  Result beginWrite(const QString& select = {}, const std::vector<Param>& params = {});
  // Opens a transaction of the caller's own (read committed) with the write prefix, in one round
  // trip; the caller commits or rolls back.
  void begin();
  Result commitWrite(const QString& sql, const std::vector<Param>& params);
  // The id beginWrite read (text of an xid8), empty before the first.
  const QString& writeTransaction() const { return m_writeXid; }
  enum class Fate {
    Committed,
    Aborted,
    InProgress,  // still running when `patience` ran out
    Unknown,     // the server does not know the transaction (another server took over, or too old)
  };
  // What the server says of a transaction, waiting up to `patience` while it still runs.
  Fate transactionFate(const QString& xid, std::chrono::milliseconds patience);
  void setSettleDeadline(std::chrono::milliseconds d) { m_settleDeadline = d; }
  std::chrono::milliseconds settleDeadline() const { return m_settleDeadline; }

  // Runs a statement with `$n` placeholders. Results come in binary form. A statement or a text
  // parameter that holds a NUL character is refused (DbError, SQLSTATE 22021) before anything is
  // sent: the library would send it cut short at the NUL.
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
    QHash<QString, QString> types;  // column name -> its SQL type with modifiers ("character varying(80)")
    QString keySequence;            // the sequence that numbers the key column, empty when none
    bool keyAlwaysGenerated = false;  // an identity key that takes a given value only when told to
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
  // A connection that failed under a statement was closed (after aboutToClose).
  void connectionLost();
  // A cancel was asked for the statement in flight (once a statement). The server may finish
  // the statement all the same: it ignores a cancel that comes while it is still receiving the
  // statement. A caller that must store nothing once a cancel was asked runs it in a transaction
  // and rolls back.
  void cancelRequested();

 private:
  class Wait;
  enum class Outcome { Done, Lost, Unanswered, TimedOut };
  struct Answer {
    ResultPtr result;  // the failed statement's result, or the last one
    Outcome outcome = Outcome::Done;
    bool sent = false;       // every byte of the statement reached the socket
    bool cancelled = false;  // a cancel was sent during the wait
    std::vector<ResultPtr> results;  // a pipeline's: one per statement, the failed one where it failed
  };
  // Sends the statements as one pipeline ending in a sync and awaits every answer; returns each
  // statement's result, or throws as execRaw does (the first failure's error).
  std::vector<Result> pipeline(const std::vector<Statement>& statements);
  // Rolls back a transaction a failure left open; a lost connection has ended it already.
  void rollbackQuietly() noexcept;

  // One attempt on one server within `seconds`; null with `failure` set when it fails.
  pg_conn* connectTo(const ConnectionKeywords& keywords, Wait& wait, int seconds, QString& failure);
  void checkOpen() const;
  void checkIdle() const;
  // The connection still stands before a statement is sent: a server that ended it meanwhile
  // is found here, when nothing can have been executed yet.
  void checkAlive();
  Answer await(std::optional<std::chrono::steady_clock::time_point> deadline, bool pipelined = false);
  Result finish(Answer a);
  [[noreturn]] void failToSend();
  [[noreturn]] void throwLost(bool sent, const QString& text);

  pg_conn* m_conn = nullptr;
  ConnectionParams m_params;
  bool m_everOpened = false;
  WaitHook* m_hook = nullptr;
  bool m_busy = false;
  bool m_cancelRequested = false;
  std::chrono::milliseconds m_cancelDeadline{3000};
  QString m_server;
  WritePrefix m_writePrefix;
  QString m_writeXid;
  bool m_ownWriteTransaction = false;
  std::chrono::milliseconds m_settleDeadline{15000};
  std::vector<Dataset*> m_datasets;
  QHash<unsigned int, TableInfo> m_tables;
  QHash<QString, unsigned int> m_tableOids;  // table names the program passed, looked up once
};

// Quotes an identifier for SQL ("name" with doubled quotes).
QString quoteIdentifier(const QString& name);

}  // namespace velorin::db
