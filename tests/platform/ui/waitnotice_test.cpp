// The program while a statement waits for the server: repainting and timers go on, input goes
// nowhere, and after three seconds the notice offers to cancel.
#include "platform/ui/waitnotice.h"

#include "platform/ui/prompts.h"
#include "support/modal_helper.h"
#include "support/prompt_recorder.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace {

using velorin::db::DbError;
using velorin::ui::WaitNotice;

// A window of the program: an entry, and a label that counts its paint events.
class Janela : public QWidget {
 public:
  Janela() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(entrada = new QLineEdit);
    layout->addWidget(relogio = new Relogio);
  }
  struct Relogio : QLabel {
    int pinturas = 0;
    void paintEvent(QPaintEvent* e) override {
      ++pinturas;
      QLabel::paintEvent(e);
    }
  };
  QLineEdit* entrada;
  Relogio* relogio;
};

class Espera : public velorin::test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    aviso = std::make_unique<WaitNotice>(*session);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
  }
  void TearDown() override {
    aviso.reset();
    DbTest::TearDown();
  }
  // Runs `acao` every 50 ms while the test waits in a statement (the program's timers run then).
  void durante(std::function<void(qint64 ms)> acao) {
    relogioDoTeste.start();
    tique.setInterval(50);
    QObject::connect(&tique, &QTimer::timeout, [this, acao] { acao(relogioDoTeste.elapsed()); });
    tique.start();
  }

  Janela janela;
  std::unique_ptr<WaitNotice> aviso;
  QTimer tique;
  QElapsedTimer relogioDoTeste;
};

TEST_F(Espera, the_window_repaints_and_its_timers_run_but_input_goes_nowhere) {
  int tiques = 0;
  int pinturasAntes = -1;
  durante([&](qint64) {
    if (++tiques == 2) {
      pinturasAntes = janela.relogio->pinturas;
      janela.relogio->setText(QStringLiteral("10:00:01"));
      QTest::keyClick(janela.entrada, Qt::Key_X);
      QTest::mouseClick(janela.entrada, Qt::LeftButton);
    }
  });
  session->exec(QStringLiteral("select pg_sleep(1.2)"));
  tique.stop();
  EXPECT_GE(tiques, 10) << "the timers ran during the wait";
  ASSERT_GE(pinturasAntes, 0);
  EXPECT_GT(janela.relogio->pinturas, pinturasAntes) << "the window repainted during the wait";
  EXPECT_TRUE(janela.entrada->text().isEmpty()) << "a key typed during the wait is dropped, not kept";
  EXPECT_FALSE(aviso->isVisible()) << "no notice before three seconds";

  QTest::keyClick(janela.entrada, Qt::Key_X);
  EXPECT_EQ(janela.entrada->text(), QStringLiteral("x")) << "input reaches the window again after the wait";
}

struct Cancelamento {
  const char* name;
  std::function<void(WaitNotice&)> cancelar;
};
void PrintTo(const Cancelamento& c, std::ostream* os) { *os << c.name; }

class CancelarEspera : public Espera, public ::testing::WithParamInterface<Cancelamento> {};

TEST_P(CancelarEspera, after_three_seconds_the_notice_offers_cancelar_which_cancels_the_statement) {
  qint64 apareceu = -1;
  QString texto, botao;
  bool modal = false;
  durante([&](qint64 ms) {
    if (apareceu >= 0 || !aviso->isVisible()) return;
    apareceu = ms;
    texto = aviso->message->text();
    botao = aviso->cancelButton->text();
    modal = QApplication::activeModalWidget() == aviso.get();
    GetParam().cancelar(*aviso);
  });
  QElapsedTimer relogio;
  relogio.start();
  try {
    session->exec(QStringLiteral("select pg_sleep(30)"));
    FAIL() << "the statement was not cancelled";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isCancelled()) << e.what();
  }
  tique.stop();
  ASSERT_GE(apareceu, 0) << "the notice never showed";
  EXPECT_GE(apareceu, 3000);
  EXPECT_LT(apareceu, 5000);
  EXPECT_LT(relogio.elapsed(), apareceu + 3000) << "the cancel ended the statement";
  EXPECT_EQ(texto, QStringLiteral("Aguardando resposta do servidor…"));
  EXPECT_EQ(botao, QStringLiteral("Cancelar"));
  EXPECT_TRUE(modal) << "the notice is the one window that takes input";
  EXPECT_FALSE(aviso->isVisible());
  EXPECT_TRUE(session->isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CancelarEspera,
    ::testing::Values(
        Cancelamento{"click", [](WaitNotice& a) { QTest::mouseClick(a.cancelButton, Qt::LeftButton); }},
        Cancelamento{"esc", [](WaitNotice& a) { QTest::keyClick(&a, Qt::Key_Escape); }}),
    [](const auto& c) { return std::string(c.param.name); });

// A notice that a timer raises while a statement waits would hold the statement under its modal
// loop, with its OK dropped by the wait: it shows once the statement is over.
TEST_F(Espera, a_notice_raised_during_a_wait_shows_after_it) {
  velorin::test::PromptRecorder caixas;
  int mostradasNaEspera = -1;
  bool avisou = false;
  durante([&](qint64 ms) {
    if (avisou || ms < 100) return;
    avisou = true;
    velorin::ui::notice(QStringLiteral("O serviço de CEP não respondeu a tempo. Tente novamente."));
    mostradasNaEspera = static_cast<int>(caixas.prompts().size());
  });
  session->exec(QStringLiteral("select pg_sleep(0.5)"));
  tique.stop();
  ASSERT_TRUE(avisou) << "the timer ran during the wait";
  EXPECT_EQ(mostradasNaEspera, 0) << "no box while the statement waits";
  ASSERT_TRUE(velorin::test::waitFor([&] { return !caixas.prompts().empty(); }, 2000));
  EXPECT_EQ(caixas.texts(), QStringList{QStringLiteral("O serviço de CEP não respondeu a tempo. Tente novamente.")});
}

// A question cannot wait for its answer: its box opens above the wait and takes the user's click.
TEST_F(Espera, a_question_asked_during_a_wait_takes_the_users_answer) {
  velorin::ui::Prompts* antes = velorin::ui::setPrompts(nullptr);  // the platform's own boxes
  velorin::test::ModalHelper modal(5000);
  QString pergunta;
  modal.thenAny([&](QWidget* w) {
    auto* caixa = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(caixa, nullptr);
    pergunta = caixa->text();
    QTest::mouseClick(caixa->button(QMessageBox::Yes), Qt::LeftButton);
    // A click the wait dropped leaves the box open: it is closed later, so that the test fails
    // instead of hanging.
    QTimer::singleShot(3000, caixa, [caixa] { caixa->hide(); });
  });
  std::optional<bool> resposta;
  bool perguntou = false;
  durante([&](qint64 ms) {
    if (perguntou || ms < 100) return;
    perguntou = true;
    resposta = velorin::ui::confirm(QStringLiteral("Atenção"), QStringLiteral("Continuar?"));
  });
  session->exec(QStringLiteral("select pg_sleep(0.5)"));
  tique.stop();
  velorin::ui::setPrompts(antes);
  EXPECT_TRUE(modal.waitDone());
  EXPECT_EQ(pergunta, QStringLiteral("Continuar?"));
  EXPECT_EQ(resposta, std::optional<bool>(true)) << "the click during the wait answered the question";
}

}  // namespace
