// A save of the staff record whose answer is lost on the way back: settled once the connection
// is back, never stored twice, nothing typed lost.
#include "staff/servidor_fixture.h"

#include "platform/db/dataset.h"
#include "platform/ui/binding.h"
#include "staff/UservidorDados.h"
#include "support/modal_helper.h"
#include "support/tcp_proxy.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>

namespace {

using namespace velorin;
using Action = test::TcpProxy::Action;
using Kind = db::LostWrite::Kind;

// One way of losing the save's statement, with the expected ending. The outcome has to agree with
// the action: DropReply lets the statement reach the server, so it pairs with Stored, while
// DropBefore stops it on the way and pairs with NotStored.
struct Queda {
  const char* name;
  Kind kind;          // an insert of a new servant, or an update of a stored one
  Action action;      // what the network path does to the save's statement
  db::WriteOutcome outcome;  // what the clerk is told once the connection is back
};
void PrintTo(const Queda& q, std::ostream* os) { *os << q.name; }

// Puts a proxy between the data module and the server, so that a test can break the connection at
// one chosen statement instead of at some random moment.
class QuedaNaGravacao : public test::ServidorTest, public ::testing::WithParamInterface<Queda> {
 protected:
  void SetUp() override {
    ServidorTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the half-built fixture is used.
    if (IsSkipped() || HasFatalFailure()) return;
    proxy = std::make_unique<test::TcpProxy>(test::TestCluster::get().host, test::TestCluster::get().port);
    auto params = proxy->route(database->params());
    params.connectTimeoutSeconds = 1;
    // Released first, because a plain assignment would build the new module while the old one was
    // still alive.
    dados.reset();
    dados = test::dataModule(params);
    ASSERT_TRUE(dados->DataBase.isOpen());
    sessao.serverDate(test::kDataServidor);
    conceder();
    abrir();
  }
  // Each object goes before the one it leans on: the screen uses the data module, and the module's
  // connection runs through the proxy.
  void TearDown() override {
    frm.reset();
    dados.reset();
    proxy.reset();
    ServidorTest::TearDown();
  }
  int contar(const QString& nome) {
    return scalar(QStringLiteral("select count(*) from servidores where nome = :n"), {{QStringLiteral("n"), db::Param::text(nome)}})
        .toInt();
  }

  std::unique_ptr<test::TcpProxy> proxy;
};

// Loads or starts a servant, arms the proxy for the save's statement, presses F2, then compares
// the notice, the table and the screen. A record reported as not stored must go in with a second
// F2.
TEST_P(QuedaNaGravacao, is_settled_once_the_connection_is_back) {
  const Queda& q = GetParam();
  int codigo = 0;
  if (q.kind == Kind::Insert) {
    clicar(cad()->btNovo);
    digitar(QStringLiteral("nome"), QStringLiteral("MARIA DA QUEDA"));
    // Armed only after the screen is ready, here and in the update branch, so that the preparation
    // does not use up the rule.
    proxy->on("insert into", q.action);
  } else {
    codigo = servidor(QStringLiteral("MARIA"));
    carregar(codigo);
    digitar(QStringLiteral("nome"), QStringLiteral("MARIA DA QUEDA"));
    proxy->on("update ", q.action);
  }
  digitar(QStringLiteral("rgie"), QStringLiteral("RG 1"));
  // Taken after the update case has added its servant, so an unchanged count at the end means that
  // the save added no row.
  const int antes = servidores();
  tecla(Qt::Key_F2);
  // Without this check a save that slipped past the proxy would be judged as if its connection had
  // been lost.
  ASSERT_TRUE(proxy->triggered());
  ASSERT_TRUE(test::waitFor([&] { return !avisos().isEmpty(); })) << "nothing said once the connection was back";
  EXPECT_EQ(avisos(), QStringList{ui::DataSource::lostWriteText(q.kind, q.outcome)});
  EXPECT_TRUE(textosMensagens().isEmpty()) << "the server answers: reconnected without asking";

  const bool salvo = q.outcome == db::WriteOutcome::Stored;
  EXPECT_EQ(contar(QStringLiteral("MARIA DA QUEDA")), salvo ? 1 : 0);
  ASSERT_TRUE(test::waitFor([&] { return cad()->DBEditNome->text() == QStringLiteral("MARIA DA QUEDA"); }))
      << "nothing typed is lost";
  EXPECT_EQ(cad()->DBEditRG->text(), QStringLiteral("RG 1"));
  EXPECT_EQ(cad()->btSalvar->isEnabled(), !salvo) << "a stored record is shown as saved";
  if (salvo) {
    // Looked up by name because an insert's code is not known beforehand; codigo is still 0 in
    // that case.
    const int guardado = scalar(QStringLiteral("select codigo from servidores where nome = 'MARIA DA QUEDA'")).toInt();
    EXPECT_EQ(cad()->DBEditCodigo->text(), QString::number(guardado)) << "shown with its code";
    EXPECT_EQ(gravado(guardado, QStringLiteral("rgie")), QStringLiteral("RG 1"));
  } else {
    tecla(Qt::Key_F2);
    EXPECT_EQ(avisos().back(), test::kSalvo);
    EXPECT_EQ(contar(QStringLiteral("MARIA DA QUEDA")), 1) << "the second save stores it once";
  }
  if (q.kind == Kind::Update) {
    EXPECT_EQ(servidores(), antes) << "an update never becomes an insert";
  }
}

// Both kinds of write crossed with both places of loss. The last argument turns the case name into
// the test's suffix, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, QuedaNaGravacao,
    ::testing::Values(Queda{"insert_answer_dropped", Kind::Insert, Action::DropReply, db::WriteOutcome::Stored},
                      Queda{"insert_never_received", Kind::Insert, Action::DropBefore, db::WriteOutcome::NotStored},
                      Queda{"update_answer_dropped", Kind::Update, Action::DropReply, db::WriteOutcome::Stored},
                      Queda{"update_never_received", Kind::Update, Action::DropBefore, db::WriteOutcome::NotStored}),
    [](const auto& c) { return std::string(c.param.name); });

// The connection lost while the clerk types on a stored servant, and another clerk changes or
// deletes the same row before it comes back: what was typed stays on screen, pending, and F2
// stores it (the later save wins, as always).
struct Conflito {
  const char* name;
  const char* outroClerk;  // what the other clerk's statement does to the row
  bool comF2;              // the clerk presses F2 on the lost connection; else the watch finds it
  bool excluido;           // the row is gone when the connection is back
};
void PrintTo(const Conflito& c, std::ostream* os) { *os << c.name; }

class ConflitoNaQueda : public test::ServidorTest, public ::testing::WithParamInterface<Conflito> {
 protected:
  void SetUp() override {
    ServidorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    conceder();
    abrir();
  }
};

// The row starts with numero 10 and bairro CENTRO, the clerk types nome and bairro, and the other
// clerk sets nome and numero to 99 or deletes the row. After the reconnection, typed fields must
// win and untouched ones must follow the database.
TEST_P(ConflitoNaQueda, what_was_typed_stays_on_screen_and_f2_stores_it) {
  const Conflito& c = GetParam();
  const int codigo = servidor(QStringLiteral("MARIA"));
  sql(QStringLiteral("update servidores set numero = '10', bairro = 'CENTRO' where codigo = :c"),
      {{QStringLiteral("c"), db::Param::integer(codigo)}});
  carregar(codigo);
  digitar(QStringLiteral("nome"), QStringLiteral("MARIA DIGITADA"));
  digitar(QStringLiteral("bairro"), QStringLiteral("VILA NOVA"));
  ASSERT_TRUE(cad()->btSalvar->isEnabled());

  int religou = 0;
  const QMetaObject::Connection aoReligar =
      QObject::connect(&dados->DataBase, &db::Session::afterConnect, [&religou] { ++religou; });
  // A failed ASSERT returns early, and a reconnection after that would increment a counter that no
  // longer exists, so the guard disconnects on every way out.
  const auto solta = qScopeGuard([&aoReligar] { QObject::disconnect(aoReligar); });
  // The backend is ended before the other clerk's statement runs, so the row changes while the
  // screen is cut off.
  test::endBackend(*session, dados->DataBase);
  sql(QString::fromUtf8(c.outroClerk), {{QStringLiteral("c"), db::Param::integer(codigo)}});
  if (c.comF2) {
    tecla(Qt::Key_F2);
    ASSERT_TRUE(test::waitFor([&] { return !avisos().isEmpty(); }));
    EXPECT_EQ(avisos().front(), ui::DataSource::lostWriteText(Kind::Update, db::WriteOutcome::NotStored));
  } else {
    dados->TConexao.start(1);  // the watch's next tick
  }
  // An open state alone could be the old connection whose loss has not been noticed yet, hence the
  // counter as well.
  ASSERT_TRUE(test::waitFor([&] { return religou > 0 && dados->DataBase.isOpen(); }));
  // The interval was cut to one millisecond to force a tick, so the watch is stopped before it can
  // interfere with the checks.
  dados->TConexao.stop();
  ASSERT_TRUE(test::waitFor([&] { return cad()->DBEditNome->text() == QStringLiteral("MARIA DIGITADA"); }))
      << "the typed name was dropped";
  EXPECT_EQ(caixa(QStringLiteral("bairro"))->text(), QStringLiteral("VILA NOVA"));
  EXPECT_TRUE(cad()->btSalvar->isEnabled()) << "still pending, to be saved";
  if (c.excluido) {
    EXPECT_EQ(avisos().back(), ui::DataSource::rowGoneText()) << "the clerk is told the row went";
  } else {
    EXPECT_EQ(caixa(QStringLiteral("numero"))->text(), QStringLiteral("99")) << "the other clerk's field shows";
  }

  // Emptied so that the next comparison sees the save's own notice and nothing from the
  // reconnection.
  prompts.clear();
  tecla(Qt::Key_F2);
  EXPECT_EQ(avisos(), QStringList{test::kSalvo});
  const int guardado =
      scalar(QStringLiteral("select codigo from servidores where nome = 'MARIA DIGITADA'")).toInt();
  ASSERT_GT(guardado, 0);
  EXPECT_EQ(gravado(guardado, QStringLiteral("bairro")), QStringLiteral("VILA NOVA"));
  if (c.excluido) {
    EXPECT_NE(guardado, codigo) << "stored again as a new servant";
    // The row is gone, so the insert has to carry the whole record, including the 10 that nobody
    // typed.
    EXPECT_EQ(gravado(guardado, QStringLiteral("numero")), QStringLiteral("10")) << "as the screen showed it";
  } else {
    EXPECT_EQ(guardado, codigo);
    EXPECT_EQ(gravado(codigo, QStringLiteral("numero")), QStringLiteral("99")) << "only the typed fields are written";
  }
}

// The two changes touch one field the clerk typed (nome) and one left alone (numero), which shows
// both halves of the merge in a single row.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConflitoNaQueda,
    ::testing::Values(
        Conflito{"changed_then_f2", "update servidores set nome = 'MARIA OUTRA', numero = '99' where codigo = :c", true,
                 false},
        Conflito{"changed_then_the_watch", "update servidores set nome = 'MARIA OUTRA', numero = '99' where codigo = :c",
                 false, false},
        Conflito{"deleted_then_the_watch", "delete from servidores where codigo = :c", false, true}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
