// A primary and its streaming standby that the test starts for itself, the program's session on
// the primary with Host listing both: the primary stops, the standby is promoted, and the clerk
// at the job title screen goes on. Stops and promotes servers while the watch runs: runs alone.
#include "core/UdmControle.h"
#include "core/configuracao.h"
#include "core/Udmdados.h"
#include "registries/Ucargo.h"
#include "servidores_proprios.h"
#include "support/data_home.h"
#include "support/files.h"
#include "support/mensagem_recorder.h"
#include "support/modal_helper.h"
#include "support/modules.h"
#include "support/prompt_recorder.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <memory>

namespace {

using namespace velorin;
using test::MensagemRecorder;

// Save results are compared with what prompts recorded, the loss of connection with what mensagens
// recorded; the first two texts belong to the former, kPerda to the latter.
const QString kSalvo = QStringLiteral("Dados Salvos com Sucesso.");
const QString kNaoSalvo = QStringLiteral(
    "A conexão com o servidor caiu durante a gravação e os dados não foram salvos; o que foi digitado continua na "
    "tela para salvar de novo.");
const QString kPerda = QStringLiteral(
    "Houve Perda de Conexão com o Servidor, Por favor clique em Tentar caso queira reconectar ou em encerrar para "
    "fechar o sistema");

// Builds the whole chain for each test: two servers, a settings file listing both, the data module
// with its watch, and the job title form on top. A test then only types, stops or promotes servers
// and reads the recorders.
class Failover : public ::testing::Test {
 protected:
  void SetUp() override {
    VELORIN_REQUIRE_CLUSTER();
    ASSERT_TRUE(pasta.isValid());
    primario = servidores.iniciar(QStringLiteral("primario"));
    // The value returned by iniciar is the server's port, used in the settings file below;
    // anything not above 0 counts as a failed start.
    ASSERT_GT(primario, 0);
    // The clerk and his rights, in the copy the standby starts from.
    {
      db::Session s;
      s.open(servidores.local(QStringLiteral("primario"), QStringLiteral("velorin")));
      // The generated codigo is used twice: as idfunc in the rights for frmCargo and as the user
      // logged in below.
      usuario = s.exec(QStringLiteral("insert into servidores (nome) values ('Atendente') returning codigo")).value(0, 0).toInt();
      s.exec(QStringLiteral("insert into acessos (idfunc, idform, abrir, alterar, excluir, consulta)\n"
                            "values (:u, 'frmCargo', true, true, true, true)"),
             {{QStringLiteral("u"), db::Param::integer(usuario)}});
    }
    reserva = servidores.iniciar(QStringLiteral("reserva"));
    ASSERT_GT(reserva, 0);

    const QString ini = pasta.filePath(QStringLiteral("Velorin.ini"));
    // Hosts and ports pair up by position, so the primary is tried first. Both hosts are the same
    // address, which leaves the port as the only mark that tells the servers apart.
    ASSERT_TRUE(test::writeFile(ini, QStringLiteral("[Sessao]\nHost=127.0.0.1, 127.0.0.1\nPort=%1,%2\nDatabase=velorin\n"
                                                    "User=postgres\nSslMode=disable\n")
                                         .arg(primario)
                                         .arg(reserva)
                                         .toUtf8()));
    parametros = core::ConfVelorin::ler(ini).Sessao;
    dados = std::make_unique<core::TDmdados>([p = parametros] { return p; });
    ASSERT_TRUE(dados->DataBase.isOpen());
    ASSERT_TRUE(dados->TConexao.isActive());
    controle = std::make_unique<core::TDmControle>();
    sessao.logIn(usuario, QStringLiteral("ATENDENTE"));
    // Connected after the first opening, so conexoes counts reconnections only.
    QObject::connect(&dados->DataBase, &db::Session::afterConnect, [this] { ++conexoes; });

    frm = std::make_unique<registries::TfrmCargo>();
    frm->show();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  }
  void TearDown() override {
    // Taken down in the reverse order of creation, the form before the modules. TearDown runs
    // before the members are destroyed, so the session ends while the servidores object still
    // exists.
    frm.reset();
    controle.reset();
    dados.reset();
  }

  // A key where the focus is, the window active again after a box, as the window system does.
  void tecla(Qt::Key key) { velorin::test::pressKey(frm.get(), key); }
  // Leaves a new entry typed but not saved. A failed ASSERT here returns only from this helper,
  // not from the test that called it.
  void novoCargo(const QString& nome) {
    ASSERT_TRUE(frm->btNovo->isEnabled());
    QTest::mouseClick(frm->btNovo, Qt::LeftButton);
    QTest::keyClicks(frm->DBEditNome, nome);
    ASSERT_TRUE(frm->btSalvar->isEnabled());
  }
  // The server the program's session is on.
  int portaDaSessao() {
    // Asked through the module's own session, so the answer is the server it is on at that moment.
    // The function gives null over a Unix socket, but the settings connect by TCP.
    return dados->DataBase.exec(QStringLiteral("select inet_server_port()")).value(0, 0).toInt();
  }
  // Job titles of that name on the standby (the new primary once promoted).
  int cargosNaReserva(const QString& nome) {
    // A separate session straight to the standby: reading is allowed during recovery, so the count
    // works both before and after the promotion.
    db::Session s;
    s.open(servidores.local(QStringLiteral("reserva"), QStringLiteral("velorin")));
    return s.exec(QStringLiteral("select count(*) from cargo where nome = :n"), {{QStringLiteral("n"), db::Param::text(nome)}})
        .value(0, 0)
        .toInt();
  }

  test::DataHome pasta;
  test::SessionState sessao;
  test::ServidoresProprios servidores;
  test::PromptRecorder prompts;
  MensagemRecorder mensagens;
  // Kept so that a test can open a second session with the same server list.
  db::ConnectionParams parametros;
  std::unique_ptr<core::TDmdados> dados;
  std::unique_ptr<core::TDmControle> controle;
  std::unique_ptr<registries::TfrmCargo> frm;
  int primario = 0;
  int reserva = 0;
  int usuario = 0;
  int conexoes = 0;
};

TEST_F(Failover, the_watch_moves_to_the_promoted_standby_silently_and_the_entry_typed_before_is_stored_there_once) {
  // Without this starting point, a session already on the standby would pass the later port check
  // without any failover.
  ASSERT_EQ(portaDaSessao(), primario);
  novoCargo(QStringLiteral("MOTORISTA"));

  // Stopped and promoted between two ticks of the watch.
  ASSERT_TRUE(servidores.executar({QStringLiteral("failover")}));
  QElapsedTimer desdeAPromocao;
  // Starts once the failover command has returned, so the printed time leaves out the stop and the
  // promotion themselves.
  desdeAPromocao.start();
  ASSERT_TRUE(test::waitFor([&] { return conexoes > 0; }, 15000)) << "no reconnection to the promoted standby";
  // Taken before the wait for the entry, so it measures the session alone and not the refilling of
  // the screen.
  const qint64 ateASessao = desdeAPromocao.elapsed();
  ASSERT_TRUE(test::waitFor([&] { return frm->DBEditNome->text() == QStringLiteral("MOTORISTA"); }))
      << "what was typed did not come back with the connection";
  EXPECT_TRUE(mensagens.mensagens().empty()) << "a server accepts writes: no loss message";
  EXPECT_TRUE(prompts.prompts().empty());
  EXPECT_EQ(portaDaSessao(), reserva);
  // False means that the server has left recovery and accepts writes, which the save below needs.
  EXPECT_FALSE(dados->DataBase.exec(QStringLiteral("select pg_is_in_recovery()")).value(0, 0).toBool());

  tecla(Qt::Key_F2);
  // The list was empty before F2, so equality also shows that the save gave exactly one prompt.
  EXPECT_EQ(prompts.texts(), QStringList{kSalvo});
  EXPECT_EQ(cargosNaReserva(QStringLiteral("MOTORISTA")), 1);
  EXPECT_GT(frm->DBEditCodigo->text().toInt(), 0);

  // What a reconnection costs when the first server of the list refuses at once.
  QElapsedTimer abrir;
  abrir.start();
  db::Session outra;
  outra.open(parametros);
  // These times are only printed for information; no check depends on them.
  std::printf("failover: promotion to session open %lld ms (watch period %d ms); connecting past the stopped "
              "primary %lld ms\n",
              static_cast<long long>(ateASessao), core::TDmdados::IntervaloConexaoMs,
              static_cast<long long>(abrir.elapsed()));
}

TEST_F(Failover, a_save_while_no_server_accepts_writes_says_so_and_keeps_the_entry_until_the_standby_takes_over) {
  novoCargo(QStringLiteral("MOTORISTA"));
  // Set before the primary stops, because the box comes from the watch while the test is waiting.
  mensagens.responder(MensagemRecorder::Resposta::BotaoPrincipal);  // "Tentar", with no server to write to yet
  ASSERT_TRUE(servidores.executar({QStringLiteral("parar"), QStringLiteral("primario")}));
  // Waits for the watch as well as the message, since only a running timer can find the standby
  // after its promotion.
  ASSERT_TRUE(test::waitFor([&] { return mensagens.mensagens().size() == 1 && dados->TConexao.isActive(); }, 15000))
      << "no loss message while only the standby answers";
  EXPECT_EQ(mensagens.mensagens().front().texto, kPerda);
  ASSERT_FALSE(dados->DataBase.isOpen());
  ASSERT_TRUE(frm->DsCadastro->hasPendingChange());

  tecla(Qt::Key_F2);
  EXPECT_EQ(prompts.texts(), QStringList{kNaoSalvo});
  EXPECT_FALSE(dados->DataBase.isOpen()) << "never on the standby, which only reads";
  EXPECT_TRUE(frm->DsCadastro->hasPendingChange()) << "the entry is kept for the next connection";
  // Together with the refused save, this shows that the row has not reached the standby by any
  // path.
  EXPECT_EQ(cargosNaReserva(QStringLiteral("MOTORISTA")), 0);

  ASSERT_TRUE(servidores.executar({QStringLiteral("promover")}));
  ASSERT_TRUE(test::waitFor([&] { return frm->DBEditNome->text() == QStringLiteral("MOTORISTA"); }, 15000))
      << "the entry did not come back once the standby took over";
  EXPECT_EQ(portaDaSessao(), reserva);
  // Still the one message from the loss: the takeover itself must not add another.
  EXPECT_EQ(mensagens.mensagens().size(), 1u);
  tecla(Qt::Key_F2);
  // The recorder still holds the refusal of the first save, so only the last prompt is compared
  // here.
  EXPECT_EQ(prompts.texts().back(), kSalvo);
  EXPECT_EQ(cargosNaReserva(QStringLiteral("MOTORISTA")), 1);
}

}  // namespace
