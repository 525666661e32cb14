/*
 * Runs the program's start-up, ExecutarSistema, with small windows in place of the real login and
 * main ones. The fixture passes factories for them and a provider of connection parameters; the
 * windows note in a shared Registro what happened to them. Each closes itself by a zero timer, so
 * the call returns without a user and the test reads the counts afterwards.
 */
#include "core/UdmControle.h"
#include "core/inicio.h"
#include "platform/desktop/termination.h"
#include "support/mensagem_recorder.h"
#include "support/modules.h"

#include <QThread>

#include <gtest/gtest.h>

#include <QTimer>

namespace core = velorin::core;
namespace db = velorin::db;
namespace desktop = velorin::desktop;
using velorin::test::MensagemRecorder;

namespace {

// Stand-ins for the login and main windows, counting what the start-up does with them.
struct Registro {
  int loginMostrado = 0;
  int principalCriada = 0;
  int principalMostrada = 0;
  bool sessaoAbertaNoLogin = false;
};

// Accepts with a logged-in user or rejects without one, depending on entra, which stands for a
// clerk who enters or closes the window.
class LoginDeTeste : public QDialog {
 public:
  LoginDeTeste(Registro& r, bool entra) : m_r(r), m_entra(entra) {}

 protected:
  void showEvent(QShowEvent* e) override {
    QDialog::showEvent(e);
    ++m_r.loginMostrado;
    // Noted while the window shows, because Dmdados is null again once ExecutarSistema has
    // returned.
    m_r.sessaoAbertaNoLogin = core::Dmdados && core::Dmdados->DataBase.isOpen();
    if (m_entra) core::DadosUsuario = {1, QStringLiteral("ADMIN"), true};
    QTimer::singleShot(0, this, [this] { m_entra ? accept() : reject(); });
  }

 private:
  Registro& m_r;
  bool m_entra;
};

class PrincipalDeTeste : public QWidget {
 public:
  // Creation and showing are counted apart because a rejected login still leaves the main window
  // created once but never shown.
  explicit PrincipalDeTeste(Registro& r) : m_r(r) { ++m_r.principalCriada; }

 protected:
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    ++m_r.principalMostrada;
    QTimer::singleShot(0, this, &QWidget::close);  // the user leaves at once
  }

 private:
  Registro& m_r;
};

class InicioTest : public velorin::test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(pasta.isValid());
  }
  core::JanelasDoSistema janelas(bool comLogin, bool entra) {
    core::JanelasDoSistema j;
    // Without comLogin the login factory stays empty, which is how the start-up is told that there
    // is no login window.
    if (comLogin) j.login = [this, entra] { return std::make_unique<LoginDeTeste>(r, entra); };
    j.principal = [this] { return std::make_unique<PrincipalDeTeste>(r); };
    return j;
  }
  int executar(const core::JanelasDoSistema& j, bool servidorBom = true) {
    db::ConnectionParams p = database->params();
    // Port 1 stands for a server that cannot be reached; only this copy of the parameters changes.
    if (!servidorBom) p.port = 1;
    return core::ExecutarSistema(j, [p] { return p; });
  }
  velorin::test::DataHome pasta;
  velorin::test::SessionState sessao;
  // The windows hold a reference to this record, so it must outlive the run of ExecutarSistema.
  Registro r;
};

TEST_F(InicioTest, a_login_opens_the_main_window_and_leaving_it_closes_the_session) {
  EXPECT_EQ(executar(janelas(true, true)), 0);
  EXPECT_EQ(r.loginMostrado, 1);
  EXPECT_TRUE(r.sessaoAbertaNoLogin);
  EXPECT_EQ(r.principalMostrada, 1);
  EXPECT_EQ(core::Dmdados, nullptr);
  EXPECT_EQ(core::DmControle, nullptr);
  EXPECT_EQ(otherSessions(), 0);
  EXPECT_FALSE(desktop::terminationRequested());
}

TEST_F(InicioTest, closing_the_login_window_ends_the_program_before_the_main_window_serves) {
  EXPECT_EQ(executar(janelas(true, false)), 0);
  EXPECT_EQ(r.loginMostrado, 1);
  EXPECT_EQ(r.principalCriada, 1);
  EXPECT_EQ(r.principalMostrada, 0);
  // The return value is 0 here as after a normal run; the termination request is what tells the
  // two apart.
  EXPECT_TRUE(desktop::terminationRequested());
  EXPECT_EQ(otherSessions(), 0);
}

TEST_F(InicioTest, without_a_login_window_the_start_goes_straight_on) {
  EXPECT_EQ(executar(janelas(false, false)), 0);
  EXPECT_EQ(r.principalMostrada, 1);
}

TEST_F(InicioTest, encerrar_after_a_failed_connection_shows_neither_window) {
  MensagemRecorder mensagens;
  // The failure box opens inside ExecutarSistema, so the answer must be waiting beforehand.
  mensagens.responder(MensagemRecorder::Resposta::BotaoPrincipal);
  EXPECT_EQ(executar(janelas(true, true), false), 0);
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  EXPECT_EQ(mensagens.mensagens()[0].botao, QStringLiteral("Encerrar"));
  EXPECT_EQ(r.loginMostrado, 0);
  EXPECT_EQ(r.principalMostrada, 0);
}

}  // namespace
