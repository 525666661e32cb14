#include "platform/db/session.h"

#include "platform/db/dataset.h"
#include "platform/db/sqlparams.h"

#include <libpq-fe.h>

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace velorin::db {

void ResultDeleter::operator()(pg_result* r) const { PQclear(r); }

namespace {

ResultPtr adopt(PGresult* r) { return ResultPtr(r, ResultDeleter{}); }

QString trimmedMessage(const char* text) { return QString::fromUtf8(text).trimmed(); }

// The error of a finished statement, or an empty optional when it succeeded.
void throwIfFailed(PGconn* conn, PGresult* res) {
  const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) return;
  QString text = res ? trimmedMessage(PQresultErrorMessage(res)) : QString();
  if (text.isEmpty()) text = trimmedMessage(PQerrorMessage(conn));
  QString state = res ? QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QString();
  if (state.isEmpty() && PQstatus(conn) != CONNECTION_OK) state = QStringLiteral("08006");
  if (res) PQclear(res);
  throw DbError(text, state);
}

}  // namespace

Result::Result(ResultPtr r) : m_res(std::move(r)) {}

int Result::rowCount() const { return m_res ? PQntuples(m_res.get()) : 0; }
int Result::columnCount() const { return m_res ? PQnfields(m_res.get()) : 0; }
QString Result::columnName(int col) const { return QString::fromUtf8(PQfname(m_res.get(), col)); }
unsigned int Result::columnType(int col) const { return PQftype(m_res.get(), col); }
unsigned int Result::columnTable(int col) const { return PQftable(m_res.get(), col); }
int Result::columnFromTable(int col) const { return PQftablecol(m_res.get(), col); }
int Result::columnModifier(int col) const { return PQfmod(m_res.get(), col); }

int Result::columnIndex(const QString& name) const {
  if (!m_res) return -1;
  const int n = columnCount();
  for (int i = 0; i < n; ++i)
    if (columnName(i) == name) return i;
  return -1;
}

bool Result::isNull(int row, int col) const { return PQgetisnull(m_res.get(), row, col) != 0; }

QVariant Result::value(int row, int col) const {
  if (isNull(row, col)) return {};
  return decodeBinary(columnType(col), PQgetvalue(m_res.get(), row, col), PQgetlength(m_res.get(), row, col));
}

const char* Result::rawData(int row, int col) const { return PQgetvalue(m_res.get(), row, col); }
int Result::rawLength(int row, int col) const { return PQgetlength(m_res.get(), row, col); }

qint64 Result::affectedRows() const {
  if (!m_res) return 0;
  return QByteArray(PQcmdTuples(m_res.get())).toLongLong();
}

Session::Session(QObject* parent) : QObject(parent) {}

Session::~Session() {
  close();
  // Datasets that outlive the session see it gone (their query's session pointer clears).
}

void Session::open(const ConnectionParams& params) {
  close();
  m_params = params;
  m_everOpened = true;

  // Keywords are read in order and the last non-empty value wins: our defaults first, then
  // the connection string and the explicit fields, the client encoding last.
  std::vector<QByteArray> keys;
  std::vector<QByteArray> values;
  auto add = [&](const char* key, const QString& value) {
    if (value.isEmpty()) return;
    keys.emplace_back(key);
    values.push_back(value.toUtf8());
  };
  add("connect_timeout", QString::number(std::max(1, params.connectTimeoutSeconds)));
  add("keepalives", QStringLiteral("1"));
  add("keepalives_idle", QStringLiteral("10"));
  add("keepalives_interval", QStringLiteral("3"));
  add("keepalives_count", QStringLiteral("3"));
  add("tcp_user_timeout", QStringLiteral("15000"));
  add("application_name", QStringLiteral("velorin"));
  add("options", QStringLiteral("-c default_transaction_isolation=read\\ committed"));
  if (!params.conninfo.isEmpty()) {
    add("dbname", params.conninfo);
  } else {
    add("host", params.host);
    if (params.port > 0) add("port", QString::number(params.port));
    add("dbname", params.database);
    add("user", params.user);
    add("password", params.password);
    add("sslmode", params.sslMode);
  }
  add("client_encoding", QStringLiteral("UTF8"));

  std::vector<const char*> k;
  std::vector<const char*> v;
  for (size_t i = 0; i < keys.size(); ++i) {
    k.push_back(keys[i].constData());
    v.push_back(values[i].constData());
  }
  k.push_back(nullptr);
  v.push_back(nullptr);

  m_conn = PQconnectdbParams(k.data(), v.data(), params.conninfo.isEmpty() ? 0 : 1);
  if (!m_conn) throw DbError(QStringLiteral("out of memory"), QStringLiteral("08006"));
  if (PQstatus(m_conn) != CONNECTION_OK) throwConnectionError(QStringLiteral("could not connect"));
  Q_EMIT afterConnect();
}

void Session::reopen() {
  if (!m_everOpened) throw DbError(QStringLiteral("the session was never opened"), QStringLiteral("08003"));
  const ConnectionParams p = m_params;
  open(p);
}

void Session::throwConnectionError(const QString& fallback) {
  QString text = trimmedMessage(PQerrorMessage(m_conn));
  if (text.isEmpty()) text = fallback;
  PQfinish(m_conn);
  m_conn = nullptr;
  throw DbError(text, QStringLiteral("08001"));
}

void Session::close() {
  if (!m_conn) return;
  Q_EMIT aboutToClose();
  // Closing a dataset may detach it: iterate over a copy.
  const std::vector<Dataset*> open = m_datasets;
  for (Dataset* ds : open) ds->sessionClosing();
  PQfinish(m_conn);
  m_conn = nullptr;
  m_tables.clear();
  m_tableOids.clear();
}

bool Session::isOpen() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

bool Session::ping(int timeoutMs) {
  if (!isOpen()) return false;
  const QDeadlineTimer deadline(timeoutMs);
  bool alive = PQsendQuery(m_conn, "") == 1;
  bool done = false;
  while (alive && !done) {
    if (PQflush(m_conn) < 0 || PQconsumeInput(m_conn) == 0) {
      alive = false;
      break;
    }
    while (!PQisBusy(m_conn)) {
      PGresult* r = PQgetResult(m_conn);
      if (!r) {
        done = true;
        break;
      }
      if (PQresultStatus(r) != PGRES_EMPTY_QUERY) alive = false;
      PQclear(r);
    }
    if (done || !alive) break;
    const qint64 left = deadline.remainingTime();
    if (left == 0) {
      alive = false;
      break;
    }
    pollfd pfd{PQsocket(m_conn), POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(std::min<qint64>(left, 1000))) < 0 && errno != EINTR) alive = false;
  }
  if (!alive) close();
  return alive;
}

void Session::checkOpen() const {
  if (!m_conn) throw DbError(QStringLiteral("no connection to the server"), QStringLiteral("08003"));
}

void Session::ensureOpen() {
  if (!isOpen() && m_everOpened) reopen();
  checkOpen();
}

Result Session::execRaw(const QString& sql, const std::vector<Param>& params) {
  // A statement on a closed session opens it first.
  ensureOpen();
  const int n = static_cast<int>(params.size());
  std::vector<QByteArray> wire(params.size());
  std::vector<const char*> values(params.size());
  std::vector<int> lengths(params.size());
  std::vector<int> formats(params.size());
  std::vector<Oid> types(params.size());
  for (int i = 0; i < n; ++i) {
    const Param& p = params[static_cast<size_t>(i)];
    types[static_cast<size_t>(i)] = p.typeOid();
    formats[static_cast<size_t>(i)] = p.isBinary() ? 1 : 0;
    if (p.isNull()) {
      values[static_cast<size_t>(i)] = nullptr;
    } else {
      wire[static_cast<size_t>(i)] = p.wireValue();
      values[static_cast<size_t>(i)] = wire[static_cast<size_t>(i)].constData();
      lengths[static_cast<size_t>(i)] = static_cast<int>(wire[static_cast<size_t>(i)].size());
    }
  }
  const QByteArray text = sql.toUtf8();
  PGresult* res = PQexecParams(m_conn, text.constData(), n, types.data(), values.data(), lengths.data(),
                               formats.data(), 1);
  throwIfFailed(m_conn, res);
  return Result(adopt(res));
}

Result Session::exec(const QString& sql, const QHash<QString, Param>& params) {
  const TranslatedSql t = translateNamedParameters(sql);
  std::vector<Param> bound;
  bound.reserve(static_cast<size_t>(t.names.size()));
  for (const QString& name : t.names) {
    auto it = params.constFind(name);
    if (it == params.constEnd()) {
      for (auto j = params.constBegin(); j != params.constEnd(); ++j) {
        if (j.key().compare(name, Qt::CaseInsensitive) == 0) {
          it = j;
          break;
        }
      }
    }
    bound.push_back(it == params.constEnd() ? Param() : *it);
  }
  return execRaw(t.text, bound);
}

void Session::execScript(const QString& script) {
  ensureOpen();
  PGresult* res = PQexec(m_conn, script.toUtf8().constData());
  throwIfFailed(m_conn, res);
  PQclear(res);
}

const Session::TableInfo& Session::tableInfo(unsigned int tableOid) {
  auto it = m_tables.find(tableOid);
  if (it != m_tables.end()) return *it;
  const Result r = execRaw(QStringLiteral(
                               "select n.nspname, c.relname,\n"
                               "  (select a.attname from pg_index i\n"
                               "     join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]\n"
                               "    where i.indrelid = c.oid and i.indisprimary and i.indnatts = 1)\n"
                               "from pg_class c join pg_namespace n on n.oid = c.relnamespace\n"
                               "where c.oid = $1::oid"),
                           {Param::text(QString::number(tableOid))});
  TableInfo info;
  if (r.rowCount() == 1) {
    info.schema = r.value(0, 0).toString();
    info.name = r.value(0, 1).toString();
    info.keyColumn = r.value(0, 2).toString();
    info.oid = tableOid;
    const Result cols = execRaw(QStringLiteral("select attnum, attname from pg_attribute\n"
                                               "where attrelid = $1::oid and attnum > 0 and not attisdropped"),
                                {Param::text(QString::number(tableOid))});
    for (int i = 0; i < cols.rowCount(); ++i) info.columns.insert(cols.value(i, 0).toInt(), cols.value(i, 1).toString());
  }
  return *m_tables.insert(tableOid, info);
}

const Session::TableInfo& Session::tableInfo(const QString& tableName) {
  const auto known = m_tableOids.constFind(tableName);
  if (known != m_tableOids.constEnd()) return tableInfo(*known);
  const Result r = execRaw(QStringLiteral("select c.oid from pg_class c\n"
                                          "where c.relname = $1 and c.relkind in ('r', 'p', 'v')\n"
                                          "  and pg_table_is_visible(c.oid)"),
                           {Param::text(tableName)});
  if (r.rowCount() != 1) throw DbError(QStringLiteral("Tabela não encontrada: %1").arg(tableName));
  const unsigned int oid = r.value(0, 0).toUInt();
  m_tableOids.insert(tableName, oid);
  return tableInfo(oid);
}

QString Session::serverVersion() const {
  if (!m_conn) return {};
  const int v = PQserverVersion(m_conn);
  return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
}

void Session::attach(Dataset* ds) {
  if (std::find(m_datasets.begin(), m_datasets.end(), ds) == m_datasets.end()) m_datasets.push_back(ds);
}

void Session::detach(Dataset* ds) { std::erase(m_datasets, ds); }

QString quoteIdentifier(const QString& name) {
  QString out = name;
  out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + out + QLatin1Char('"');
}

}  // namespace velorin::db
