// The PgBouncer that the test servers put in front of their cluster (scripts/pgbouncer.sh), as
// the suites that run through it rely on it: transaction pooling with a cap on the server
// connections, SCRAM by its user list, the startup parameter a pooler refuses, and a server
// restart that it rides out. Through raw libpq, so that what is checked is the pooler alone.
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QThread>

#include <memory>
#include <vector>

namespace {

struct Closer {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, Closer>;

struct Bouncer {
  int port = qEnvironmentVariableIntValue("VELORIN_TEST_PGBOUNCER_PORT");
  QString passfile = qEnvironmentVariable("VELORIN_TEST_PGBOUNCER_PASSFILE");

  // Database `postgres`: a pooled connection to the template would keep it from being cloned.
  QString conninfo(const QString& extra = {}, const QString& database = QStringLiteral("postgres")) const {
    return QStringLiteral("host=127.0.0.1 port=%1 user=postgres dbname=%2 sslmode=disable connect_timeout=5 %3")
        .arg(port)
        .arg(database, extra);
  }
  Conn connect(const QString& extra = {}, const QString& database = QStringLiteral("postgres")) const {
    return Conn(PQconnectdb(conninfo(QStringLiteral("passfile=%1 ").arg(passfile) + extra, database).toUtf8().constData()));
  }
};

#define VELORIN_REQUIRE_BOUNCER()                                                            \
  do {                                                                                       \
    if (Bouncer().port == 0) GTEST_SKIP() << "VELORIN_TEST_PGBOUNCER_PORT not set: run through test.sh"; \
  } while (0)

// One simple-protocol statement; its first value, or the error text prefixed with "error: ".
QString scalar(PGconn* c, const char* sql) {
  PGresult* r = PQexec(c, sql);
  QString out;
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) out = QString::fromUtf8(PQgetvalue(r, 0, 0));
  else if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
    out = QStringLiteral("error: ") + QString::fromUtf8(PQerrorMessage(c)).trimmed();
  PQclear(r);
  return out;
}

// A column of the admin console's SHOW POOLS for database `postgres`.
int poolColumn(PGconn* admin, const char* column) {
  PGresult* r = PQexec(admin, "SHOW POOLS");
  int value = -1;
  const int col = PQfnumber(r, column);
  for (int i = 0; i < PQntuples(r) && col >= 0; ++i)
    if (QByteArray(PQgetvalue(r, i, 0)) == "postgres") value = QByteArray(PQgetvalue(r, i, col)).toInt();
  PQclear(r);
  return value;
}

QString configValue(PGconn* admin, const char* key) {
  PGresult* r = PQexec(admin, "SHOW CONFIG");
  QString value;
  for (int i = 0; i < PQntuples(r); ++i)
    if (QByteArray(PQgetvalue(r, i, 0)) == key) value = QString::fromUtf8(PQgetvalue(r, i, 1));
  PQclear(r);
  return value;
}

template <class F>
bool waitFor(F&& condition, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

TEST(PgBouncer, LogsInBySCRAMAndRefusesTheOptionsStartupParameter) {
  VELORIN_REQUIRE_BOUNCER();
  const Bouncer b;
  const struct {
    const char* name;
    QString conninfo;
    const char* refusal;  // null: the login succeeds
  } cases[] = {
      {"the password file", b.conninfo(QStringLiteral("passfile=%1").arg(b.passfile)), nullptr},
      {"a wrong password", b.conninfo(QStringLiteral("password=wrong passfile=/nonexistent")), "SASL authentication failed"},
      {"the options startup parameter",
       b.conninfo(QStringLiteral("passfile=%1 options='-c statement_timeout=0'").arg(b.passfile)),
       "unsupported startup parameter: options"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Conn conn(PQconnectdb(c.conninfo.toUtf8().constData()));
    if (!c.refusal) {
      ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
      EXPECT_EQ(scalar(conn.get(), "select current_user"), QStringLiteral("postgres"));
    } else {
      EXPECT_EQ(PQstatus(conn.get()), CONNECTION_BAD);
      EXPECT_TRUE(QString::fromUtf8(PQerrorMessage(conn.get())).contains(QLatin1String(c.refusal)))
          << PQerrorMessage(conn.get());
    }
  }
}

// Clients that stay connected give their server connection back at the end of each
// transaction: with every server connection held by an open transaction the next clients wait,
// and they are answered once those transactions end, their clients still connected.
TEST(PgBouncer, PoolsByTransactionWithinItsServerConnections) {
  VELORIN_REQUIRE_BOUNCER();
  const Bouncer b;
  const Conn admin = b.connect({}, QStringLiteral("pgbouncer"));
  ASSERT_EQ(PQstatus(admin.get()), CONNECTION_OK) << PQerrorMessage(admin.get());
  EXPECT_EQ(configValue(admin.get(), "pool_mode"), QStringLiteral("transaction"));
  const int pool = configValue(admin.get(), "default_pool_size").toInt();
  ASSERT_EQ(pool, 50);
  EXPECT_EQ(configValue(admin.get(), "max_db_connections").toInt(), pool);
  EXPECT_GE(configValue(admin.get(), "max_client_conn").toInt(), 2100);

  std::vector<Conn> holders, waiters;
  QSet<QString> backends;
  for (int i = 0; i < pool; ++i) {
    holders.push_back(b.connect());
    ASSERT_EQ(PQstatus(holders.back().get()), CONNECTION_OK) << PQerrorMessage(holders.back().get());
    ASSERT_EQ(scalar(holders.back().get(), "begin"), QString());
    backends.insert(scalar(holders.back().get(), "select pg_backend_pid()"));
  }
  EXPECT_EQ(backends.size(), pool);  // one server connection each, while its transaction lasts
  constexpr int kWaiters = 5;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.push_back(b.connect());
    ASSERT_EQ(PQstatus(waiters.back().get()), CONNECTION_OK) << PQerrorMessage(waiters.back().get());
    ASSERT_EQ(PQsendQuery(waiters.back().get(), "select 1"), 1);
  }
  EXPECT_TRUE(waitFor([&] { return poolColumn(admin.get(), "cl_waiting") == kWaiters; }))
      << "waiting: " << poolColumn(admin.get(), "cl_waiting");
  EXPECT_LE(poolColumn(admin.get(), "sv_active") + poolColumn(admin.get(), "sv_idle") +
                poolColumn(admin.get(), "sv_used") + poolColumn(admin.get(), "sv_tested") +
                poolColumn(admin.get(), "sv_login"),
            pool);

  for (Conn& h : holders) ASSERT_EQ(scalar(h.get(), "commit"), QString());
  for (Conn& w : waiters) {
    PGconn* c = w.get();
    ASSERT_TRUE(waitFor([c] { return PQconsumeInput(c) == 1 && PQisBusy(c) == 0; })) << "a waiting client was not answered";
    PGresult* r = PQgetResult(c);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c);
    PQclear(r);
    while ((r = PQgetResult(c)) != nullptr) PQclear(r);
  }
  for (const Conn& h : holders) EXPECT_EQ(PQstatus(h.get()), CONNECTION_OK);
}

// A restart of the server behind it: a client connected to PgBouncer, idle meanwhile, is served
// again on the same connection once the server is back.
TEST(PgBouncer, ServesItsClientsAgainAfterTheServerRestarted) {
  VELORIN_REQUIRE_BOUNCER();
  const Bouncer b;
  const Conn client = b.connect();
  ASSERT_EQ(PQstatus(client.get()), CONNECTION_OK) << PQerrorMessage(client.get());
  const QString before = scalar(client.get(), "select pg_postmaster_start_time()::text");
  ASSERT_FALSE(before.startsWith(QLatin1String("error")));
  velorin::test::TestCluster::control(QStringLiteral("restart"));
  const QString after = scalar(client.get(), "select pg_postmaster_start_time()::text");
  EXPECT_FALSE(after.startsWith(QLatin1String("error"))) << after.toStdString();
  EXPECT_NE(after, before);
}

}  // namespace
