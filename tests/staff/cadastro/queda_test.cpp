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
#include <QToolButton>

namespace {

using namespace velorin;
using Action = test::TcpProxy::Action;
using Kind = db::LostWrite::Kind;

struct Queda {
  const char* name;
  Kind kind;          // an insert of a new servant, or an update of a stored one
  Action action;      // what the network path does to the save's statement
  db::WriteOutcome outcome;  // what the clerk is told once the connection is back
};
void PrintTo(const Queda& q, std::ostream* os) { *os << q.name; }

class QuedaNaGravacao : public test::ServidorTest, public ::testing::WithParamInterface<Queda> {
 protected:
  void SetUp() override {
    ServidorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    proxy = std::make_unique<test::TcpProxy>(test::TestCluster::get().host, test::TestCluster::get().port);
    auto params = proxy->route(database->params());
    params.connectTimeoutSeconds = 1;
    dados.reset();
    dados = test::dataModule(params);
    ASSERT_TRUE(dados->DataBase.isOpen());
    sessao.serverDate(test::kDataServidor);
    conceder();
    abrir();
  }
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

TEST_P(QuedaNaGravacao, is_settled_once_the_connection_is_back) {
  const Queda& q = GetParam();
  int codigo = 0;
  if (q.kind == Kind::Insert) {
    clicar(cad()->btNovo);
    digitar(QStringLiteral("nome"), QStringLiteral("MARIA DA QUEDA"));
    proxy->on("insert into", q.action);
  } else {
    codigo = servidor(QStringLiteral("MARIA"));
    carregar(codigo);
    digitar(QStringLiteral("nome"), QStringLiteral("MARIA DA QUEDA"));
    proxy->on("update ", q.action);
  }
  digitar(QStringLiteral("rgie"), QStringLiteral("RG 1"));
  const int antes = servidores();
  tecla(Qt::Key_F2);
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

INSTANTIATE_TEST_SUITE_P(
    Casos, QuedaNaGravacao,
    ::testing::Values(Queda{"insert_answer_dropped", Kind::Insert, Action::DropReply, db::WriteOutcome::Stored},
                      Queda{"insert_never_received", Kind::Insert, Action::DropBefore, db::WriteOutcome::NotStored},
                      Queda{"update_answer_dropped", Kind::Update, Action::DropReply, db::WriteOutcome::Stored},
                      Queda{"update_never_received", Kind::Update, Action::DropBefore, db::WriteOutcome::NotStored}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
