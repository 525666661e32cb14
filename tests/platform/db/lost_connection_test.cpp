// A server that stops answering, through a proxy that freezes or loses answers: how the session
// waits (the hook, cancel, the deadlines), and how a write whose answer was lost is settled.
#include "platform/db/dataset.h"
#include "support/modal_helper.h"
#include "support/tcp_proxy.h"
#include "support/testdb.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <poll.h>

#include <QElapsedTimer>

#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using velorin::db::Dataset;
using velorin::db::DbError;
using velorin::db::LostWrite;
using velorin::db::Param;
using velorin::db::Session;
using velorin::db::WriteOutcome;
using velorin::test::TcpProxy;
using velorin::test::TestCluster;
using velorin::test::waitFor;
using Action = TcpProxy::Action;

// Records the waits, and acts in them as the program's notice would.
class ScriptedHook : public velorin::db::WaitHook {
 public:
  // Busy is read before act runs, so an act that cancels or thaws the proxy cannot change the
  // reading for its own slice. One idle reading keeps alwaysBusy false from then on.
  void waiting(Session& s, milliseconds waited) override {
    calls.push_back(waited);
    alwaysBusy = alwaysBusy && s.isBusy();
    if (act) act(s, waited);
  }
  void waitEnded(Session&) override { ++ended; }

  // Left empty by tests that merely measure; waiting() then records the slice and does nothing
  // else.
  std::function<void(Session&, milliseconds)> act;
  // Each entry is the total time waited so far, not the length of a slice, so within one statement
  // the values never go down.
  std::vector<milliseconds> calls;
  int ended = 0;
  bool alwaysBusy = true;
};

// Two ways to the same database: via runs through the proxy and meets its faults, while the
// inherited session was set up before the proxy existed and can look at what the server really
// holds.
class LostConnection : public velorin::test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip inside the base SetUp returns from the base function alone; without this check the
    // code below would go on after it.
    if (IsSkipped()) return;
    proxy = std::make_unique<TcpProxy>(TestCluster::get().host, TestCluster::get().port);
    params = proxy->route(database->params());
    // Keeps the frozen connect short: it has to end by itself within the 4000 ms that its test
    // case allows.
    params.connectTimeoutSeconds = 1;
    via = std::make_unique<Session>();
    // Set before open(), so the waits of connecting reach the hook too. That is why the records
    // are cleared further down, before a test counts anything.
    via->setWaitHook(&hook);
    // How long a cancelled statement may stay unanswered before the session gives the link up. The
    // tests derive their time limits from this value.
    via->setCancelDeadline(500ms);
    via->open(params);
    // Behind a pooler the first statement also waits for the pooler's own login to the server.
    via->exec(QStringLiteral("select 1"));
    hook.calls.clear();
    hook.ended = 0;
    QObject::connect(via.get(), &Session::connectionLost, [this] { ++losses; });
  }
  void TearDown() override {
    // The session goes while the proxy that carries its link still stands, and the base is torn
    // down last. After a skipped SetUp both pointers are null and reset() does nothing.
    via.reset();
    proxy.reset();
    DbTest::TearDown();
  }
  // Runs a statement that must fail; returns its error.
  DbError failure(const std::function<void()>& statement) {
    // Catches DbError alone; an exception of another type passes through and fails the test under
    // its own name.
    try {
      statement();
    } catch (const DbError& e) {
      return e;
    }
    // ADD_FAILURE records the failure and goes on. FAIL would not compile here, as it returns
    // without a value. The caller then gets an error with a null text to check.
    ADD_FAILURE() << "the statement succeeded";
    return DbError(QString());
  }
  // The cancel is asked for from inside the wait, on the first slice at or past the given time,
  // and again on each later slice while the wait lasts. The time is captured by value because the
  // hook keeps the lambda after this call returns.
  void cancelAfter(milliseconds at) {
    hook.act = [at](Session& s, milliseconds waited) {
      if (waited >= at) s.cancel();
    };
  }

  // Declared before via, which is given a pointer to it: members are destroyed in reverse order,
  // so the hook outlives the session.
  ScriptedHook hook;
  std::unique_ptr<TcpProxy> proxy;
  velorin::db::ConnectionParams params;
  std::unique_ptr<Session> via;
  int losses = 0;
};

// ---- Waiting ----------------------------------------------------------------------------------

TEST_F(LostConnection, a_quick_answer_never_reaches_the_hook_and_a_slow_one_hands_it_every_slice) {
  EXPECT_EQ(via->exec(QStringLiteral("select 1")).value(0, 0).toInt(), 1);
  EXPECT_TRUE(hook.calls.empty());
  EXPECT_EQ(hook.ended, 0);

  via->exec(QStringLiteral("select pg_sleep(0.6)"));
  // An ASSERT, since front() and back() below are undefined on an empty vector. The bounds are
  // loose on purpose: a 0.6 s sleep must give three slices and reach 400 ms, but a slow machine
  // may give other figures.
  ASSERT_GE(hook.calls.size(), 3u);
  EXPECT_TRUE(std::is_sorted(hook.calls.begin(), hook.calls.end()));
  EXPECT_GE(hook.calls.front(), Session::kWaitSlice);
  EXPECT_GE(hook.calls.back(), 400ms);
  EXPECT_TRUE(hook.alwaysBusy);
  // Many slices, one end: waitEnded() comes once for the whole wait, and not at all for the quick
  // statement above.
  EXPECT_EQ(hook.ended, 1);
  EXPECT_FALSE(via->isBusy());
}

TEST_F(LostConnection, cancel_ends_a_long_statement_in_the_users_words_and_the_session_goes_on) {
  cancelAfter(200ms);
  QElapsedTimer clock;
  clock.start();
  const DbError e = failure([&] { via->exec(QStringLiteral("select pg_sleep(30)")); });
  EXPECT_TRUE(e.isCancelled()) << e.what();
  EXPECT_EQ(e.serverText(), QStringLiteral("A operação foi cancelada pelo usuário."));
  // Far below the 30 s sleep, so the cancel and not the end of the sleep finished the statement.
  EXPECT_LT(clock.elapsed(), 10000);
  // Otherwise a later statement that waits 200 ms would be cancelled as well.
  hook.act = nullptr;
  EXPECT_TRUE(via->isOpen());
  EXPECT_EQ(losses, 0);
  EXPECT_EQ(via->exec(QStringLiteral("select 7")).value(0, 0).toInt(), 7);
}

TEST_F(LostConnection, work_that_outlasts_every_deadline_is_never_cut_without_a_cancel) {
  // The number makes the text unique, so the proxy's pattern matches this statement and not the
  // "select 1" that opened the session.
  proxy->on("select 42", Action::FreezeAfter);
  hook.act = [&](Session&, milliseconds waited) {
    if (waited >= 1500ms) proxy->pass();  // three cancel deadlines, and the ping's
  };
  // The answer held back by the proxy still arrives on the same link once it is let through: time
  // alone closes nothing while no cancel was asked for.
  EXPECT_EQ(via->exec(QStringLiteral("select 42")).value(0, 0).toInt(), 42);
  EXPECT_TRUE(proxy->triggered());
  EXPECT_GE(hook.calls.back(), 1500ms);
  EXPECT_EQ(losses, 0);
}

TEST_F(LostConnection, a_server_that_answers_neither_the_statement_nor_the_cancel_is_given_up) {
  proxy->on("select 43", Action::FreezeAfter);
  cancelAfter(100ms);
  QElapsedTimer clock;
  clock.start();
  const DbError e = failure([&] { via->exec(QStringLiteral("select 43")); });
  // In doubt rather than cancelled: the statement had left, and nobody confirmed that it was
  // stopped.
  EXPECT_TRUE(e.isInDoubt()) << e.what();
  EXPECT_FALSE(e.serverText().contains(QStringLiteral("server"))) << "the system's words, not the library's";
  // The cancel goes out at about 100 ms and is then given its 500 ms deadline, so giving up takes
  // some 600 ms. Less than 500 would mean the deadline was not kept.
  EXPECT_GE(clock.elapsed(), 500);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_FALSE(via->isOpen());
  EXPECT_EQ(losses, 1);

  // The proxy must let traffic through before reopen(), or the new connection would meet the same
  // freeze.
  proxy->pass();
  hook.act = nullptr;
  via->reopen();
  EXPECT_EQ(via->exec(QStringLiteral("select 8")).value(0, 0).toInt(), 8);
}

TEST_F(LostConnection, no_statement_starts_while_another_waits) {
  std::optional<DbError> refused;
  bool pinged = false;
  hook.act = [&](Session& s, milliseconds) {
    // The hook runs on every slice; one refusal is enough, so later slices leave the session
    // alone.
    if (refused) return;
    try {
      // A nested statement has to be refused before it touches the connection, which carries one
      // statement at a time. The outer pg_sleep must still finish normally.
      s.exec(QStringLiteral("select 1"));
    } catch (const DbError& e) {
      refused = e;
    }
    pinged = s.ping(100);
  };
  via->exec(QStringLiteral("select pg_sleep(0.3)"));
  ASSERT_TRUE(refused.has_value());
  // A refusal must not look like a lost link, or a caller would start to reconnect a session that
  // works.
  EXPECT_FALSE(refused->isConnectionFailure());
  EXPECT_FALSE(refused->serverText().isEmpty());
  EXPECT_TRUE(pinged) << "a statement in flight is an answering server";
  EXPECT_TRUE(via->isOpen());
}

struct ConnectCase {
  const char* name;
  // Without a value nothing cancels, and the connect timeout has to end the attempt.
  std::optional<milliseconds> cancelAt;
  QString text;  // empty: any
  int maxMs;
};
// GoogleTest finds this by argument lookup and prints the name; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

// LostConnection already is a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class FrozenConnect : public LostConnection, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(FrozenConnect, a_connection_to_a_frozen_server_ends_at_its_timeout_or_at_cancel) {
  // SetUp left the session open. It is closed before the freeze, so the new attempt alone meets
  // the frozen proxy.
  via->close();
  proxy->freeze();
  if (GetParam().cancelAt) cancelAfter(*GetParam().cancelAt);
  QElapsedTimer clock;
  clock.start();
  const DbError e = failure([&] { via->open(params); });
  EXPECT_TRUE(e.isConnectionFailure()) << e.what();
  if (!GetParam().text.isEmpty()) {
    EXPECT_EQ(e.serverText(), GetParam().text);
  }
  EXPECT_LT(clock.elapsed(), GetParam().maxMs);
  EXPECT_FALSE(hook.calls.empty()) << "the window lives while it connects";
  EXPECT_FALSE(via->isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FrozenConnect,
    ::testing::Values(ConnectCase{"timeout", std::nullopt, QString(), 4000},
                      ConnectCase{"cancel", 100ms, QStringLiteral("A conexão com o servidor foi cancelada pelo usuário."),
                                  2000}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(LostConnection, a_link_lost_after_the_statement_left_is_in_doubt) {
  // DropBefore loses the statement on its way, CutAfter lets it through and then ends the link.
  // The client cannot tell them apart, so both must be in doubt.
  for (const Action action : {Action::DropBefore, Action::CutAfter}) {
    // The first pass leaves the session closed; the second needs a new link. Each pass adds one
    // loss, two in all.
    if (!via->isOpen()) via->reopen();
    proxy->on("select 44", action);
    const DbError e = failure([&] { via->exec(QStringLiteral("select 44")); });
    EXPECT_TRUE(e.isInDoubt()) << static_cast<int>(action) << e.what();
    EXPECT_TRUE(proxy->triggered());
  }
  EXPECT_EQ(losses, 2);
}

TEST_F(LostConnection, a_link_the_server_ended_beforehand_is_found_before_anything_is_sent) {
  const int pid = PQbackendPID(session->handle());
  sql(QStringLiteral("select 1"));
  auto other = database->connect();
  // The second argument makes the server wait up to 5000 ms for the process to be gone, so the
  // call does not return right after the signal.
  other->exec(QStringLiteral("select pg_terminate_backend(:p, 5000)"), {{"p", Param::integer(pid)}});
  // The socket closes as the process goes: the session's end of it turns readable.
  pollfd closed{PQsocket(session->handle()), POLLIN, 0};
  // Without this wait the statement could be sent before the end of the link had arrived, and the
  // test would meet the in-doubt case instead.
  ASSERT_EQ(::poll(&closed, 1, 5000), 1) << "the link did not close";
  try {
    session->exec(QStringLiteral("select 1"));
    FAIL() << "a statement on an ended link succeeded";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isConnectionFailure()) << e.what();
    // Nothing was sent, so nothing can have run: the caller may repeat the statement without
    // asking the server first.
    EXPECT_FALSE(e.isInDoubt());
    EXPECT_EQ(e.serverText(), QStringLiteral("A conexão com o servidor foi perdida."));
  }
}

// ---- The write's transaction ---------------------------------------------------------------------

// What the write path sends first holds for the write's transaction alone: a trigger reads it,
// while the session afterwards (the pooled server connection, for the next client) has none of
// it. A write the server refuses is rolled back whole and leaves the session ready.
TEST_F(LostConnection, the_write_prefix_holds_for_its_transaction_only_and_a_refused_write_is_rolled_back) {
  sql(QStringLiteral("create table marca (usuario text, xid text)"));
  // The trigger's own insert belongs to the write's transaction, so marca shows the setting and
  // the transaction id as the write saw them. With true as second argument, current_setting gives
  // null instead of an error when the setting is absent.
  sql(QStringLiteral("create function marca() returns trigger language plpgsql as $$ begin\n"
                     "  if new.nome = 'RECUSADO' then raise exception 'recusado'; end if;\n"
                     "  insert into marca values (current_setting('velorin.usuario', true), pg_current_xact_id()::text);\n"
                     "  return new; end $$"));
  sql(QStringLiteral("create trigger marca after insert or update on cargo for each row execute function marca()"));
  int prefixes = 0;
  via->setWritePrefix([&] {
    ++prefixes;
    // The last argument of set_config, true, limits the setting to the current transaction.
    return std::vector<Session::Statement>{
        {QStringLiteral("select set_config('velorin.usuario', $1, true)"), {Param::text(QStringLiteral("7"))}}};
  });
  Dataset ds(*via);
  ds.setSql(QStringLiteral("select * from cargo where codigo=-1"));
  ds.open();
  ds.insert();
  ds.setValue(QStringLiteral("nome"), QStringLiteral("MOTORISTA"));
  ds.post();
  EXPECT_EQ(prefixes, 1);
  EXPECT_EQ(scalar(QStringLiteral("select usuario from marca")).toString(), QStringLiteral("7"));
  EXPECT_EQ(scalar(QStringLiteral("select xid from marca")).toString(), via->writeTransaction())
      << "the id read before the write is the write's own transaction";
  // Empty again once the transaction is over; a setting made for the whole session would still
  // read 7.
  EXPECT_TRUE(via->exec(QStringLiteral("select current_setting('velorin.usuario', true)")).value(0, 0).toString().isEmpty());
  EXPECT_EQ(PQtransactionStatus(via->handle()), PQTRANS_IDLE);

  ds.insert();
  ds.setValue(QStringLiteral("nome"), QStringLiteral("RECUSADO"));
  const DbError e = failure([&] { ds.post(); });
  EXPECT_FALSE(e.isConnectionFailure()) << e.what();
  EXPECT_TRUE(e.serverText().contains(QStringLiteral("recusado"))) << e.what();
  EXPECT_EQ(ds.state(), Dataset::State::Inserting) << "the entry stays for another try";
  EXPECT_EQ(PQtransactionStatus(via->handle()), PQTRANS_IDLE);
  // Counted from outside and then through via: the refused row is nowhere, and via can run a
  // statement, which an aborted transaction left open would not allow.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo")).toInt(), 1);
  EXPECT_EQ(via->exec(QStringLiteral("select count(*) from cargo")).value(0, 0).toInt(), 1);
  EXPECT_EQ(losses, 0);
}

// ---- Writes whose answer was lost ----------------------------------------------------------------

struct WriteCase {
  const char* name;
  LostWrite::Kind kind;
  Action action;
  WriteOutcome outcome;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class LostWrites : public LostConnection, public ::testing::WithParamInterface<WriteCase> {
 protected:
  // Counts through the inherited connection, so the check does not rely on the dataset under test.
  int rows(const QString& where) { return scalar(QStringLiteral("select count(*) from cargo where ") + where).toInt(); }
};

TEST_P(LostWrites, once_the_session_is_back_the_dataset_finds_what_the_server_holds) {
  const WriteCase& c = GetParam();
  // A stamp with milliseconds into a column that keeps whole seconds: compared as stored.
  sql(QStringLiteral("alter table cargo alter column hora type time(0)"));
  // The row that update and delete work on. Its key later proves that a delete which never arrived
  // left this very row.
  const int vigia = scalar(QStringLiteral("insert into cargo (nome) values ('VIGIA') returning codigo")).toInt();
  Dataset ds(*via);
  std::optional<LostWrite> lost;
  QObject::connect(&ds, &Dataset::writeLost, [&](const LostWrite& w) { lost = w; });
  // The insert case opens on no rows, so the row shown after the settlement cannot come from this
  // query. The other cases open with VIGIA as the current and sole row.
  ds.setSql(c.kind == LostWrite::Kind::Insert ? QStringLiteral("select * from cargo where codigo=-1")
                                              : QStringLiteral("select * from cargo order by codigo"));
  ds.open();
  // Picks the write itself out of all that a post sends, so the fault falls on that statement and
  // not on one before it.
  const QByteArray pattern = c.kind == LostWrite::Kind::Insert   ? QByteArray("insert into")
                             : c.kind == LostWrite::Kind::Update ? QByteArray("update ")
                                                                 : QByteArray("delete from");
  proxy->on(pattern, c.action);
  const DbError e = failure([&] {
    if (c.kind == LostWrite::Kind::Delete) {
      ds.remove();
      return;
    }
    if (c.kind == LostWrite::Kind::Insert) ds.insert();
    ds.setValue(QStringLiteral("nome"), c.kind == LostWrite::Kind::Insert ? QStringLiteral("MOTORISTA")
                                                                          : QStringLiteral("VIGIA NOTURNO"));
    // time(0) stores 14:35:07.123 as 14:35:07; a settlement comparing the value as typed would not
    // recognise its own row.
    ds.setValue(QStringLiteral("hora"), QTime(14, 35, 7, 123));
    ds.post();
  });
  EXPECT_TRUE(e.isInDoubt()) << e.what();
  ASSERT_TRUE(proxy->triggered());
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->kind, c.kind);
  // True even when the proxy dropped the request: sent tells what the client did, not what the
  // server received.
  EXPECT_TRUE(lost->sent);
  EXPECT_EQ(ds.state(), Dataset::State::Closed);

  // The order matters: the loss closed the dataset, so the session comes back first, then the
  // dataset is opened, and the record kept from the signal is settled against it.
  via->reopen();
  ds.open();
  EXPECT_EQ(ds.resolveLostWrite(*lost), c.outcome);
  EXPECT_EQ(ds.state(), Dataset::State::Browsing);
  const bool stored = c.outcome == WriteOutcome::Stored;
  switch (c.kind) {
    case LostWrite::Kind::Insert:
      EXPECT_EQ(rows(QStringLiteral("nome='MOTORISTA'")), stored ? 1 : 0);
      if (stored) {
        // Shown as saved, with the key reserved from the column's own sequence before the insert.
        EXPECT_EQ(ds.value(QStringLiteral("nome")).toString(), QStringLiteral("MOTORISTA"));
        EXPECT_EQ(ds.value(QStringLiteral("codigo")), lost->key);
        EXPECT_EQ(scalar(QStringLiteral("select last_value from cargo_codigo_seq")), lost->key);
      }
      break;
    case LostWrite::Kind::Update:
      EXPECT_EQ(rows(QStringLiteral("nome='VIGIA NOTURNO'")), stored ? 1 : 0);
      // When the update never arrived, the dataset must show the server's VIGIA and not the text
      // typed before the loss.
      EXPECT_EQ(ds.value(QStringLiteral("nome")).toString(),
                stored ? QStringLiteral("VIGIA NOTURNO") : QStringLiteral("VIGIA"));
      break;
    case LostWrite::Kind::Delete:
      // VIGIA is the whole table in this case, so counting every row gives 0 after the delete and
      // 1 without it.
      EXPECT_EQ(rows(QStringLiteral("true")), stored ? 0 : 1);
      EXPECT_EQ(ds.isEmpty(), stored);
      if (!stored) {
        EXPECT_EQ(ds.value(QStringLiteral("codigo")).toInt(), vigia);
      }
      break;
  }
}

// Each kind of write comes twice, once with the answer lost and once with the request lost. Both
// look alike to the client until the settlement, which must tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Casos, LostWrites,
    ::testing::Values(
        WriteCase{"insert_answer_dropped", LostWrite::Kind::Insert, Action::DropReply, WriteOutcome::Stored},
        WriteCase{"insert_never_received", LostWrite::Kind::Insert, Action::DropBefore, WriteOutcome::NotStored},
        WriteCase{"update_answer_dropped", LostWrite::Kind::Update, Action::DropReply, WriteOutcome::Stored},
        WriteCase{"update_never_received", LostWrite::Kind::Update, Action::DropBefore, WriteOutcome::NotStored},
        WriteCase{"delete_answer_dropped", LostWrite::Kind::Delete, Action::DropReply, WriteOutcome::Stored},
        WriteCase{"delete_never_received", LostWrite::Kind::Delete, Action::DropBefore, WriteOutcome::NotStored}),
    [](const auto& c) { return std::string(c.param.name); });

// The server still works on the insert when the link goes: the settlement waits until its
// transaction is over and says what it became, ending no server process on the way (another
// client's open transaction goes on to its commit).
TEST_F(LostConnection, an_insert_still_running_when_the_link_went_is_waited_for_and_no_other_session_is_ended) {
  // Only MOTORISTA is slowed, so the other client's insert below passes the same trigger without
  // delay.
  sql(QStringLiteral("create function devagar() returns trigger language plpgsql as\n"
                     "$$ begin if new.nome = 'MOTORISTA' then perform pg_sleep(1.5); end if; return new; end $$"));
  sql(QStringLiteral("create trigger devagar before insert on cargo for each row execute function devagar()"));
  auto other = database->connect();
  other->exec(QStringLiteral("begin"));
  other->exec(QStringLiteral("insert into cargo (nome) values ('OUTRO CLIENTE')"));

  Dataset ds(*via);
  std::optional<LostWrite> lost;
  QObject::connect(&ds, &Dataset::writeLost, [&](const LostWrite& w) { lost = w; });
  ds.setSql(QStringLiteral("select * from cargo where codigo=-1"));
  ds.open();
  ds.insert();
  ds.setValue(QStringLiteral("nome"), QStringLiteral("MOTORISTA"));
  proxy->on("insert into", Action::CutAfter);
  EXPECT_THROW(ds.post(), DbError);
  ASSERT_TRUE(lost.has_value());
  ASSERT_FALSE(lost->xid.isEmpty());
  // Proves that the case is the intended one: had the 1.5 s already passed, the settlement would
  // find a finished transaction and its waiting would go untested.
  ASSERT_EQ(scalar(QStringLiteral("select pg_xact_status(:x::text::xid8)"), {{"x", Param::text(lost->xid)}}).toString(),
            QStringLiteral("in progress"))
      << "the server still works on the insert";

  via->reopen();
  ds.open();
  EXPECT_EQ(ds.resolveLostWrite(*lost), WriteOutcome::Stored);
  EXPECT_EQ(ds.value(QStringLiteral("nome")).toString(), QStringLiteral("MOTORISTA"));
  // Exactly one row: the settlement found the first insert and did not send a second.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo where nome = 'MOTORISTA'")).toInt(), 1);
  // The other client's transaction was left alone.
  EXPECT_NO_THROW(other->exec(QStringLiteral("commit")));
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo where nome = 'OUTRO CLIENTE'")).toInt(), 1);
}

// A write whose transaction is still running when the settle deadline runs out is told as
// unknown, never guessed; once it has ended, the same settlement finds it.
TEST_F(LostConnection, a_write_still_running_past_the_settle_deadline_is_unknown) {
  sql(QStringLiteral("insert into cargo (nome) values ('VIGIA')"));
  auto locker = database->connectDirect();
  locker->exec(QStringLiteral("begin"));
  // Holds the row lock until the commit further down, so the update sent through via cannot finish
  // before the test lets it.
  locker->exec(QStringLiteral("select * from cargo for update"));

  Dataset ds(*via);
  std::optional<LostWrite> lost;
  QObject::connect(&ds, &Dataset::writeLost, [&](const LostWrite& w) { lost = w; });
  ds.setSql(QStringLiteral("select * from cargo order by codigo"));
  ds.open();
  ds.setValue(QStringLiteral("nome"), QStringLiteral("VIGIA NOTURNO"));
  proxy->on("update ", Action::CutAfter);  // the update waits on the row lock
  EXPECT_THROW(ds.post(), DbError);
  ASSERT_TRUE(lost.has_value());

  via->reopen();
  // Shorter than the lock is held, so the first settlement has to run out of time.
  via->setSettleDeadline(300ms);
  ds.open();
  EXPECT_EQ(ds.resolveLostWrite(*lost), WriteOutcome::Unknown);
  // Frees the row: the update left waiting on the server can now complete, although its client
  // link is long gone.
  locker->exec(QStringLiteral("commit"));
  via->setSettleDeadline(10s);
  ds.open();
  // The same lost record is settled a second time; an Unknown answer does not use it up. The 10 s
  // deadline leaves the update time to commit.
  EXPECT_EQ(ds.resolveLostWrite(*lost), WriteOutcome::Stored);
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo where nome = 'VIGIA NOTURNO'")).toInt(), 1);
}

}  // namespace
