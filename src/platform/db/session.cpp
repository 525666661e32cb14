#include "platform/db/session.h"

#include "platform/db/dataset.h"
#include "platform/db/sqlparams.h"
#include "platform/db/tlscheck.h"

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <thread>

namespace velorin::db {

void ResultDeleter::operator()(pg_result* r) const { PQclear(r); }

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

ResultPtr adopt(PGresult* r) { return ResultPtr(r, ResultDeleter{}); }

QString trimmedMessage(const char* text) { return QString::fromUtf8(text).trimmed(); }

const QString kLost = QStringLiteral("A conexão com o servidor foi perdida.");
const QString kUnanswered =
    QStringLiteral("O servidor não respondeu nem ao pedido de cancelamento, e a conexão com ele foi encerrada.");
const QString kCancelled = QStringLiteral("A operação foi cancelada pelo usuário.");
const QString kBusy = QStringLiteral("O servidor ainda não respondeu à operação em andamento; aguarde o fim dela.");
const QString kConnectCancelled = QStringLiteral("A conexão com o servidor foi cancelada pelo usuário.");
const QString kNul = QStringLiteral("O texto tem um caractere nulo (NUL), que o banco de dados não aceita; nada foi enviado.");

// The library sends a statement and its text parameters as C strings: a NUL would cut them
// short, and the server would take what comes before it for the whole (a name cut, a search
// for every row). Such a text is refused before anything is sent.
void refuseNul(const QByteArray& text) {
  if (text.contains('\0')) throw DbError(kNul, QStringLiteral("22021"));
}

bool succeeded(const PGresult* r) {
  const ExecStatusType st = PQresultStatus(r);
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY;
}

// The library's cancel request connects to the server and waits until the server has taken
// it: it runs on a thread of its own, so that a server that does not answer holds nothing.
std::shared_ptr<std::atomic<bool>> sendCancel(PGconn* conn) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  PGcancel* cancel = PQgetCancel(conn);
  if (!cancel) {
    *done = true;
    return done;
  }
  std::thread([cancel, done] {
    char error[256];
    PQcancel(cancel, error, sizeof error);
    PQfreeCancel(cancel);
    *done = true;
  }).detach();
  return done;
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

// One wait for the server: marks the session busy, hands control to the hook once a slice has
// gone by without an answer (and every slice after), and tells the hook when it is over.
class Session::Wait {
 public:
  explicit Wait(Session& s) : m_s(s), m_start(Clock::now()), m_nextHook(m_start + kWaitSlice) {
    m_s.m_busy = true;
    m_s.m_cancelRequested = false;
  }
  ~Wait() {
    m_s.m_busy = false;
    m_s.m_cancelRequested = false;
    if (m_hooked && m_s.m_hook) m_s.m_hook->waitEnded(m_s);
  }
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  enum class Socket { Ready, NotYet, Failed };
  // Waits until the socket is ready for `events`, at most until the next slice or `limit`.
  Socket poll(int fd, short events, std::optional<Clock::time_point> limit) {
    Clock::time_point until = m_nextHook;
    if (limit && *limit < until) until = *limit;
    const auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
    pollfd pfd{fd, events, 0};
    const int rc = ::poll(&pfd, 1, static_cast<int>(std::max<long long>(0, left)));
    if (rc < 0 && errno != EINTR) return Socket::Failed;
    // An answer that keeps arriving (a long list) must not starve the hook either.
    if (Clock::now() >= m_nextHook) runHook();
    return rc > 0 ? Socket::Ready : Socket::NotYet;
  }

 private:
  void runHook() {
    const Clock::time_point now = Clock::now();
    m_nextHook = now + kWaitSlice;
    if (!m_s.m_hook) return;
    m_hooked = true;
    m_s.m_hook->waiting(m_s, std::chrono::duration_cast<milliseconds>(now - m_start));
  }

  Session& m_s;
  Clock::time_point m_start;
  Clock::time_point m_nextHook;
  bool m_hooked = false;
};

Session::Session(QObject* parent) : QObject(parent) {}

Session::~Session() {
  close();
  // Datasets that outlive the session see it gone (their query's session pointer clears).
}

// The keywords of one connection attempt, each once: our defaults first, then the connection
// string or the explicit fields, the client encoding last.
struct ConnectionKeywords {
  std::vector<std::pair<QByteArray, QByteArray>> entries;

  // An empty value takes the key out, leaving it to the library's default.
  void set(const char* key, const QString& value) { set(QByteArray(key), value.toUtf8()); }
  void set(const QByteArray& key, const QByteArray& value) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
    if (value.isEmpty()) {
      if (it != entries.end()) entries.erase(it);
    } else if (it != entries.end()) {
      it->second = value;
    } else {
      entries.emplace_back(key, value);
    }
  }
  QString value(const char* key) const {
    for (const auto& [k, v] : entries)
      if (k == key) return QString::fromUtf8(v);
    return {};
  }
  TlsSettings tls() const {
    return {.mode = value("sslmode"), .rootCert = value("sslrootcert"), .cert = value("sslcert"), .key = value("sslkey")};
  }
  // The server as the messages name it.
  QString serverLabel() const {
    QString host = value("host");
    if (host.isEmpty()) host = value("hostaddr");
    if (host.isEmpty()) return QStringLiteral("do banco de dados");
    const QString port = value("port");
    return port.isEmpty() ? host : QStringLiteral("%1 (porta %2)").arg(host, port);
  }
};

namespace {

using Keywords = ConnectionKeywords;

Keywords connectionKeywords(const ConnectionParams& params) {
  Keywords kw;
  // Honoured by the library's blocking connects only; open() keeps the same deadline itself.
  kw.set("connect_timeout", QString::number(std::max(1, params.connectTimeoutSeconds)));
  kw.set("keepalives", QStringLiteral("1"));
  kw.set("keepalives_idle", QStringLiteral("10"));
  kw.set("keepalives_interval", QStringLiteral("3"));
  kw.set("keepalives_count", QStringLiteral("3"));
  kw.set("tcp_user_timeout", QStringLiteral("15000"));
  kw.set("application_name", QStringLiteral("velorin"));
  if (!params.conninfo.isEmpty()) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(params.conninfo.toUtf8().constData(), &error);
    if (!options) {
      const QString text = error ? trimmedMessage(error) : QStringLiteral("out of memory");
      PQfreemem(error);
      throw DbError(text, QStringLiteral("08001"));
    }
    for (const PQconninfoOption* o = options; o->keyword; ++o)
      if (o->val) kw.set(QByteArray(o->keyword), QByteArray(o->val));
    PQconninfoFree(options);
  } else {
    kw.set("host", params.host);
    QStringList ports;
    for (int p : params.ports) ports << QString::number(p);
    if (ports.isEmpty() && params.port > 0) ports << QString::number(params.port);
    kw.set("port", ports.join(QLatin1Char(',')));
    kw.set("dbname", params.database);
    kw.set("user", params.user);
    kw.set("password", params.password);
    kw.set("sslmode", params.sslMode);
    kw.set("sslrootcert", params.sslRootCert);
    kw.set("sslcert", params.sslCert);
    kw.set("sslkey", params.sslKey);
  }
  kw.set("client_encoding", QStringLiteral("UTF8"));
  return kw;
}

QStringList listOf(const QString& value) {
  return value.isEmpty() ? QStringList() : value.split(QLatin1Char(','));
}

// One attempt per server, in the order given. With several, each must accept writes: the
// session always lands on the primary, never on a standby that only reads.
std::vector<Keywords> connectionTargets(const ConnectionParams& params) {
  const Keywords kw = connectionKeywords(params);
  const QStringList hosts = listOf(kw.value("host"));
  const QStringList addresses = listOf(kw.value("hostaddr"));
  const QStringList ports = listOf(kw.value("port"));
  const qsizetype n = std::max(hosts.size(), addresses.size());
  if (n <= 1 && ports.size() <= 1) return {kw};
  const auto fits = [n](const QStringList& list) { return list.size() <= 1 || list.size() == n; };
  if (!fits(hosts) || !fits(addresses))
    throw DbError(QStringLiteral("%1 servidores em host e %2 em hostaddr: informe o mesmo número nos dois.")
                      .arg(hosts.size())
                      .arg(addresses.size()),
                  QStringLiteral("08001"));
  if (!fits(ports) || n <= 1)
    throw DbError(QStringLiteral("%1 portas para %2 servidores: informe uma porta para todos ou uma para cada servidor.")
                      .arg(ports.size())
                      .arg(std::max<qsizetype>(n, 1)),
                  QStringLiteral("08001"));
  std::vector<Keywords> targets;
  for (qsizetype i = 0; i < n; ++i) {
    Keywords t = kw;
    if (hosts.size() > 1) t.set("host", hosts[i].trimmed());
    if (addresses.size() > 1) t.set("hostaddr", addresses[i].trimmed());
    if (ports.size() > 1) t.set("port", ports[i].trimmed());
    if (t.value("target_session_attrs").isEmpty()) t.set("target_session_attrs", QStringLiteral("read-write"));
    targets.push_back(std::move(t));
  }
  return targets;
}

// The default port when the keywords name none, as the library takes it.
int portOf(const Keywords& kw) {
  QString port = kw.value("port");
  if (port.isEmpty()) port = qEnvironmentVariable("PGPORT");
  const int n = port.toInt();
  return n > 0 ? n : 5432;
}

}  // namespace

ConnectionProblem diagnoseConnection(const ConnectionParams& params) {
  std::vector<Keywords> targets;
  try {
    targets = connectionTargets(params);
  } catch (const DbError&) {
    return {};
  }
  if (ConnectionProblem p = checkTlsFiles(targets.front().tls())) return p;
  for (const Keywords& t : targets) {
    QString host = t.value("hostaddr");
    if (host.isEmpty()) host = t.value("host");
    if (host.isEmpty()) host = qEnvironmentVariable("PGHOST");
    // A server that answers at all answers this within a second; the look blocks the window.
    if (ConnectionProblem p = probeTls(host, portOf(t), t.tls(), std::chrono::seconds(1))) {
      if (!t.value("host").isEmpty()) p.host = t.value("host");
      return p;
    }
  }
  return {};
}

PGconn* Session::connectTo(const ConnectionKeywords& kw, Wait& wait, int seconds, QString& failure) {
  std::vector<const char*> k;
  std::vector<const char*> v;
  for (const auto& [key, value] : kw.entries) {
    k.push_back(key.constData());
    v.push_back(value.constData());
  }
  k.push_back(nullptr);
  v.push_back(nullptr);

  PGconn* conn = PQconnectStartParams(k.data(), v.data(), 0);
  if (!conn) throw DbError(QStringLiteral("out of memory"), QStringLiteral("08006"));
  const auto failed = [&]() -> PGconn* {
    failure = trimmedMessage(PQerrorMessage(conn));
    if (failure.isEmpty()) failure = QStringLiteral("could not connect to %1").arg(kw.serverLabel());
    PQfinish(conn);
    return nullptr;
  };
  if (PQstatus(conn) == CONNECTION_BAD) return failed();

  // The library leaves the deadline of an asynchronous connection to its caller.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  while (status != PGRES_POLLING_OK) {
    if (status == PGRES_POLLING_FAILED) return failed();
    if (m_cancelRequested) {
      PQfinish(conn);
      throw DbError(kConnectCancelled, QStringLiteral("08001"));
    }
    if (Clock::now() >= deadline) {
      PQfinish(conn);
      failure = QStringLiteral("O servidor %1 não respondeu em %2 s.").arg(kw.serverLabel()).arg(seconds);
      return nullptr;
    }
    const short events = status == PGRES_POLLING_READING ? POLLIN : POLLOUT;
    const Wait::Socket ready = wait.poll(PQsocket(conn), events, deadline);
    if (ready == Wait::Socket::Failed) return failed();
    if (ready == Wait::Socket::Ready) status = PQconnectPoll(conn);
  }
  return conn;
}

void Session::open(const ConnectionParams& params) {
  checkIdle();
  close();
  m_params = params;
  m_everOpened = true;

  const std::vector<Keywords> targets = connectionTargets(params);
  if (const ConnectionProblem problem = checkTlsFiles(targets.front().tls()))
    throw DbError(tlsFileText(problem), QStringLiteral("08001"), problem);
  const int seconds = std::max(1, params.connectTimeoutSeconds);
  PGconn* conn = nullptr;
  {
    Wait wait(*this);
    QStringList failures;
    for (const Keywords& target : targets) {
      QString failure;
      conn = connectTo(target, wait, seconds, failure);
      if (conn) break;
      failures << failure;
    }
    if (!conn) throw DbError(failures.join(QLatin1Char('\n')), QStringLiteral("08001"));
  }
  // Statements are sent without blocking; their answers are awaited in await().
  PQsetnonblocking(conn, 1);
  m_conn = conn;
  m_writeXid.clear();
  m_server = QStringLiteral("%1:%2").arg(QString::fromUtf8(PQhost(conn)), QString::fromUtf8(PQport(conn)));
  Q_EMIT afterConnect();
}

void Session::reopen() {
  if (!m_everOpened) throw DbError(QStringLiteral("the session was never opened"), QStringLiteral("08003"));
  const ConnectionParams p = m_params;
  open(p);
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

void Session::cancel() {
  if (!m_busy || m_cancelRequested) return;
  m_cancelRequested = true;
  Q_EMIT cancelRequested();
}

Session::Answer Session::await(std::optional<Clock::time_point> deadline, bool pipelined) {
  Wait wait(*this);
  PGconn* const conn = m_conn;
  Answer a;
  ResultPtr last;
  ResultPtr failed;
  ResultPtr firstFailed;  // a pipeline's first failure, the reason the rest was skipped
  std::optional<Clock::time_point> cancelBy;
  std::shared_ptr<std::atomic<bool>> cancelDone;
  const auto give = [&](Outcome o) {
    a.outcome = o;
    return a;
  };
  const auto done = [&] {
    // A cancel still on its way could hit the next statement: let it arrive first.
    while (cancelDone && !*cancelDone && Clock::now() < *cancelBy) wait.poll(-1, 0, cancelBy);
    return give(Outcome::Done);
  };
  // Nothing can have come back before the first wait: the socket is read once it is readable.
  bool readable = false;
  for (;;) {
    if (m_conn != conn) return give(Outcome::Lost);  // closed while the hook ran
    const int flushed = PQflush(conn);
    if (flushed < 0) return give(Outcome::Lost);
    if (flushed == 0) a.sent = true;
    if (readable && PQconsumeInput(conn) == 0) return give(Outcome::Lost);
    while (readable && !PQisBusy(conn)) {
      PGresult* r = PQgetResult(conn);
      if (!r) {
        if (PQstatus(conn) != CONNECTION_OK) return give(Outcome::Lost);
        if (!pipelined) {
          a.result = failed ? std::move(failed) : std::move(last);
          return done();
        }
        // One statement of the pipeline is over.
        a.results.push_back(failed ? std::move(failed) : std::move(last));
        failed.reset();
        last.reset();
        continue;
      }
      ResultPtr res = adopt(r);
      if (pipelined && PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
        a.result = std::move(firstFailed);
        return done();
      }
      if (!succeeded(r)) {
        if (pipelined && !firstFailed && PQresultStatus(r) != PGRES_PIPELINE_ABORTED) firstFailed = res;
        if (!failed) failed = std::move(res);
      } else {
        last = std::move(res);
      }
    }
    if (PQstatus(conn) != CONNECTION_OK) return give(Outcome::Lost);
    if (m_cancelRequested && !cancelBy) {
      a.cancelled = true;
      cancelDone = sendCancel(conn);
      cancelBy = Clock::now() + m_cancelDeadline;
    }
    std::optional<Clock::time_point> limit = deadline;
    if (cancelBy && (!limit || *cancelBy < *limit)) limit = cancelBy;
    if (limit && Clock::now() >= *limit) return give(cancelBy && limit == cancelBy ? Outcome::Unanswered : Outcome::TimedOut);
    const Wait::Socket ready = wait.poll(PQsocket(conn), flushed == 1 ? POLLIN | POLLOUT : POLLIN, limit);
    if (ready == Wait::Socket::Failed) return give(Outcome::Lost);
    readable = readable || ready == Wait::Socket::Ready;
  }
}

void Session::throwLost(bool sent, const QString& text) {
  close();
  Q_EMIT connectionLost();
  throw DbError(text, sent ? QStringLiteral("08007") : QStringLiteral("08006"));
}

Result Session::finish(Answer a) {
  switch (a.outcome) {
    case Outcome::Done:
      break;
    case Outcome::Lost:
      throwLost(a.sent, kLost);
    case Outcome::Unanswered:
    case Outcome::TimedOut:
      throwLost(a.sent, kUnanswered);
  }
  PGresult* r = a.result.get();
  if (r && succeeded(r)) return Result(std::move(a.result));
  QString text = r ? trimmedMessage(PQresultErrorMessage(r)) : QString();
  if (text.isEmpty()) text = trimmedMessage(PQerrorMessage(m_conn));
  const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
  // A cancel the user asked for is said in the system's words; other errors keep the server's.
  if (a.cancelled && state == QLatin1String("57014")) text = kCancelled;
  throw DbError(text, state);
}

bool Session::ping(int timeoutMs) {
  if (!isOpen()) return false;
  if (m_busy) return true;  // a statement is talking to the server at this very moment
  bool alive = PQsendQuery(m_conn, "") == 1;
  if (alive) {
    const Answer a = await(Clock::now() + milliseconds(timeoutMs));
    alive = a.outcome == Outcome::Done && a.result && PQresultStatus(a.result.get()) == PGRES_EMPTY_QUERY &&
            isOpen();
  }
  if (!alive) close();
  return alive;
}

void Session::checkOpen() const {
  if (!m_conn) throw DbError(QStringLiteral("no connection to the server"), QStringLiteral("08003"));
}

void Session::checkIdle() const {
  if (m_busy) throw DbError(kBusy);
}

void Session::checkAlive() {
  // An idle connection has nothing to read; what is there is the server's last words (a fatal
  // error, the end of the link), read to the end.
  for (int i = 0; i < 8; ++i) {
    pollfd pfd{PQsocket(m_conn), POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0) break;
    if (PQconsumeInput(m_conn) == 0) break;
  }
  if (PQstatus(m_conn) != CONNECTION_OK) throwLost(false, kLost);
}

void Session::ensureOpen() {
  checkIdle();
  if (!isOpen() && m_everOpened) reopen();
  checkOpen();
}

namespace {

// A statement's text and parameters in the form the library sends them, checked for NULs.
struct Wire {
  Wire(const QString& sql, const std::vector<Param>& params)
      : text(sql.toUtf8()),
        bytes(params.size()),
        values(params.size()),
        lengths(params.size()),
        formats(params.size()),
        types(params.size()) {
    refuseNul(text);
    for (size_t i = 0; i < params.size(); ++i) {
      const Param& p = params[i];
      types[i] = p.typeOid();
      formats[i] = p.isBinary() ? 1 : 0;
      if (p.isNull()) {
        values[i] = nullptr;
      } else {
        bytes[i] = p.wireValue();
        if (!p.isBinary()) refuseNul(bytes[i]);
        values[i] = bytes[i].constData();
        lengths[i] = static_cast<int>(bytes[i].size());
      }
    }
  }
  int send(PGconn* conn) const {
    return PQsendQueryParams(conn, text.constData(), static_cast<int>(values.size()), types.data(), values.data(),
                             lengths.data(), formats.data(), 1);
  }

  QByteArray text;
  std::vector<QByteArray> bytes;
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  std::vector<Oid> types;
};

}  // namespace

Result Session::execRaw(const QString& sql, const std::vector<Param>& params) {
  const Wire wire(sql, params);
  // A statement on a closed session opens it first.
  ensureOpen();
  checkAlive();
  if (wire.send(m_conn) == 0) failToSend();
  return finish(await({}));
}

std::vector<Result> Session::pipeline(const std::vector<Statement>& statements) {
  std::vector<Wire> wires;
  wires.reserve(statements.size());
  for (const Statement& st : statements) wires.emplace_back(st.sql, st.params);
  ensureOpen();
  checkAlive();
  if (PQenterPipelineMode(m_conn) == 0) failToSend();
  // A pipeline the library would not take whole leaves the connection in no state to go on:
  // given up, and in doubt (a long one goes out in parts before the sync).
  for (const Wire& w : wires)
    if (w.send(m_conn) == 0) throwLost(true, kLost);
  if (PQpipelineSync(m_conn) == 0) throwLost(true, kLost);
  Answer a = await({}, true);
  if (a.outcome == Outcome::Done && PQexitPipelineMode(m_conn) == 0) a.outcome = Outcome::Lost;
  std::vector<ResultPtr> each = std::move(a.results);
  // Throws the first failure, the connection's included.
  if (a.outcome != Outcome::Done || a.result) finish(std::move(a));
  std::vector<Result> out;
  for (ResultPtr& r : each) out.emplace_back(std::move(r));
  return out;
}

void Session::rollbackQuietly() noexcept {
  try {
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
      execRaw(QStringLiteral("rollback"));
  } catch (...) {
    // The connection went with the transaction.
  }
}

void Session::begin() {
  ensureOpen();
  std::vector<Statement> statements{{QStringLiteral("begin isolation level read committed"), {}}};
  if (m_writePrefix)
    for (Statement& st : m_writePrefix()) statements.push_back(std::move(st));
  try {
    pipeline(statements);
  } catch (const DbError&) {
    rollbackQuietly();
    throw;
  }
}

Result Session::beginWrite(const QString& select, const std::vector<Param>& params) {
  ensureOpen();
  m_writeXid.clear();
  m_ownWriteTransaction = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
  std::vector<Statement> statements;
  if (m_ownWriteTransaction) statements.push_back({QStringLiteral("begin isolation level read committed"), {}});
  if (m_writePrefix)
    for (Statement& st : m_writePrefix()) statements.push_back(std::move(st));
  statements.push_back({QStringLiteral("select pg_current_xact_id()::text") +
                            (select.isEmpty() ? QString() : QStringLiteral(", ") + select),
                        params});
  try {
    std::vector<Result> r = pipeline(statements);
    m_writeXid = r.back().value(0, 0).toString();
    return r.back();
  } catch (const DbError&) {
    if (m_ownWriteTransaction) rollbackQuietly();
    throw;
  }
}

Result Session::commitWrite(const QString& sql, const std::vector<Param>& params) {
  std::vector<Statement> statements{{sql, params}};
  if (m_ownWriteTransaction) statements.push_back({QStringLiteral("commit"), {}});
  try {
    return pipeline(statements).front();
  } catch (const DbError&) {
    // A write that failed left its transaction aborted: ended here, the caller's too (as a
    // failed statement leaves it for nothing but a rollback).
    if (m_ownWriteTransaction) rollbackQuietly();
    throw;
  }
}

Session::Fate Session::transactionFate(const QString& xid, milliseconds patience) {
  const Clock::time_point until = Clock::now() + patience;
  for (;;) {
    QString status;
    try {
      status = execRaw(QStringLiteral("select pg_xact_status($1::text::xid8)"), {Param::text(xid)}).value(0, 0).toString();
    } catch (const DbError& e) {
      // An id this server never gave out (22023): the transaction ran on another server.
      if (e.isConnectionFailure()) throw;
      return Fate::Unknown;
    }
    if (status == QLatin1String("committed")) return Fate::Committed;
    if (status == QLatin1String("aborted")) return Fate::Aborted;
    if (status.isEmpty()) return Fate::Unknown;  // older than the server keeps
    if (Clock::now() >= until) return Fate::InProgress;
    // Still running (a lock, a trigger): asked again in a moment, the window alive meanwhile.
    execRaw(QStringLiteral("select pg_sleep(0.05)"));
  }
}

void Session::failToSend() {
  if (PQstatus(m_conn) != CONNECTION_OK) throwLost(false, kLost);
  throw DbError(trimmedMessage(PQerrorMessage(m_conn)));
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
  const QByteArray text = script.toUtf8();
  refuseNul(text);
  ensureOpen();
  checkAlive();
  if (PQsendQuery(m_conn, text.constData()) == 0) failToSend();
  finish(await({}));
}

const Session::TableInfo& Session::tableInfo(unsigned int tableOid) {
  auto it = m_tables.find(tableOid);
  if (it != m_tables.end()) return *it;
  const Result r = execRaw(QStringLiteral(
                               "select n.nspname, c.relname, k.attname,\n"
                               "  pg_get_serial_sequence(format('%I.%I', n.nspname, c.relname), k.attname),\n"
                               "  coalesce(k.attidentity = 'a', false)\n"
                               "from pg_class c join pg_namespace n on n.oid = c.relnamespace\n"
                               "left join lateral (select a.attname, a.attidentity from pg_index i\n"
                               "     join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]\n"
                               "    where i.indrelid = c.oid and i.indisprimary and i.indnatts = 1) k on true\n"
                               "where c.oid = $1::oid"),
                           {Param::text(QString::number(tableOid))});
  TableInfo info;
  if (r.rowCount() == 1) {
    info.schema = r.value(0, 0).toString();
    info.name = r.value(0, 1).toString();
    info.keyColumn = r.value(0, 2).toString();
    info.keySequence = r.value(0, 3).toString();
    info.keyAlwaysGenerated = r.value(0, 4).toBool();
    info.oid = tableOid;
    const Result cols = execRaw(QStringLiteral("select attnum, attname, format_type(atttypid, atttypmod) from pg_attribute\n"
                                               "where attrelid = $1::oid and attnum > 0 and not attisdropped"),
                                {Param::text(QString::number(tableOid))});
    for (int i = 0; i < cols.rowCount(); ++i) {
      const QString name = cols.value(i, 1).toString();
      info.columns.insert(cols.value(i, 0).toInt(), name);
      info.types.insert(name, cols.value(i, 2).toString());
    }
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
