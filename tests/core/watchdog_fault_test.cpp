// Stops, starts and restarts the shared test server: runs alone.
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "platform/db/dataset.h"
#include "platform/desktop/termination.h"
#include "support/mensagem_recorder.h"
#include "support/modal_helper.h"
#include "support/modules.h"

#include <gtest/gtest.h>


using velorin::core::DataServidor;
using velorin::core::TDmdados;
using velorin::test::MensagemRecorder;
using velorin::test::MensagemVista;
using velorin::test::TestCluster;
using velorin::test::waitFor;
namespace db = velorin::db;
namespace desktop = velorin::desktop;

namespace {

const QString kPerda = QStringLiteral(
    "Houve Perda de Conexão com o Servidor, Por favor clique em Tentar caso queira reconectar ou em encerrar para "
    "fechar o sistema");

// Gives each test a database of its own on the shared server. The data module is a local of the
// test, so it is gone before TearDown starts the server again and releases the database.
class WatchdogFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VELORIN_REQUIRE_CLUSTER();
    ASSERT_TRUE(pasta.isValid());
    database = std::make_unique<velorin::test::TestDatabase>();
  }
  void TearDown() override {
    TestCluster::control(QStringLiteral("start"));  // whatever happened, the next test finds it up
    database.reset();
  }
  // The returned function holds a copy of the parameters, so it does not reach back into the
  // fixture when the module asks for them.
  TDmdados::FonteParametros parametros() const {
    return [p = database->params()] { return p; };
  }
  velorin::test::DataHome pasta;
  velorin::test::SessionState sessao;
  std::unique_ptr<velorin::test::TestDatabase> database;
};

// One answer to the connection-failure message, and whether that answer must ask the program to
// end.
struct CasoInicio {
  const char* name;
  MensagemRecorder::Resposta resposta;
  bool encerra;
};

class InicioSemServidorTest : public WatchdogFaultTest, public ::testing::WithParamInterface<CasoInicio> {};

TEST_P(InicioSemServidorTest, the_failure_message_offers_encerrar_and_esc_goes_on_closed) {
  TestCluster::control(QStringLiteral("stop"));
  MensagemRecorder mensagens;
  // The answer has to be ready before the module is built: the connection is tried, and the
  // message shown, inside the constructor.
  mensagens.responder(GetParam().resposta);
  TDmdados dm(parametros());
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  const MensagemVista& m = mensagens.mensagens().front();
  EXPECT_EQ(m.titulo, QStringLiteral("Atenção"));
  EXPECT_EQ(m.botao, QStringLiteral("Encerrar"));
  const QStringList linhas = m.texto.split(QLatin1Char('\r'));
  ASSERT_EQ(linhas.size(), 3) << m.texto.toStdString();
  EXPECT_EQ(linhas[0], QStringLiteral("Não foi possível conecta-se com o banco de dados, Houve Erro"));
  EXPECT_EQ(linhas[1], QStringLiteral("Detalhes do Erro "));
  // The third line is the client library's text, whose wording is not fixed here, so a fragment is
  // enough.
  EXPECT_TRUE(linhas[2].contains(QStringLiteral("127.0.0.1")) || linhas[2].contains(QStringLiteral("connect")))
      << "the client's own text: " << linhas[2].toStdString();
  EXPECT_EQ(desktop::terminationRequested(), GetParam().encerra);
  EXPECT_FALSE(dm.DataBase.isOpen());
  EXPECT_FALSE(dm.TConexao.isActive());
  // After "encerrar" the server stays stopped; TearDown brings it back.
  if (GetParam().encerra) return;

  // Going on: the first query of a screen opens the session, which reads the date and starts the watch.
  TestCluster::control(QStringLiteral("start"));
  db::Dataset cargos(dm.DataBase);
  cargos.setSql(QStringLiteral("select * from cargo"));
  cargos.open();
  EXPECT_TRUE(dm.DataBase.isOpen());
  EXPECT_TRUE(DataServidor.isValid());
  EXPECT_TRUE(dm.TConexao.isActive());
}

INSTANTIATE_TEST_SUITE_P(Respostas, InicioSemServidorTest,
                         ::testing::Values(CasoInicio{"encerrar", MensagemRecorder::Resposta::BotaoPrincipal, true},
                                           CasoInicio{"esc", MensagemRecorder::Resposta::Esc, false}),
                         [](const auto& c) { return std::string(c.param.name); });

// Two answers are queued because the first "Tentar" meets a server that is still down and must
// lead to a second message. The callback starts the server during that second message, so the
// retry after it can connect.
TEST_F(WatchdogFaultTest, a_stopped_server_is_reported_each_tick_until_it_is_back) {
  TDmdados dm(parametros());
  ASSERT_TRUE(dm.DataBase.isOpen());
  MensagemRecorder mensagens;
  mensagens.responder(MensagemRecorder::Resposta::BotaoPrincipal).responder(MensagemRecorder::Resposta::BotaoPrincipal);
  // Gets one entry per message, true when the watch's timer was stopped while the dialog was up;
  // its size also tells the callback which message it is in.
  std::vector<bool> relogioParado;
  mensagens.aoMostrar = [&](const MensagemVista&) {
    relogioParado.push_back(!dm.TConexao.isActive());
    // The second time, the server is back before the user answers "Tentar".
    if (relogioParado.size() == 2) TestCluster::control(QStringLiteral("start"));
  };
  int conexoes = 0;
  // Connected after the constructor has opened the session, so the first connection is not counted
  // and any count above zero is a reconnection.
  QObject::connect(&dm.DataBase, &db::Session::afterConnect, [&] { ++conexoes; });

  TestCluster::control(QStringLiteral("stop"));
  ASSERT_TRUE(waitFor([&] { return mensagens.mensagens().size() >= 1; }, 10000)) << "no loss message";
  ASSERT_TRUE(waitFor([&] { return mensagens.mensagens().size() >= 2; }, 10000)) << "no second message after Tentar";
  ASSERT_TRUE(waitFor([&] { return conexoes > 0; }, 10000)) << "no reconnection once the server was back";

  for (const MensagemVista& m : mensagens.mensagens()) {
    EXPECT_EQ(m.titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(m.texto, kPerda);
    EXPECT_EQ(m.botao, QStringLiteral("Tentar"));
    EXPECT_TRUE(m.encerrarVisivel);
  }
  EXPECT_EQ(relogioParado, (std::vector<bool>{true, true})) << "no tick stacks up behind the dialog";
  EXPECT_TRUE(dm.DataBase.isOpen());
  EXPECT_TRUE(dm.TConexao.isActive());
  // The waits above accept two or more messages; this exact count shows that none followed the
  // reconnection.
  EXPECT_EQ(mensagens.mensagens().size(), 2u);
  EXPECT_FALSE(desktop::terminationRequested());
}

TEST_F(WatchdogFaultTest, encerrar_in_the_loss_message_ends_the_program) {
  TDmdados dm(parametros());
  MensagemRecorder mensagens;
  // Encerrar is named here because the main button of the loss message is "Tentar"; in the failure
  // message at startup the main button itself is "Encerrar".
  mensagens.responder(MensagemRecorder::Resposta::Encerrar);
  TestCluster::control(QStringLiteral("stop"));
  ASSERT_TRUE(waitFor([&] { return !mensagens.mensagens().empty(); }, 10000));
  EXPECT_TRUE(desktop::terminationRequested());
  EXPECT_FALSE(dm.TConexao.isActive()) << "the watch stops once the program ends";
}

// A restart that the watch gets over by itself must not trouble the user, so no answer is queued
// and the list of messages has to stay empty.
TEST_F(WatchdogFaultTest, a_restart_between_ticks_reconnects_silently_and_closes_open_results) {
  TDmdados dm(parametros());
  MensagemRecorder mensagens;
  db::Dataset cargos(dm.DataBase);
  cargos.setSql(QStringLiteral("select * from cargo"));
  cargos.open();
  ASSERT_TRUE(cargos.isOpen());
  int conexoes = 0;
  QObject::connect(&dm.DataBase, &db::Session::afterConnect, [&] { ++conexoes; });

  TestCluster::control(QStringLiteral("restart"));
  ASSERT_TRUE(waitFor([&] { return conexoes > 0; }, 10000)) << "no reconnection";
  EXPECT_TRUE(dm.DataBase.isOpen());
  // The session is open again but the result is not: whoever was reading it has to open the
  // dataset anew.
  EXPECT_FALSE(cargos.isOpen());
  EXPECT_TRUE(mensagens.mensagens().empty());
}

}  // namespace
