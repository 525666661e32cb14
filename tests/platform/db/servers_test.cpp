// A session whose settings list several servers: tried in order, each within the connect
// timeout, the first that answers kept; and what is said when none does.
#include "platform/db/session.h"
#include "support/tcp_proxy.h"
#include "support/testdb.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QTcpServer>

namespace {

using velorin::db::ConnectionParams;
using velorin::db::DbError;
using velorin::db::Session;
using velorin::test::TcpProxy;
using velorin::test::TestCluster;

// A loopback port where nothing listens (taken and let go).
int closedPort() {
  // Listening without a port number lets the system choose a free one. The server closes when the
  // function returns, and from then on connections to that port are refused.
  QTcpServer s;
  // Zero tells the caller that no port could be taken.
  if (!s.listen(QHostAddress::LocalHost)) return 0;
  return s.serverPort();
}

// The same list, as fields or as a connection string.
struct Forma {
  const char* name;
  // True puts the list in the connection string, false in the host and ports fields; both must
  // behave alike.
  bool conninfo;
};
void PrintTo(const Forma& f, std::ostream* os) { *os << f.name; }

class Servers : public velorin::test::DbTest, public ::testing::WithParamInterface<Forma> {
 protected:
  ConnectionParams list(const QList<int>& ports) const {
    ConnectionParams p = database->params();
    // A short limit keeps the silent server from slowing the test, and it is the number the
    // expected message names.
    p.connectTimeoutSeconds = 1;
    QStringList hosts;
    QStringList portTexts;
    for (int port : ports) {
      // The host is repeated for each port so that the two lists pair by position: two ports give
      // host=h,h and port=a,b.
      hosts << TestCluster::get().host;
      portTexts << QString::number(port);
    }
    if (GetParam().conninfo) {
      p.conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 sslmode=disable")
                       .arg(hosts.join(QLatin1Char(',')), portTexts.join(QLatin1Char(',')), p.database, p.user);
    } else {
      p.host = hosts.join(QLatin1Char(','));
      p.ports = ports;
    }
    return p;
  }
};

TEST_P(Servers, a_server_that_refuses_or_does_not_answer_is_left_for_the_next_in_order) {
  TcpProxy silent(TestCluster::get().host, TestCluster::get().port);
  // The frozen proxy plays the server that does not answer, beside the port that refuses at once;
  // the real server comes last in the list.
  silent.freeze();
  const int refusing = closedPort();
  ASSERT_GT(refusing, 0);
  Session s;
  s.open(list({refusing, silent.port(), TestCluster::get().port}));
  ASSERT_TRUE(s.isOpen());
  // libpq's own account of the port shows that the connection goes straight to the real server and
  // not through the proxy.
  EXPECT_EQ(QString::fromLatin1(PQport(s.handle())).toInt(), TestCluster::get().port);
  EXPECT_EQ(s.server(), QStringLiteral("%1:%2").arg(TestCluster::get().host).arg(TestCluster::get().port));
  EXPECT_EQ(s.exec(QStringLiteral("select 1")).value(0, 0).toInt(), 1);
}

TEST_P(Servers, when_none_answers_each_servers_failure_is_told_one_a_line_in_order) {
  TcpProxy silent(TestCluster::get().host, TestCluster::get().port);
  silent.freeze();
  const int refusing = closedPort();
  try {
    Session s;
    s.open(list({silent.port(), refusing}));
    FAIL() << "connected";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isConnectionFailure());
    const QStringList lines = e.serverText().split(QLatin1Char('\n'));
    // Asserted, not just expected, because the second line is read below.
    ASSERT_GE(lines.size(), 2) << e.what();
    EXPECT_EQ(lines.front(), QStringLiteral("O servidor %1 (porta %2) não respondeu em 1 s.")
                                 .arg(TestCluster::get().host)
                                 .arg(silent.port()));
    // Only the port is looked for, since the rest of this line is not fixed here.
    EXPECT_TRUE(lines[1].contains(QString::number(refusing))) << e.what();
  }
}

TEST_P(Servers, ports_that_match_neither_one_server_nor_each_are_refused_before_connecting) {
  // Two servers with three ports: libpq takes either one port for all hosts or one for each. In
  // the string form port=a,a becomes port=a,a,a.
  ConnectionParams p = list({TestCluster::get().port, TestCluster::get().port});
  if (GetParam().conninfo) {
    p.conninfo.replace(QStringLiteral("port=%1,%1").arg(TestCluster::get().port),
                       QStringLiteral("port=%1,%1,%1").arg(TestCluster::get().port));
  } else {
    p.ports << TestCluster::get().port;
  }
  Session s;
  // Every entry points at the running server, so the number of ports is the only reason left for a
  // refusal.
  EXPECT_THROW(s.open(p), DbError);
  EXPECT_FALSE(s.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Formas, Servers, ::testing::Values(Forma{"fields", false}, Forma{"conninfo", true}),
                         [](const auto& f) { return std::string(f.param.name); });

}  // namespace
