/*
 * Checks the message window through its public function Mensagem, which blocks until the window
 * ends. Each test therefore queues a handler first; it runs on the open window, acts on it and
 * copies what it saw into locals for checking after the call. A table of captions and actions
 * covers the buttons and keys, and a separate test covers layout, colours and the read-only text.
 */
#include "core/Umensagem.h"
#include "platform/desktop/termination.h"
#include "support/modal_helper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using velorin::core::Mensagem;
using velorin::core::TfrmMensagem;
using velorin::test::ModalHelper;
namespace desktop = velorin::desktop;

namespace {

enum class Acao { ClicaPrincipal, ClicaEncerrar, Esc, EnterNoTexto };

// One row of the table: the caption passed to Mensagem, the action done on the window and the
// three results expected. The name becomes the test's suffix.
struct CasoBotao {
  const char* name;
  const char* botao;
  Acao acao;
  bool encerrarVisivel;
  bool fecha;    // the action ends the dialog
  bool encerra;  // the action requests termination
};

class MensagemBotoesTest : public ::testing::TestWithParam<CasoBotao> {
 protected:
  // The termination request outlives the window, so it is cleared to keep one row from deciding
  // the result of the next.
  void TearDown() override { desktop::clearTerminationRequest(); }
};

TEST_P(MensagemBotoesTest, the_caption_chooses_what_the_action_does) {
  const CasoBotao& caso = GetParam();
  bool encerrarVisivel = false;
  bool aindaAberto = false;
  ModalHelper modal;
  modal.then<TfrmMensagem>([&](TfrmMensagem* m) {
    encerrarVisivel = m->btEncerrar->isVisible();
    ASSERT_TRUE(m->btOk->isVisible() && m->btOk->isEnabled());
    switch (caso.acao) {
      case Acao::ClicaPrincipal: QTest::mouseClick(m->btOk, Qt::LeftButton); break;
      case Acao::ClicaEncerrar:
        ASSERT_TRUE(m->btEncerrar->isVisible());
        QTest::mouseClick(m->btEncerrar, Qt::LeftButton);
        break;
      case Acao::Esc: QTest::keyClick(m->btOk, Qt::Key_Escape); break;
      case Acao::EnterNoTexto:
        // The focus goes to the text, so Return has to work from there and not only on the button.
        m->Msg->setFocus();
        QTest::keyClick(m->Msg, Qt::Key_Return);
        break;
    }
    // Read before the forced end below, so it tells whether the action alone closed the window.
    aindaAberto = m->isVisible();
    // Captions such as "Fechar" leave the window open, and without this Mensagem would never
    // return.
    if (aindaAberto) m->done(QDialog::Rejected);
  });
  Mensagem(QStringLiteral("Atenção"), QStringLiteral("Sem Acesso."), QString::fromUtf8(caso.botao));
  EXPECT_EQ(modal.ran(), 1);
  EXPECT_EQ(encerrarVisivel, caso.encerrarVisivel);
  EXPECT_EQ(!aindaAberto, caso.fecha);
  EXPECT_EQ(desktop::terminationRequested(), caso.encerra);
}

// Rows end with second button visible, window closed, termination requested. For "tentar" in lower
// case all three are false: no second button, and the click on the main one leaves the window
// open.
INSTANTIATE_TEST_SUITE_P(
    Casos, MensagemBotoesTest,
    ::testing::Values(
        CasoBotao{"ok_closes", "Ok", Acao::ClicaPrincipal, false, true, false},
        CasoBotao{"ok_enter_in_text_closes", "Ok", Acao::EnterNoTexto, false, true, false},
        CasoBotao{"ok_esc_closes", "Ok", Acao::Esc, false, true, false},
        CasoBotao{"encerrar_ends_program", "Encerrar", Acao::ClicaPrincipal, false, true, true},
        CasoBotao{"encerrar_enter_ends_program", "Encerrar", Acao::EnterNoTexto, false, true, true},
        CasoBotao{"encerrar_esc_only_closes", "Encerrar", Acao::Esc, false, true, false},
        CasoBotao{"tentar_closes", "Tentar", Acao::ClicaPrincipal, true, true, false},
        CasoBotao{"tentar_esc_closes", "Tentar", Acao::Esc, true, true, false},
        CasoBotao{"tentar_extra_button_ends_program", "Tentar", Acao::ClicaEncerrar, true, true, true},
        CasoBotao{"caption_is_case_sensitive", "tentar", Acao::ClicaPrincipal, false, false, false},
        CasoBotao{"unknown_caption_does_nothing", "Fechar", Acao::ClicaPrincipal, false, false, false}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(MensagemJanelaTest, draws_the_window_and_keeps_its_text_read_only) {
  // Each of the 40 copies ends in a carriage return, so the text has 40 full lines and an empty
  // last one, the 41 blocks expected below.
  const QString longo = QStringLiteral("Linha de aviso bastante comprida para ocupar espaço\r").repeated(40);
  ModalHelper modal;
  modal.then<TfrmMensagem>([&](TfrmMensagem* m) {
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Aviso"));
    EXPECT_EQ(m->size(), QSize(347, 276));
    EXPECT_EQ(m->minimumSize(), m->maximumSize()) << "fixed size";
    EXPECT_FALSE(m->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(m->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(m->Psuperior->text(), QStringLiteral("Houve Erro"));
    EXPECT_EQ(m->Psuperior->geometry(), QRect(0, 0, 347, 26));
    EXPECT_EQ(m->Psuperior->palette().color(QPalette::Window), QColor(Qt::red));
    // 252 + 24 = 276, so the lower band ends exactly at the window's bottom edge.
    EXPECT_EQ(m->PInferior->geometry(), QRect(0, 252, 347, 24));
    EXPECT_EQ(m->PInferior->palette().color(QPalette::Window), QColor(82, 173, 98));
    EXPECT_EQ(m->Msg->geometry(), QRect(0, 26, 347, 174));
    EXPECT_EQ(m->btOk->geometry(), QRect(128, 208, 89, 32));
    EXPECT_TRUE(m->btOk->isDefault());
    EXPECT_EQ(m->btOk->text(), QStringLiteral("Ok"));
    EXPECT_EQ(m->Msg->document()->blockCount(), 41) << "single carriage returns break the lines";
    EXPECT_GT(m->Msg->verticalScrollBar()->maximum(), 0) << "a long text scrolls";

    m->Msg->setFocus();
    QTest::keyClicks(m->Msg, QStringLiteral("xyz"));
    QTest::keyClick(m->Msg, Qt::Key_Backspace);
    // toPlainText separates blocks with line feeds, so the expected text has its carriage returns
    // replaced; otherwise it must be unchanged by the keys typed above.
    EXPECT_EQ(m->Msg->toPlainText(), QString(longo).replace(QLatin1Char('\r'), QLatin1Char('\n')));

    QCloseEvent fechar;
    // sendEvent delivers the event at once, so the next line already sees its effect.
    QApplication::sendEvent(m, &fechar);  // the title bar's close
    EXPECT_TRUE(m->isVisible());
    // The close event left the window open, so Escape ends it and lets Mensagem return.
    QTest::keyClick(m->Msg, Qt::Key_Escape);
  });
  Mensagem(QStringLiteral("Houve Erro"), longo, QStringLiteral("Ok"));
  EXPECT_EQ(modal.ran(), 1);
}

}  // namespace
