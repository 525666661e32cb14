/*
 * Gives each test a database of its own on a cluster described by environment variables.
 * TestDatabase creates and drops it through a short administrative session, and DbTest keeps one
 * direct session on it for the test's own SQL. Code under test connects with params(), which may
 * lead through PgBouncer, while directParams() goes to the server itself. That split lets
 * endBackend() cut pooled links without touching the fixture's session.
 */
#include "support/testdb.h"

#include "support/modal_helper.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <atomic>
#include <poll.h>
#include <unistd.h>

namespace velorin::test {

const TestCluster& TestCluster::get() {
  // The environment is read once, at the first call; later changes have no effect. Without
  // VELORIN_TEST_PGPORT, toInt() gives port 0 and the pooler stays off.
  static const TestCluster cluster = [] {
    const auto env = QProcessEnvironment::systemEnvironment();
    TestCluster c;
    c.host = env.value(QStringLiteral("VELORIN_TEST_PGHOST"), QStringLiteral("127.0.0.1"));
    c.directPort = env.value(QStringLiteral("VELORIN_TEST_PGPORT")).toInt();
    c.port = c.directPort;
    c.user = env.value(QStringLiteral("VELORIN_TEST_PGUSER"), QStringLiteral("postgres"));
    if (env.value(QStringLiteral("VELORIN_TEST_VIA_PGBOUNCER")) == QLatin1String("1") && c.directPort > 0) {
      c.viaPooler = true;
      c.port = env.value(QStringLiteral("VELORIN_TEST_PGBOUNCER_PORT")).toInt();
      c.password = env.value(QStringLiteral("VELORIN_TEST_PGBOUNCER_PASSWORD"));
    }
    c.templateDb = env.value(QStringLiteral("VELORIN_TEST_TEMPLATE"), QStringLiteral("velorin_template"));
    c.pgctl = env.value(QStringLiteral("VELORIN_TEST_PGCTL"));
    return c;
  }();
  return cluster;
}

db::ConnectionParams TestCluster::directParams(const QString& database) const {
  db::ConnectionParams p;
  p.host = host;
  p.port = directPort;
  p.user = user;
  p.database = database;
  p.sslMode = QStringLiteral("disable");
  return p;
}

db::ConnectionParams TestCluster::params(const QString& database) const {
  db::ConnectionParams p = directParams(database);
  // The template and the maintenance databases are reached directly even when the pooler is in
  // use.
  if (viaPooler && database != templateDb && database != QLatin1String("postgres") &&
      database != QLatin1String("template1")) {
    p.port = port;
    p.password = password;
  }
  return p;
}

void TestCluster::control(const QString& verb) {
  const QString script = get().pgctl;
  ASSERT_FALSE(script.isEmpty()) << "VELORIN_TEST_PGCTL not set";
  ASSERT_EQ(QProcess::execute(script, {verb}), 0) << "pgctl " << verb.toStdString();
}

TestDatabase::TestDatabase(bool empty) {
  static std::atomic<int> counter{0};
  const auto& c = TestCluster::get();
  // The process id keeps parallel test processes apart and the counter the databases within one:
  // process 4242 makes t_4242_0, then t_4242_1.
  m_name = QStringLiteral("t_%1_%2").arg(::getpid()).arg(counter++);
  db::Session admin;
  admin.open(c.directParams(QStringLiteral("postgres")));
  // PostgreSQL refuses to copy a template that other sessions are connected to, so no session may
  // stay open on it.
  admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                 .arg(db::quoteIdentifier(m_name),
                      empty ? QStringLiteral("template0") : db::quoteIdentifier(c.templateDb)));
}

TestDatabase::~TestDatabase() {
  // An exception leaving a destructor would end the whole test process.
  try {
    db::Session admin;
    admin.open(TestCluster::get().directParams(QStringLiteral("postgres")));
    // FORCE ends sessions that are still connected; without it they would make the drop fail.
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(m_name)));
  } catch (const db::DbError&) {
    // The cluster may be down after a fault test; the whole cluster is thrown away anyway.
  }
}

db::ConnectionParams TestDatabase::params() const { return TestCluster::get().params(m_name); }
db::ConnectionParams TestDatabase::directParams() const { return TestCluster::get().directParams(m_name); }

std::unique_ptr<db::Session> TestDatabase::connect() const {
  auto s = std::make_unique<db::Session>();
  s->open(params());
  return s;
}

std::unique_ptr<db::Session> TestDatabase::connectDirect() const {
  auto s = std::make_unique<db::Session>();
  s->open(directParams());
  return s;
}

void endBackend(db::Session& from, db::Session& victim) {
  ASSERT_TRUE(victim.isOpen());
  const TestCluster& c = TestCluster::get();
  if (c.viaPooler) {
    // Behind the pooler the program's link ends at PgBouncer: its connections to the database
    // are dropped there (as when the pooler or its server goes), the fixture's direct ones stay.
    const QString database = QString::fromUtf8(PQdb(victim.handle()));
    db::ConnectionParams console = c.params(database);
    console.database = QStringLiteral("pgbouncer");
    console.port = c.port;
    console.password = c.password;
    db::Session admin;
    admin.open(console);
    // KILL drops the links and leaves the database paused; without the RESUME that follows, new
    // connections would wait.
    admin.execScript(QStringLiteral("KILL %1").arg(database));
    admin.execScript(QStringLiteral("RESUME %1").arg(database));
    // A socket closed by its peer becomes readable, so poll() returns 1 as soon as the cut
    // arrives, or 0 after 5 seconds.
    pollfd closed{PQsocket(victim.handle()), POLLIN, 0};
    ASSERT_EQ(::poll(&closed, 1, 5000), 1) << "the link did not close";
    return;
  }
  const int pid = PQbackendPID(victim.handle());
  const QHash<QString, db::Param> p{{QStringLiteral("P"), db::Param::integer(pid)}};
  // True means only that the signal was sent, so the wait below watches pg_stat_activity until the
  // process is gone. The query runs on another session, as the victim cannot report its own end.
  ASSERT_TRUE(from.exec(QStringLiteral("select pg_terminate_backend(:P)"), p).value(0, 0).toBool());
  ASSERT_TRUE(waitFor([&] {
    return from.exec(QStringLiteral("select count(*) from pg_stat_activity where pid=:P"), p).value(0, 0).toInt() == 0;
  })) << "the backend did not leave";
}

void DbTest::SetUp() {
  VELORIN_REQUIRE_CLUSTER();
  database = std::make_unique<TestDatabase>();
  session = database->connectDirect();
}

void DbTest::TearDown() {
  // The session closes before its database is dropped.
  session.reset();
  database.reset();
}

db::Result DbTest::sql(const QString& text, const QHash<QString, db::Param>& params) {
  try {
    return session->exec(text, params);
  } catch (const db::DbError& e) {
    // Records the failure and lets the test go on with an empty result, which scalar() turns into
    // an invalid QVariant.
    ADD_FAILURE() << "SQL failed: " << text.toStdString() << "\n" << e.what();
    return {};
  }
}

QVariant DbTest::scalar(const QString& text, const QHash<QString, db::Param>& params) {
  const db::Result r = sql(text, params);
  if (r.isNull() || r.rowCount() == 0 || r.columnCount() == 0) return {};
  return r.value(0, 0);
}

int DbTest::otherSessions() {
  int n = -1;
  // Starting at -1 forces a first query. A backend can outlive its closed connection for a moment,
  // so up to 100 queries, 50 ms apart, wait about 5 seconds for zero; after that the last count is
  // returned.
  for (int i = 0; i < 100 && n != 0; ++i) {
    if (i > 0) QThread::msleep(50);
    n = scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()\n"
                              "and pid <> pg_backend_pid()"))
            .toInt();
  }
  return n;
}

}  // namespace velorin::test
