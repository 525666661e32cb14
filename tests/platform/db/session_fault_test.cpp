// Stops and restarts the shared test server: registered to run alone.
#include "platform/db/dataset.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {

using velorin::db::Dataset;
using velorin::db::DbError;
using velorin::test::DbTest;
using velorin::test::TestCluster;

class SessionFaultTest : public DbTest {
 protected:
  void TearDown() override {
    // It comes before the base class's own work, so that a test that failed with the server
    // stopped does not leave it so for what follows.
    TestCluster::control(QStringLiteral("start"));  // whatever the test left
    DbTest::TearDown();
  }
};

TEST_F(SessionFaultTest, ping_fails_after_restart_and_next_open_succeeds) {
  if (TestCluster::get().pgctl.isEmpty()) GTEST_SKIP() << "no server control";
  Dataset ds(*session);
  ds.setSql(QStringLiteral("select * from relatorios"));
  ds.open();
  ASSERT_TRUE(session->ping());

  TestCluster::control(QStringLiteral("restart"));
  // The restart cut the connection, but the session learns of it only on use. The failed ping
  // closes the session, and the dataset opened on it is then closed too.
  EXPECT_FALSE(session->ping());
  EXPECT_FALSE(session->isOpen());
  EXPECT_EQ(ds.state(), Dataset::State::Closed);

  session->reopen();
  EXPECT_TRUE(session->ping());
  // The dataset kept its statement, so opening it again after the session is enough; the five rows
  // are the report templates.
  ds.open();
  EXPECT_EQ(ds.rowCount(), 5);
}

TEST_F(SessionFaultTest, lost_server_is_an_error_and_session_recovers) {
  if (TestCluster::get().pgctl.isEmpty()) GTEST_SKIP() << "no server control";
  TestCluster::control(QStringLiteral("stop"));
  EXPECT_FALSE(session->ping());
  // The exec tries to reach the server, and its failure must be told apart from an error in the
  // statement.
  try {
    session->exec(QStringLiteral("select 1"));
    FAIL() << "statement on a stopped server succeeded";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isConnectionFailure()) << e.what();
    EXPECT_FALSE(e.serverText().isEmpty());
  }
  TestCluster::control(QStringLiteral("start"));
  // The next statement opens the session again by itself.
  EXPECT_EQ(session->exec(QStringLiteral("select 7")).value(0, 0).toInt(), 7);
}

TEST_F(SessionFaultTest, terminated_backend_fails_ping_without_waiting_for_a_restart) {
  // A second connection does the killing, because a session that ended its own backend would see
  // its own statement fail. The server itself keeps running, so no server control is required in
  // this test.
  auto killer = database->connect();
  const auto pid = session->exec(QStringLiteral("select pg_backend_pid()")).value(0, 0).toInt();
  killer->exec(QStringLiteral("select pg_terminate_backend(:p)"), {{"p", velorin::db::Param::integer(pid)}});
  EXPECT_FALSE(session->ping());
  session->reopen();
  EXPECT_TRUE(session->ping());
}

}  // namespace
