#pragma once

#include "platform/db/session.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

namespace velorin::test {

// The throwaway PostgreSQL cluster that test.sh starts, described by VELORIN_TEST_* variables.
// With VELORIN_TEST_VIA_PGBOUNCER=1 the program's connections go through the PgBouncer in front
// of it (transaction pooling): `port` and `params` lead there, while the fixture's own
// administration (creating and dropping databases, its session, the template) stays direct.
struct TestCluster {
  QString host;
  int port = 0;        // where the program connects
  int directPort = 0;  // the server itself
  QString user;
  QString password;    // the pooler's, when the program goes through it
  bool viaPooler = false;
  QString templateDb;
  QString pgctl;  // helper script: stop | start | restart
  bool available() const { return port > 0; }
  static const TestCluster& get();
  // The program's way to `database`; the server itself for the template and "postgres", which
  // are never reached through the pooler (a pooled connection to the template would hold it
  // against CREATE DATABASE … TEMPLATE).
  db::ConnectionParams params(const QString& database) const;
  db::ConnectionParams directParams(const QString& database) const;
  // Stops, starts or restarts the server (only from tests that run alone).
  static void control(const QString& verb);
};

// A database of its own for one test, cloned from the template that holds the schema, and
// dropped when the test ends.
class TestDatabase {
 public:
  // Cloned from the schema template, or an empty database when `empty` is true.
  explicit TestDatabase(bool empty = false);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const QString& name() const { return m_name; }
  db::ConnectionParams params() const;        // the program's way (through the pooler when asked)
  db::ConnectionParams directParams() const;  // the server itself
  std::unique_ptr<db::Session> connect() const;  // by params()
  std::unique_ptr<db::Session> connectDirect() const;

 private:
  QString m_name;
};

// Ends the server backend of `victim` from the session `from` and waits until it is gone, as a
// lost connection looks to the program.
void endBackend(db::Session& from, db::Session& victim);

// A test with its own database and an open session on it.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs SQL on the test's session; fails the test on an error.
  db::Result sql(const QString& text, const QHash<QString, db::Param>& params = {});
  // First column of the first row.
  QVariant scalar(const QString& text, const QHash<QString, db::Param>& params = {});
  // Sessions on the test database other than the fixture's own, once closed ones have left
  // (a backend leaves pg_stat_activity a moment after its client closed the link).
  int otherSessions();

  std::unique_ptr<TestDatabase> database;
  // Direct to the server always: the fixture's own checks (pg_stat_activity, ending a backend).
  std::unique_ptr<db::Session> session;
};

}  // namespace velorin::test

// Skips a database test when no cluster was started (for a plain `ctest` outside test.sh).
#define VELORIN_REQUIRE_CLUSTER()                                        \
  do {                                                                   \
    if (!::velorin::test::TestCluster::get().available())                \
      GTEST_SKIP() << "VELORIN_TEST_PGPORT not set: run through test.sh"; \
  } while (0)
