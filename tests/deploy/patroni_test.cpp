// The three-node Patroni cluster a test starts for itself (scripts/patroni-cluster.sh): the
// host list with target_session_attrs=read-write reaches the primary, a crash of the primary's
// node is followed by a standby's promotion with every acknowledged write on it, the list then
// reaches the new primary, and stopping the cluster leaves no process behind. Through raw
// libpq, so that what is checked is the cluster alone.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

struct Closer {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, Closer>;

QString scalar(PGconn* c, const char* sql) {
  PGresult* r = PQexec(c, sql);
  QString out;
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) out = QString::fromUtf8(PQgetvalue(r, 0, 0));
  else if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
    out = QStringLiteral("error: ") + QString::fromUtf8(PQerrorMessage(c)).trimmed();
  PQclear(r);
  return out;
}

class PatroniCluster {
 public:
  PatroniCluster()
      : m_script(qEnvironmentVariable("VELORIN_TEST_PATRONI",
                                      qEnvironmentVariable("VELORIN_SOURCE_DIR") + QStringLiteral("/scripts/patroni-cluster.sh"))) {
    // The servers run as user postgres when the test is root: the way to their folder is open.
    QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ReadOther | QFile::ExeOther);
    m_root = m_dir.filePath(QStringLiteral("grupo"));
  }
  ~PatroniCluster() { run({QStringLiteral("stop")}); }
  PatroniCluster(const PatroniCluster&) = delete;
  PatroniCluster& operator=(const PatroniCluster&) = delete;

  // The script's command on this cluster; what it printed, or nullopt with the failure added.
  std::optional<QString> run(const QStringList& args, int timeoutMs = 180000) {
    QProcess p;
    QStringList all{m_script, args.value(0), m_root};
    all << args.mid(1);
    p.start(QStringLiteral("bash"), all);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      ADD_FAILURE() << "patroni-cluster.sh " << args.join(QLatin1Char(' ')).toStdString() << ": "
                    << p.readAllStandardError().toStdString();
      return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

  // Every pid file of the cluster names a process that is gone.
  QStringList livingProcesses() const {
    QStringList alive;
    QDir dir(m_root);
    QStringList files{QStringLiteral("etcd.pid")};
    for (const QString& node : dir.entryList({QStringLiteral("node*")}, QDir::Dirs))
      files << node + QStringLiteral("/patroni.pid") << node + QStringLiteral("/data/postmaster.pid");
    for (const QString& f : files) {
      QFile file(dir.filePath(f));
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray pid = file.readLine().trimmed();
      if (!pid.isEmpty() && QDir(QStringLiteral("/proc/") + QString::fromLatin1(pid)).exists())
        alive << f + QLatin1Char(' ') + QString::fromLatin1(pid);
    }
    return alive;
  }

 private:
  QString m_script;
  QTemporaryDir m_dir;
  QString m_root;
};

QString envValue(const QString& env, const char* key) {
  const QRegularExpression re(QStringLiteral("^%1='?([^'\\n]*)'?$").arg(QLatin1String(key)),
                              QRegularExpression::MultilineOption);
  return re.match(env).captured(1);
}

TEST(Patroni, FailsOverToAStandbyThatHasEveryAcknowledgedWrite) {
  if (!QFile::exists(QStringLiteral("/usr/bin/patroni")) || !QFile::exists(QStringLiteral("/usr/bin/etcd")))
    GTEST_SKIP() << "Patroni or etcd not installed (packages patroni, etcd-server)";
  PatroniCluster cluster;
  const std::optional<QString> env =
      cluster.run({QStringLiteral("start"), QStringLiteral("--database"), QStringLiteral("velorin"),
                   QStringLiteral("--owner"), QString::number(QCoreApplication::applicationPid())});
  ASSERT_TRUE(env);
  const QString conninfo = envValue(*env, "VELORIN_PATRONI_CONNINFO") + QStringLiteral(" connect_timeout=3");
  ASSERT_TRUE(conninfo.contains(QLatin1String("target_session_attrs=read-write"))) << env->toStdString();
  const QStringList ports = envValue(*env, "VELORIN_PATRONI_PORTS").split(QLatin1Char(','));
  ASSERT_EQ(ports.size(), 3) << env->toStdString();

  const std::optional<QString> leader = cluster.run({QStringLiteral("leader")});
  ASSERT_TRUE(leader);
  {
    const Conn c(PQconnectdb(conninfo.toUtf8().constData()));
    ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
    EXPECT_EQ(QString::fromUtf8(PQport(c.get())), leader->section(QLatin1Char(' '), 1));
    EXPECT_EQ(scalar(c.get(), "select count(*) from pg_stat_replication where sync_state = 'sync'"), QStringLiteral("1"));
    ASSERT_EQ(scalar(c.get(), "create table marcas (marca text)"), QString());
    // Acknowledged by the synchronous standby too, before the crash.
    ASSERT_EQ(scalar(c.get(), "insert into marcas values ('antes')"), QString());
  }

  const std::optional<QString> killed = cluster.run({QStringLiteral("kill-leader")});
  ASSERT_TRUE(killed);
  EXPECT_EQ(*killed, leader->section(QLatin1Char(' '), 0, 0));
  const std::optional<QString> promoted = cluster.run({QStringLiteral("wait-new-leader"), *killed, QStringLiteral("90")});
  ASSERT_TRUE(promoted);
  EXPECT_NE(promoted->section(QLatin1Char(' '), 0, 0), *killed);

  const Conn c(PQconnectdb(conninfo.toUtf8().constData()));
  ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  EXPECT_EQ(QString::fromUtf8(PQport(c.get())), promoted->section(QLatin1Char(' '), 1));
  EXPECT_EQ(scalar(c.get(), "select string_agg(marca, ',') from marcas"), QStringLiteral("antes"));
  EXPECT_EQ(scalar(c.get(), "insert into marcas values ('depois')"), QString());

  ASSERT_TRUE(cluster.run({QStringLiteral("stop")}));
  EXPECT_EQ(cluster.livingProcesses(), QStringList());
}

}  // namespace
