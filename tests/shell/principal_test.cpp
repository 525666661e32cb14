/*
 * Drives the main window as a user would, with simulated clicks, keys and pointer moves, then
 * reads back its widgets, the recorded message boxes and prompts, and the state of the session.
 * The shared fixture inserts and logs in one user, holds the clock at a chosen moment and builds
 * the window without showing it, so that a test can add rights, documents or a screen factory
 * before the first show. Clicks that open a modal dialog return when that dialog ends, so whatever
 * closes the dialog must be in place before the click. The parameterised fixtures add tables of
 * cases for leaving the program, for the buttons guarded by rights and for the status line on
 * expiring documents.
 */
#include "access/Ulogin.h"
#include "access/passwords.h"
#include "core/UdmControle.h"
#include "core/Umensagem.h"
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "platform/desktop/termination.h"
#include "reports/UconrelAniversa.h"
#include "reports/UconrelDocsVencer.h"
#include "auditoria/auditoria.h"
#include "platform/ui/datebox.h"
#include "reports/Urelservidores.h"
#include "shell/UPrincipal.h"
#include "shell/ferramentas.h"
#include "support/fake_clock.h"
#include "support/mensagem_recorder.h"
#include "support/contrast.h"
#include "support/modal_helper.h"
#include "support/prompt_recorder.h"
#include "support/modules.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace acesso = velorin::access;
namespace core = velorin::core;
namespace db = velorin::db;
namespace desktop = velorin::desktop;
namespace shell = velorin::shell;
using velorin::db::Param;
using velorin::shell::Tfrmprincipal;
using velorin::test::MensagemRecorder;
using velorin::test::MensagemVista;
using velorin::test::ModalHelper;
using velorin::test::PromptRecorder;
using velorin::test::RecordedPrompt;
using velorin::test::waitFor;

namespace {

// A Monday, which the weekday text of the date line relies on. Periods of 30 days counted from
// here end on 20 January 2027, so they also cross the end of a year.
const QDate kInicio(2026, 12, 21);

// Ends every modal screen that opens (other than the message dialog, which its recorder answers)
// and notes its class: the registry screens open modally once they exist.
class FechaModais {
 public:
  // Polls every 10 ms. A modal dialog runs its own event loop, which still serves this timer, so
  // the click that opened the dialog can return. Create the object before that click.
  FechaModais() {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      auto* d = qobject_cast<QDialog*>(w);
      // The cast gives null both when no modal widget is open and when the modal widget is not a
      // dialog, so one test covers the two. The message dialog is left alone so that its recorder
      // can note its texts.
      if (!d || qobject_cast<core::TfrmMensagem*>(d)) return;
      abertas.append(QString::fromLatin1(d->metaObject()->className()));
      d->done(QDialog::Rejected);
    });
    m_timer.start();
  }
  // Class names in the order in which the dialogs were ended. An empty list after a click means
  // that no modal screen came up.
  QStringList abertas;

 private:
  // Declared after the list, hence destroyed before it: the connection that appends to the list
  // ends first.
  QTimer m_timer;
};

// Gives a test a logged-in user without any screen rights and a window that is built but still
// hidden.
class PrincipalTest : public velorin::test::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // A skip raised in the base SetUp returns from that function alone, so it is tested again here
    // before anything touches the database.
    if (IsSkipped()) return;
    // The lowest cost bcrypt accepts. The work doubles with each step, and a password is hashed
    // for every user a test creates.
    acesso::setBcryptCost(4);
    sessao.serverDate(kInicio);
    ana = servidor(QStringLiteral("ANA"), QStringLiteral("A"));
    sessao.logIn(ana, QStringLiteral("ANA"));
    // Switching users asks this factory for the login window. Each call builds a new one and
    // passes its ownership to the caller.
    core::DefinirJanelaLogin([] { return std::make_unique<acesso::TfrmLogin>(); });
    // Built after the session is set up, and left hidden because the first show already reads the
    // rights and counts the documents.
    frm = std::make_unique<Tfrmprincipal>();
  }
  void TearDown() override {
    // The pointer left over "Serviços" would switch the next test's window to its page.
    if (frm && frm->isVisible()) QTest::mouseMove(frm->Page);
    // The window is destroyed while what the base fixture provides is still there.
    frm.reset();
    // Screens that freed themselves on closing read as null here, and deleting null does nothing.
    // The others are freed by this loop.
    for (const QPointer<QWidget>& t : telas) delete t.data();
    ModulesTest::TearDown();
  }

  // Inserts a user whose nome and apelido are the same text, stores the password as a hash and
  // returns the generated codigo, which the login and the grants use to name the user.
  int servidor(const QString& apelido, const QString& senha) {
    return scalar(QStringLiteral("insert into servidores (nome, apelido, senha) values (:a, :a, :s) returning codigo"),
                  {{QStringLiteral("a"), Param::text(apelido)},
                   {QStringLiteral("s"), Param::text(acesso::hashPassword(senha))}})
        .toInt();
  }
  // Grants the opening right alone. Rights are read at the click, so a grant counts even while the
  // window is already showing.
  void permitir(int usuario, const QString& tela) { conceder(usuario, tela, {core::Acao::Abrir}); }
  // Shows the window and waits until it is really active, because the labels are filled on
  // activation. It returns void because the ASSERT macros leave a function without a value.
  void mostrar() {
    frm->show();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    QCoreApplication::processEvents();  // the first-show birthday check
  }
  // The check for visibility catches a button whose page is not the current one; a report button,
  // for example, needs a click on btRelatorio first.
  void clicar(QToolButton* b) {
    ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The key goes to the main window itself, whichever child has the focus.
  void tecla(Qt::Key k) { QTest::keyClick(frm.get(), k); }
  // Opens the system menu with F12 and chooses an entry, as the user does.
  void escolher(QAction* entrada) {
    tecla(Qt::Key_F12);
    ASSERT_TRUE(waitFor([&] { return frm->PMenu->isVisible(); }));
    // actionGeometry is in the menu's own coordinates, so the click is sent to the menu and not to
    // the main window.
    QTest::mouseClick(frm->PMenu, Qt::LeftButton, {}, frm->PMenu->actionGeometry(entrada).center());
  }
  // Logs in on the login window as the user does: the code, Tab, the password, "Entrar".
  static void entrar(acesso::TfrmLogin* f, int codigo, const QString& senha) {
    f->EditIdusuario->setFocus();
    // The typed code replaces whatever the field already holds instead of being added to it.
    f->EditIdusuario->selectAll();
    QTest::keyClicks(f->EditIdusuario, QString::number(codigo));
    QTest::keyClick(f->EditIdusuario, Qt::Key_Tab);
    QTest::keyClicks(f->EditSenha, senha);
    QTest::mouseClick(f->btEntrar, Qt::LeftButton);
  }
  // Ends a login window left open by a failed step (its close rule would keep it open for good).
  auto fechaLogin(acesso::TfrmLogin* f) {
    // Runs when the login handler returns, including an early return from a failed ASSERT. If the
    // login is still open and no termination was asked for, it records a failure and requests
    // termination, so the run does not hang. Keep the guard in a named variable: a discarded one
    // would fire at once, before the login steps.
    return qScopeGuard([this, f] {
      if (!f->isVisible() || desktop::terminationRequested()) return;
      ADD_FAILURE() << "the login did not close: " << ::testing::PrintToString(prompts.texts());
      desktop::requestTermination();
    });
  }
  // The marker's horizontal position, which tells the sections apart: 80 for the registry page,
  // 230 or 223 for the reports, 781 for the services.
  int marcador() const { return frm->lbPosicao->x(); }
  // A stand-in staff record screen.
  void comTelaServidor() {
    // Replaces the factory of the staff screen by one that makes plain widgets. The title is built
    // before the widget is appended, so the first is "SERVIDOR 1" and the second "SERVIDOR 2".
    frm->FabricaServidor = [this] {
      auto* w = new QWidget;
      w->setWindowTitle(QStringLiteral("SERVIDOR %1").arg(telas.size() + 1));
      telas.append(w);
      return w;
    };
  }

  // One second before midnight, so a single step changes the day. As a member it is in place
  // before SetUp builds the window, and it outlives the window.
  velorin::test::FakeClock relogio{QDateTime(kInicio, QTime(23, 59, 59))};
  // Notes the confirmations and errors that would otherwise wait for a user. Where a question is
  // expected, its answer is set before the action that raises it.
  PromptRecorder prompts;
  MensagemRecorder mensagens;
  std::unique_ptr<Tfrmprincipal> frm;
  QList<QPointer<QWidget>> telas;
  // The codigo of the logged-in user, set by SetUp.
  int ana = 0;
};

TEST_F(PrincipalTest, the_window_and_its_labels_at_activation) {
  EXPECT_EQ(frm->windowTitle(), QStringLiteral("Velorin"));
  // Both global ways to reach the window already hold it after construction, before it is shown.
  EXPECT_EQ(shell::frmprincipal, frm.get());
  EXPECT_EQ(core::JanelaPrincipal(), frm.get());
  mostrar();
  EXPECT_EQ(frm->windowTitle(), QStringLiteral("VELORIN | MENU"));
  EXPECT_EQ(frm->size(), QSize(908, 587));
  // Equal limits mean that the user cannot resize the window, so the fixed positions below can be
  // compared exactly.
  EXPECT_EQ(frm->minimumSize(), frm->maximumSize());
  EXPECT_EQ(frm->lbUsuario->text(), QStringLiteral("ANA"));
  EXPECT_TRUE(frm->lbEmpresa->text().isEmpty()) << "DadosEmpresa is never filled";
  EXPECT_TRUE(frm->lbIP->text().isEmpty());
  EXPECT_FALSE(frm->Label1->isVisible());
  EXPECT_FALSE(frm->btRelFuncionario1->isVisible());
  EXPECT_EQ(frm->btMenu->toolTip(), QStringLiteral("Menu do Sistema"));
  EXPECT_EQ(frm->btTrocarUsuario->toolTip(), QStringLiteral("Trocar Usuário"));
  EXPECT_EQ(frm->btTipoDoc->toolTip(), QStringLiteral("Cadastrar Tipo de Documento"));
  EXPECT_EQ(frm->Page->currentWidget(), frm->Tabcadastro);
  EXPECT_EQ(frm->lbPosicao->pos(), QPoint(80, 28));
  for (QToolButton* b : {frm->btCadFunc, frm->btCadEmpresa, frm->btCadSetor, frm->btCadCargo, frm->btTipoDoc}) {
    EXPECT_EQ(b->size(), QSize(110, 100));
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(b->icon().isNull());
  }
  EXPECT_EQ(frm->btCadCargo->pos(), QPoint(384, 16));

  // Every activation takes the labels afresh.
  core::DadosUsuario.Nome = QStringLiteral("OUTRO");
  // Takes the activation away, so that the main window can receive a second one.
  QWidget outra;
  outra.show();
  outra.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
  // Spoils the title on purpose. Without this the title from the first activation would still
  // match, and the check would prove nothing.
  frm->setWindowTitle(QStringLiteral("x"));
  frm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  EXPECT_EQ(frm->windowTitle(), QStringLiteral("VELORIN | MENU"));
  EXPECT_EQ(frm->lbUsuario->text(), QStringLiteral("OUTRO"));
}

// Showing the reports page puts the marker at 230, while a click that does not change the page
// leaves it at 223. The services page is reached by moving the pointer over its button.
TEST_F(PrincipalTest, the_page_marker_follows_the_sections_with_the_223_quirk) {
  mostrar();
  ASSERT_EQ(marcador(), 80);
  clicar(frm->btRelatorio);
  EXPECT_EQ(frm->Page->currentWidget(), frm->TabRelatorio);
  EXPECT_EQ(marcador(), 230);
  clicar(frm->btRelatorio);  // already active: the page does not show again
  EXPECT_EQ(marcador(), 223);
  QTest::mouseMove(frm->btServicos);
  ASSERT_TRUE(waitFor([&] { return frm->Page->currentWidget() == frm->TabServico; }));
  EXPECT_EQ(marcador(), 781);
  clicar(frm->btCadastro);
  EXPECT_EQ(frm->Page->currentWidget(), frm->Tabcadastro);
  EXPECT_EQ(marcador(), 80);
  EXPECT_EQ(frm->lbPosicao->y(), 28);
  clicar(frm->btServicos);  // a click does nothing of its own
  EXPECT_EQ(frm->Page->currentWidget(), frm->Tabcadastro);
}

TEST_F(PrincipalTest, the_top_bar_keeps_its_text_and_picture_readable_under_the_pointer_and_pressed) {
  mostrar();
  for (QToolButton* b : {frm->btCadastro, frm->btRelatorio, frm->btServicos, frm->btMenu}) {
    SCOPED_TRACE(b->objectName().toStdString());
    // Inside the button's edge, where a frame may be drawn: the text and picture live there.
    const auto foto = [&] {
      return frm->grab(QRect(b->mapTo(frm.get(), QPoint(0, 0)), b->size()).adjusted(3, 3, -3, -3)).toImage();
    };
    QTest::mouseMove(frm->Page);
    // The enter and leave state changes as events are processed, so the picture must wait for it;
    // otherwise it could show the previous state.
    ASSERT_TRUE(waitFor([&] { return !b->underMouse(); }));
    const velorin::test::Appearance normal = velorin::test::appearance(foto(), 4.5);
    QTest::mouseMove(b);
    ASSERT_TRUE(waitFor([&] { return b->underMouse(); }));
    const velorin::test::Appearance sobre = velorin::test::appearance(foto(), 4.5);
    QTest::mousePress(b, Qt::LeftButton);
    ASSERT_TRUE(b->isDown());
    const velorin::test::Appearance pressionado = velorin::test::appearance(foto(), 4.5);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-10, -10));  // released outside: no click
    // The text or picture stands out at rest, and keeps at least half of that under the pointer
    // and pressed.
    ASSERT_GE(normal.readable, 60) << "at rest, on " << normal.background.name().toStdString();
    for (const auto& [estado, a] : {std::pair{"hover", sobre}, std::pair{"pressed", pressionado}})
      EXPECT_GE(a.readable, normal.readable / 2) << estado << " on " << a.background.name().toStdString();
    EXPECT_NE(sobre.background, normal.background) << "the pointer still shows on the button";
    EXPECT_NE(pressionado.background, sobre.background) << "and so does a press";
  }
  // The press on the menu button ended outside it, so it must not have opened the menu.
  EXPECT_FALSE(frm->PMenu->isVisible());
}

TEST_F(PrincipalTest, up_and_down_scroll_the_active_page_within_0_and_999) {
  mostrar();
  ASSERT_EQ(frm->ScrollBoxCad->posicao(), 0);
  tecla(Qt::Key_Up);
  EXPECT_EQ(frm->ScrollBoxCad->posicao(), 0);
  tecla(Qt::Key_Down);
  EXPECT_EQ(frm->ScrollBoxCad->posicao(), 5);
  // Measured when the page is already scrolled by 5, so the next key accounts for exactly 5 more
  // pixels.
  const QPoint antes = frm->btCadFunc->mapTo(frm.get(), QPoint(0, 0));
  tecla(Qt::Key_Down);
  EXPECT_EQ(frm->btCadFunc->mapTo(frm.get(), QPoint(0, 0)), antes - QPoint(0, 5)) << "the buttons move";
  // The page stands at 10 here, and 200 steps of 5 would take it to 1010. It stops at 999, which
  // is not a multiple of 5, and the next Up therefore gives 994.
  for (int i = 0; i < 200; ++i) tecla(Qt::Key_Down);
  EXPECT_EQ(frm->ScrollBoxCad->posicao(), 999);
  tecla(Qt::Key_Up);
  EXPECT_EQ(frm->ScrollBoxCad->posicao(), 994);
  // The keys act on the page in front, and each page keeps its own position: the reports start
  // from 0 while the registry page stays at 994.
  clicar(frm->btRelatorio);
  tecla(Qt::Key_Down);
  EXPECT_EQ(frm->ScrollBoxRel->posicao(), 5);
  EXPECT_EQ(frm->ScrollBoxCad->posicao(), 994);
}

enum class Saida { Esc, CloseBox, MenuSair };

// One way of asking to leave, paired with one answer.
struct CasoSaida {
  // Becomes the end of the test's name, so it must be unique in its table and made of letters,
  // digits and underscores.
  const char* name;
  Saida pedido;
  // The answer given and also the expected outcome: true means that the window is gone and
  // termination is requested, false that neither happened.
  bool sim;
};

class PrincipalSaidaTest : public PrincipalTest, public ::testing::WithParamInterface<CasoSaida> {};

TEST_P(PrincipalSaidaTest, leaving_asks_first_and_only_no_keeps_the_window) {
  mostrar();
  // Set before the request, because the question is asked and answered while the key, close or
  // menu call is still running.
  GetParam().sim ? prompts.answerYes() : prompts.answerNo();
  switch (GetParam().pedido) {
    case Saida::Esc: tecla(Qt::Key_Escape); break;
    case Saida::CloseBox: frm->close(); break;
    case Saida::MenuSair: escolher(frm->MenuItem2); break;
  }
  // Exactly one question: after a Yes the window closes, and that closing must not ask again.
  ASSERT_EQ(prompts.prompts().size(), 1u);
  const RecordedPrompt& p = prompts.prompts()[0];
  EXPECT_EQ(p.kind, RecordedPrompt::Kind::Confirmation);
  EXPECT_EQ(p.title, QStringLiteral("Encerrar Aplicação"));
  EXPECT_EQ(p.text, QStringLiteral("Deseja Sair do Sistema?"));
  EXPECT_EQ(frm->isVisible(), !GetParam().sim);
  EXPECT_EQ(desktop::terminationRequested(), GetParam().sim);
}

INSTANTIATE_TEST_SUITE_P(Casos, PrincipalSaidaTest,
                         ::testing::Values(CasoSaida{"esc_no", Saida::Esc, false}, CasoSaida{"esc_yes", Saida::Esc, true},
                                           CasoSaida{"close_box_yes", Saida::CloseBox, true},
                                           CasoSaida{"menu_sair_no", Saida::MenuSair, false},
                                           CasoSaida{"menu_sair_yes", Saida::MenuSair, true}),
                         [](const ::testing::TestParamInfo<CasoSaida>& caso) { return std::string(caso.param.name); });

TEST_F(PrincipalTest, the_system_menu_opens_with_its_entries_in_order) {
  mostrar();
  tecla(Qt::Key_F12);
  ASSERT_TRUE(waitFor([&] { return frm->PMenu->isVisible(); }));
  QStringList entradas;
  for (QAction* a : frm->PMenu->actions()) {
    // Separators become "-", so one comparison checks the texts, their order and the grouping.
    entradas.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    if (!a->isSeparator()) {
      EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    }
  }
  EXPECT_EQ(entradas, (QStringList{QStringLiteral("Trocar Usuário"), QStringLiteral("Usuários Online"),
                                   QStringLiteral("-"), QStringLiteral("Forçar Novo Atualização"),
                                   QStringLiteral("Desfazer Ultima Atualização"), QStringLiteral("-"),
                                   QStringLiteral("Importar Dados"), QStringLiteral("Exportar Dados"),
                                   QStringLiteral("-"), QStringLiteral("Configurar Servidor de Email"),
                                   QStringLiteral("Solicitar Suporte Remoto"), QStringLiteral("-"),
                                   QStringLiteral("Minimizar Sistema"), QStringLiteral("Sair do Sistema")}));
  // Closed first, so that the button is seen to open the menu and does not merely find it open.
  QTest::keyClick(frm->PMenu, Qt::Key_Escape);
  EXPECT_TRUE(waitFor([&] { return !frm->PMenu->isVisible(); }));
  clicar(frm->btMenu);
  EXPECT_TRUE(waitFor([&] { return frm->PMenu->isVisible(); })) << "the menu button opens it too";
  QTest::keyClick(frm->PMenu, Qt::Key_Escape);
}

TEST_F(PrincipalTest, entries_without_an_action_are_disabled_and_do_nothing) {
  mostrar();
  for (QAction* a : {frm->btMenuTrocarUser, frm->MenuItem6, frm->MenuItem9, frm->MenuItem4, frm->MenuItem2})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  for (QAction* a : {frm->btUsuarioOnline, frm->btMForcarAtu, frm->MenuItem8, frm->MenuItem11, frm->MenuItem1}) {
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    escolher(a);
    // A click on a disabled entry can leave the menu up. Closing it lets the next F12 open it
    // afresh.
    QTest::keyClick(frm->PMenu, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !frm->PMenu->isVisible(); })) << a->text().toStdString();
  }
  // Together these rule out a question, an error, a message box, a closed window and a requested
  // exit as effects of the disabled entries.
  EXPECT_TRUE(prompts.prompts().empty()) << ::testing::PrintToString(prompts.texts());
  EXPECT_TRUE(mensagens.mensagens().empty());
  EXPECT_TRUE(frm->isVisible());
  EXPECT_FALSE(desktop::terminationRequested());
}

TEST_F(PrincipalTest, minimizar_sends_the_application_to_the_task_bar) {
  mostrar();
  escolher(frm->MenuItem4);
  // The window system may report the new state a little later, hence the wait.
  EXPECT_TRUE(waitFor([&] { return frm->isMinimized(); }));
}

// Pairs a guarded button with the screen name under which its right is stored.
struct CasoPortao {
  const char* name;
  // Must match the stored name letter for letter: "frmsecretaria" is all in lower case while
  // "frmSetor" is not.
  const char* tela;
  // A pointer to member, because the table of cases is built before any window exists; the test
  // applies it to its own window.
  QToolButton* Tfrmprincipal::*botao;
};

class PrincipalPortaoTest : public PrincipalTest, public ::testing::WithParamInterface<CasoPortao> {};

TEST_P(PrincipalPortaoTest, a_screen_opens_only_with_the_right_to_open_it) {
  comTelaServidor();
  mostrar();
  // Must exist before the first click: a screen that opens modally would otherwise block the
  // click.
  FechaModais modais;
  QToolButton* botao = (*frm).*(GetParam().botao);
  // Rights of another screen and of another user do not count.
  const int beto = servidor(QStringLiteral("BETO"), QStringLiteral("B"));
  permitir(beto, QString::fromLatin1(GetParam().tela));
  permitir(ana, QStringLiteral("frmOutra"));
  clicar(botao);
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  const MensagemVista& m = mensagens.mensagens()[0];
  EXPECT_EQ(m.titulo, QStringLiteral("Atenção"));
  EXPECT_EQ(m.texto, QStringLiteral("Sem Acesso."));
  EXPECT_EQ(m.botao, QStringLiteral("Ok"));
  EXPECT_TRUE(modais.abertas.isEmpty()) << ::testing::PrintToString(modais.abertas);
  // The staff screen is not modal, so modais cannot notice it; the list filled by the factory
  // does.
  EXPECT_TRUE(telas.isEmpty());

  // A right granted now counts at the next click.
  permitir(ana, QString::fromLatin1(GetParam().tela));
  // Drops the refusal already checked, so that what follows speaks for the second click alone.
  mensagens.clear();
  clicar(botao);
  EXPECT_TRUE(mensagens.mensagens().empty());
  EXPECT_TRUE(prompts.prompts().empty()) << ::testing::PrintToString(prompts.texts());
}

INSTANTIATE_TEST_SUITE_P(
    Botoes, PrincipalPortaoTest,
    ::testing::Values(CasoPortao{"servidor", "frmServidor", &Tfrmprincipal::btCadFunc},
                      CasoPortao{"secretaria", "frmsecretaria", &Tfrmprincipal::btCadEmpresa},
                      CasoPortao{"setor", "frmSetor", &Tfrmprincipal::btCadSetor},
                      CasoPortao{"cargo", "frmCargo", &Tfrmprincipal::btCadCargo},
                      CasoPortao{"tipo_docs", "frmtipodoc", &Tfrmprincipal::btTipoDoc}),
    [](const ::testing::TestParamInfo<CasoPortao>& caso) { return std::string(caso.param.name); });

TEST_F(PrincipalTest, each_click_on_servidor_opens_another_staff_screen_beside_the_main_window) {
  comTelaServidor();
  permitir(ana, QStringLiteral("frmServidor"));
  mostrar();
  clicar(frm->btCadFunc);
  clicar(frm->btCadFunc);
  ASSERT_EQ(telas.size(), 2);
  EXPECT_NE(telas[0], telas[1]);
  EXPECT_TRUE(telas[0]->isVisible() && telas[1]->isVisible());
  EXPECT_FALSE(telas[0]->isModal());
  EXPECT_TRUE(telas[0]->testAttribute(Qt::WA_DeleteOnClose));
  telas[0]->close();
  // WA_DeleteOnClose frees the widget through a deferred delete event. Sending that event here
  // makes the deletion happen now, so the pointer can be checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(telas[0].isNull()) << "a closed screen frees itself";
  EXPECT_TRUE(telas[1]->isVisible());
}

TEST_F(PrincipalTest, the_reports_are_not_gated) {
  // With no rights stored at all, the reports that open below cannot owe it to a grant.
  ASSERT_EQ(scalar(QStringLiteral("select count(*) from acessos")).toInt(), 0);
  mostrar();
  clicar(frm->btRelatorio);
  ModalHelper modal;
  // Queued before the click, which returns once this handler has ended the dialog.
  modal.then<velorin::reports::TfrmRelServidor>([](velorin::reports::TfrmRelServidor* r) { r->done(QDialog::Rejected); });
  clicar(frm->btRelPacientes1);
  modal.then<velorin::reports::TfrmAniversariantes>(
      [](velorin::reports::TfrmAniversariantes* r) { r->done(QDialog::Rejected); });
  clicar(frm->btRelAniversariantes);
  EXPECT_TRUE(modal.waitDone());
  EXPECT_TRUE(mensagens.mensagens().empty());
}

TEST_F(PrincipalTest, a_failed_check_is_reported_and_opens_nothing) {
  mostrar();
  // Makes the query for the right fail. It is dropped after the first show, so the single error
  // counted below comes from the click. A failed query has to appear as an error and not as "Sem
  // Acesso.".
  sql(QStringLiteral("drop table acessos"));
  clicar(frm->btCadCargo);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Error);
  EXPECT_TRUE(prompts.prompts()[0].text.contains(QStringLiteral("acessos"))) << prompts.prompts()[0].text.toStdString();
  EXPECT_TRUE(mensagens.mensagens().empty());
  EXPECT_TRUE(frm->isVisible());
}

TEST_F(PrincipalTest, the_clock_passes_midnight_while_the_date_line_keeps_the_start_date) {
  mostrar();
  EXPECT_EQ(frm->lbData->text(), QStringLiteral("23:59:59"));
  EXPECT_EQ(frm->lbSemana->text(), QStringLiteral("segunda-feira 21 dezembro de 2026"));
  // Turns 23:59:59 into 00:00:00 of the next day. The label follows at the next tick of the
  // window's own timer, which runs in real time every 1000 ms, hence the wait.
  relogio.advanceSeconds(1);
  ASSERT_TRUE(waitFor([&] { return frm->lbData->text() == QStringLiteral("00:00:00"); }, 5000))
      << frm->lbData->text().toStdString();
  // The time already belongs to the 22nd, yet the date line must go on showing the 21st.
  EXPECT_EQ(frm->lbSemana->text(), QStringLiteral("segunda-feira 21 dezembro de 2026"));
  EXPECT_EQ(frm->TimerHora.interval(), 1000);
}

TEST_F(PrincipalTest, the_ticker_starts_beyond_the_right_edge_and_moves_left_by_its_length) {
  EXPECT_FALSE(frm->TimerLetreiro.isActive()) << "stopped until the first show";
  EXPECT_TRUE(frm->TimerHora.isActive()) << "the clock runs from the creation";
  mostrar();
  EXPECT_EQ(frm->lbLetriro->text(), QStringLiteral("Bem Vindo ao Sistema Velorin"));
  EXPECT_EQ(frm->TimerLetreiro.interval(), 600);
  const int inicio = frm->lbLetriro->x();
  // At an x equal to the panel's width the text starts just outside the panel, on the right.
  EXPECT_EQ(inicio, frm->PLetreiro->width());
  ASSERT_TRUE(waitFor([&] { return frm->lbLetriro->x() != inicio; }, 5000));
  // One step is the number of characters in the text, 28 for "Bem Vindo ao Sistema Velorin". The
  // next step is 600 ms away, so a single step is seen here.
  EXPECT_EQ(frm->lbLetriro->x(), inicio - 28);
  // Its text lies whole within the window, above the bottom edge that cuts its panel.
  const QRect texto(frm->lbLetriro->mapTo(frm.get(), QPoint(0, 0)), frm->lbLetriro->size());
  EXPECT_GE(texto.height(), frm->lbLetriro->fontMetrics().height());
  EXPECT_LE(texto.bottom(), frm->rect().bottom());
  EXPECT_GE(texto.top(), frm->PanelInferior->mapTo(frm.get(), QPoint(0, 0)).y() + frm->PLetreiro->y());
}

TEST_F(PrincipalTest, switching_users_closes_the_staff_screens_and_shows_the_new_user) {
  comTelaServidor();
  permitir(ana, QStringLiteral("frmServidor"));
  const int beto = servidor(QStringLiteral("BETO"), QStringLiteral("B"));
  // The two users hold opposite rights: ana may open the staff screen and beto the cargo screen.
  // After the switch the same two buttons must therefore answer the other way round.
  permitir(beto, QStringLiteral("frmCargo"));
  mostrar();
  clicar(frm->btCadFunc);
  clicar(frm->btCadFunc);
  ASSERT_EQ(telas.size(), 2);
  bool fechadas = false;
  bool recusouFechar = false;
  ModalHelper modal;
  modal.then<acesso::TfrmLogin>([&](acesso::TfrmLogin* f) {
    // Taken before the first ASSERT, so that an early return is covered too.
    const auto fecha = fechaLogin(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // Looked at from inside the login, the moment that matters. A closed screen may already be
    // destroyed or be hidden and waiting for its deletion, so both count.
    fechadas = (!telas[0] || !telas[0]->isVisible()) && (!telas[1] || !telas[1]->isVisible());
    f->close();
    recusouFechar = f->isVisible();
    // The stored password is "B" and the keys typed are "b": the login is expected to succeed with
    // the lower-case letter.
    entrar(f, beto, QStringLiteral("b"));
  });
  clicar(frm->btTrocarUsuario);
  ASSERT_TRUE(modal.waitDone());
  EXPECT_TRUE(fechadas) << "the staff screens close before the login shows";
  EXPECT_TRUE(recusouFechar) << "the login cannot be left without a login";
  EXPECT_EQ(core::DadosUsuario.Codigo, beto);
  EXPECT_TRUE(core::DadosUsuario.Logado);
  EXPECT_EQ(frm->lbUsuario->text(), QStringLiteral("BETO")) << "at once, without an activation";
  EXPECT_FALSE(desktop::terminationRequested());

  // Beto's rights from now on.
  mensagens.clear();
  FechaModais modais;
  clicar(frm->btCadFunc);
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  EXPECT_EQ(telas.size(), 2);
  clicar(frm->btCadCargo);
  // Still the one refusal from the staff button: the cargo button added none, because beto holds
  // that right.
  EXPECT_EQ(mensagens.mensagens().size(), 1u);
}

TEST_F(PrincipalTest, a_wrong_password_while_switching_users_ends_the_program) {
  mostrar();
  ModalHelper modal;
  modal.then<acesso::TfrmLogin>([&](acesso::TfrmLogin* f) {
    const auto fecha = fechaLogin(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // A valid code with a wrong password. One failed attempt is enough to end the program, so the
    // guard above finds termination requested and does nothing.
    entrar(f, ana, QStringLiteral("errada"));
  });
  escolher(frm->btMenuTrocarUser);
  ASSERT_TRUE(modal.waitDone());
  EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Usuário ou Senha Invalído.")});
  EXPECT_TRUE(desktop::terminationRequested());
  // The earlier login of ana does not survive the failed switch.
  EXPECT_FALSE(core::DadosUsuario.Logado);
}

// ---- documents about to expire ------------------------------------------------------------------

TEST_F(PrincipalTest, documentos_a_vencer_opens_only_with_its_right) {
  mostrar();
  clicar(frm->btRelatorio);
  ASSERT_EQ(frm->btRelDocsVencer->text(), QStringLiteral("Documentos a Vencer"));
  EXPECT_GE(frm->btRelDocsVencer->width(), frm->btRelDocsVencer->sizeHint().width()) << "the caption fits";
  EXPECT_EQ(frm->btRelDocsVencer->geometry(), QRect(264, 8, 110, 100));
  {
    // Confined to this block on purpose: if it lived on, its timer could reject the dialog opened
    // below before the handler had looked at it.
    FechaModais modais;
    permitir(ana, QStringLiteral("frmDocsvencer"));  // another screen name: case counts
    clicar(frm->btRelDocsVencer);
    ASSERT_EQ(mensagens.mensagens().size(), 1u);
    EXPECT_EQ(mensagens.mensagens()[0].texto, QStringLiteral("Sem Acesso."));
    EXPECT_TRUE(modais.abertas.isEmpty()) << ::testing::PrintToString(modais.abertas);
  }
  permitir(ana, QStringLiteral("frmDocsVencer"));
  mensagens.clear();
  ModalHelper modal;
  // Starts as false, so a handler that did not run fails the check as well.
  bool periodo = false;
  modal.then<velorin::reports::TfrmDocsVencer>([&](velorin::reports::TfrmDocsVencer* r) {
    periodo = r->DataInicial->date() == kInicio && r->Datafinal->date() == kInicio.addDays(30);
    r->done(QDialog::Rejected);
  });
  clicar(frm->btRelDocsVencer);
  EXPECT_TRUE(modal.waitDone());
  EXPECT_TRUE(periodo) << "today, by the workstation's clock, to 30 days on";
  EXPECT_TRUE(mensagens.mensagens().empty());
}

// ---- the audit trail ---------------------------------------------------------------------------

TEST_F(PrincipalTest, auditoria_on_the_services_page_opens_only_with_its_right) {
  mostrar();
  // The services page opens when the pointer comes over its button; a click would not switch to
  // it.
  QTest::mouseMove(frm->btServicos);
  ASSERT_TRUE(waitFor([&] { return frm->btAuditoria->isVisible(); }));
  EXPECT_EQ(frm->btAuditoria->text(), QStringLiteral("Auditoria"));
  {
    FechaModais modais;
    clicar(frm->btAuditoria);
    ASSERT_EQ(mensagens.mensagens().size(), 1u);
    EXPECT_EQ(mensagens.mensagens()[0].texto, QStringLiteral("Sem Acesso."));
    EXPECT_TRUE(modais.abertas.isEmpty()) << ::testing::PrintToString(modais.abertas);
  }
  permitir(ana, QStringLiteral("frmAuditoria"));
  mensagens.clear();
  ModalHelper modal;
  bool aberta = false;
  modal.then<velorin::auditoria::TfrmAuditoria>([&](velorin::auditoria::TfrmAuditoria* a) {
    // Besides the title, the final date must already be filled in when the screen opens.
    aberta = a->windowTitle() == QStringLiteral("Auditoria") && !a->DataFinal->date().isNull();
    a->done(QDialog::Rejected);
  });
  clicar(frm->btAuditoria);
  EXPECT_TRUE(modal.waitDone());
  EXPECT_TRUE(aberta);
  EXPECT_TRUE(mensagens.mensagens().empty());
}

// The status line after login: how many documents expire from today to 30 days on, for a user who
// may open their list; nothing when none does, and never a box.
struct CasoVencimentos {
  // Names the test case and is also what a failure prints for the parameter.
  const char* name;
  QList<int> dias;  // validities, counted from today
  // Whether the user holds the right to open the list of expiring documents, without which the
  // line stays hidden.
  bool direito;
  QString texto;    // empty: the line is not shown
};
// GoogleTest finds this by the namespace of its argument, so it must stay in the same namespace as
// the type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const CasoVencimentos& c, std::ostream* os) { *os << c.name; }

class Vencimentos : public PrincipalTest, public ::testing::WithParamInterface<CasoVencimentos> {};

TEST_P(Vencimentos, the_status_line_counts_the_documents_expiring_in_30_days) {
  const CasoVencimentos& c = GetParam();
  // The documents, and the right below, go in before the window is shown, because the first show
  // takes the count.
  for (int d : c.dias)
    sql(QStringLiteral("insert into docs (idsvr, nome, ext, validade) values (:s, 'CNH', '.pdf', :v)"),
        {{QStringLiteral("s"), Param::integer(ana)}, {QStringLiteral("v"), Param::date(kInicio.addDays(d))}});
  if (c.direito) permitir(ana, QStringLiteral("frmDocsVencer"));
  mostrar();
  EXPECT_EQ(frm->lbVencimentos->isVisible(), !c.texto.isEmpty());
  // A hidden line must be empty as well, so no old count stays behind in it.
  EXPECT_EQ(frm->lbVencimentos->text(), c.texto);
  if (!c.texto.isEmpty()) {
    EXPECT_GE(frm->lbVencimentos->width(), frm->lbVencimentos->sizeHint().width()) << "the line is not cut";
  }
  EXPECT_TRUE(prompts.prompts().empty()) << ::testing::PrintToString(prompts.texts());
  EXPECT_TRUE(mensagens.mensagens().empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no pop-up";
}

// Both ends of the period count. In the first case the validities are 20 and 21 December, 20 and
// 21 January; the two in the middle are within it, which gives "2 documentos".
INSTANTIATE_TEST_SUITE_P(
    Documentos, Vencimentos,
    ::testing::Values(
        CasoVencimentos{"today_and_30_days_on_counted_not_yesterday_nor_31", {-1, 0, 30, 31}, true,
                        QStringLiteral("2 documentos vencem em 30 dias")},
        CasoVencimentos{"none_in_30_days_no_line", {-5, 31}, true, {}},
        CasoVencimentos{"without_the_right_no_line", {0, 1, 2}, false, {}}),
    [](const auto& c) { return std::string(c.param.name); });

// The main window is activated at every switch between windows: the count is read again once a
// minute at most, not at each switch.
TEST_F(PrincipalTest, switching_back_to_the_main_window_counts_again_once_a_minute_at_most) {
  // Noon in place of the fixture's 23:59:59, so that the 61 seconds added later do not reach the
  // next day and shift the period.
  relogio.set(QDateTime(kInicio, QTime(12, 0)));
  permitir(ana, QStringLiteral("frmDocsVencer"));
  mostrar();
  ASSERT_FALSE(frm->lbVencimentos->isVisible());
  // Inserted after the first count found nothing, so the line can show it only if the count is
  // taken again.
  sql(QStringLiteral("insert into docs (idsvr, nome, ext, validade) values (:s, 'CNH', '.pdf', :v)"),
      {{QStringLiteral("s"), Param::integer(ana)}, {QStringLiteral("v"), Param::date(kInicio.addDays(3))}});
  QWidget outra;
  // Gives the activation to another window and back, which is what sets off a possible new count.
  const auto voltar = [&] {
    outra.show();
    outra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  };
  voltar();
  EXPECT_FALSE(frm->lbVencimentos->isVisible()) << "not read again within the minute";
  // The clock had stood still until here, so the first return fell within the same minute. At 61
  // seconds the limit has passed.
  relogio.advanceSeconds(61);
  voltar();
  // The wording is the same for a single document; the number alone changes.
  EXPECT_EQ(frm->lbVencimentos->text(), QStringLiteral("1 documentos vencem em 30 dias"));
}

TEST_F(PrincipalTest, a_click_on_the_status_line_opens_the_list_and_its_count_follows) {
  // The generated idgeral is kept so that the handler can change this very document.
  const int doc = sql(QStringLiteral("insert into docs (idsvr, nome, ext, validade) values (:s, 'CNH', '.pdf', :v)"
                                     " returning idgeral"),
                      {{QStringLiteral("s"), Param::integer(ana)}, {QStringLiteral("v"), Param::date(kInicio.addDays(3))}})
                      .value(0, 0)
                      .toInt();
  permitir(ana, QStringLiteral("frmDocsVencer"));
  mostrar();
  ASSERT_EQ(frm->lbVencimentos->text(), QStringLiteral("1 documentos vencem em 30 dias"));
  ModalHelper modal;
  // Lets a handler that did not run (-1) be told from a list that came up empty (0).
  int linhas = -1;
  modal.then<velorin::reports::TfrmDocsVencer>([&](velorin::reports::TfrmDocsVencer* r) {
    QTest::mouseClick(r->BitBtn2, Qt::LeftButton);
    // Read before the update below, so it gives the rows found while the document was still within
    // the period.
    linhas = r->sqlDocsVencer.rowCount();
    // Meanwhile the document's validity is moved beyond the 30 days.
    sql(QStringLiteral("update docs set validade = :v where idgeral = :d"),
        {{QStringLiteral("v"), Param::date(kInicio.addDays(60))}, {QStringLiteral("d"), Param::integer(doc)}});
    r->done(QDialog::Rejected);
  });
  QTest::mouseClick(frm->lbVencimentos, Qt::LeftButton);
  ASSERT_TRUE(modal.waitDone());
  EXPECT_EQ(linhas, 1);
  // The clock has not moved since the first count, so this new count does not wait for the minute
  // that applies to plain window switches. With the validity moved to 19 February no document is
  // left, and the line disappears.
  ASSERT_TRUE(waitFor([this] { return !frm->lbVencimentos->isVisible(); }))
      << "counted again when the main window is active again";
}

}  // namespace
