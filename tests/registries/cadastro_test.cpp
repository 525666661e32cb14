// The four reference registry screens through their widgets, against a real database: the
// per-screen differences over the configuration table, the search, deleting, pick mode, the
// window keys and the failures that must lose nothing.
#include "admin.h"
#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "registries/Ucargo.h"
#include "registries/usecretaria.h"
#include "registries/usetor.h"
#include "platform/ui/prompts.h"
#include "registries/utipodoc.h"
#include "support/fake_clock.h"
#include "support/mensagem_recorder.h"
#include "support/modal_helper.h"
#include "support/prompt_recorder.h"
#include "support/modules.h"
#include "support/tcp_proxy.h"
#include "support/testdb.h"
#include "support/widget_input.h"
#include "platform/ui/waitnotice.h"
#include "sheets.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QJsonArray>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolButton>

namespace {

using namespace velorin;
using db::Param;
using registries::TfrmCadastro;
using test::RecordedPrompt;

// The fixture's fake clock stands at 2026-03-11, one day after this date. A stored or shown
// 10/03/2026 therefore proves that the stamp came from the server date given to the session, while
// the file name proposed by the export carries 11-03-2026, the clock's day.
const QDate kDataServidor(2026, 3, 10);  // not the machine's date: the stamp must be this one
// Serves both as the fake clock's time and as the expected `hora` stamp, so the checks can compare
// to the second.
const QTime kAgora(14, 35, 7);
const QString kSalvo = QStringLiteral("Dados Salvos com Sucesso.");
const QString kNaoExclui = QStringLiteral("Não é Possível Excluir, Registro Já em uso por outra tabela");
// Compared as a whole text. The lost-connection tests expect it after a write that never reached
// the server, and the rights-check test expects any other text, because there nothing had been
// typed.
const QString kNaoSalvo = QStringLiteral(
    "A conexão com o servidor caiu durante a gravação e os dados não foram salvos; o que foi digitado continua na "
    "tela para salvar de novo.");

// The boxes recorded, and the file each save dialog proposed.
class Caixas : public test::PromptRecorder {
 public:
  // Notes the path the screen proposes and then lets the recorder give its scripted answer. The
  // proposal arrives in the `directory` argument as folder plus file name, which is why the export
  // test can check its ending.
  QString saveFileName(const QString& caption, const QString& directory, const QString& filter) override {
    propostas << directory;
    return PromptRecorder::saveFileName(caption, directory, filter);
  }
  QStringList propostas;
};

// Fixture for one screen at a time, held in `frm` and driven by clicks and keys. The helpers that
// read `frm` need `abrir` first. Tests that open the screen through its own modal function leave
// `frm` empty and work on the pointer the modal helper hands them.
class Cadastro : public test::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();  // the data module's watchdog stays still: the tests end the session themselves
    // A skip raised in the base SetUp returns from that function alone, so this one has to stop by
    // itself before it touches the database.
    if (IsSkipped()) return;
    usuario = novoUsuario(QStringLiteral("Atendente"));
    sessao.logIn(usuario, QStringLiteral("ATENDENTE"));
    sessao.serverDate(kDataServidor);
  }
  void TearDown() override {
    // The screen goes before the base takes its modules down. Left to the member's destructor it
    // would outlive `ModulesTest::TearDown`, since a fixture is destroyed after its TearDown has
    // run.
    frm.reset();
    ModulesTest::TearDown();
  }

  using ModulesTest::conceder;
  // Shorthand for the logged-in user with the four usual rights. The export right, `relatorio`, is
  // not among them and has to be named by the tests that need it. Declaring this overload would
  // hide the base's three-argument one, so the using-declaration above is what lets the call
  // inside compile.
  void conceder(const QString& tela, const QStringList& acoes = {core::Acao::Abrir, core::Acao::Alterar,
                                                                 core::Acao::Excluir, core::Acao::Consulta}) {
    conceder(usuario, tela, acoes);
  }
  int inserir(const QString& tabela, const QString& nome) {
    // A table name cannot be a bound parameter, so it is put into the text, while the name travels
    // as a value and may hold quotes. `data` and `hora` are not given here; tests that check the
    // stamps of an existing row insert it themselves.
    return scalar(QStringLiteral("insert into %1 (nome) values (:n) returning codigo").arg(tabela),
                  {{"n", Param::text(nome)}})
        .toInt();
  }
  int contar(const QString& tabela) { return scalar(QStringLiteral("select count(*) from %1").arg(tabela)).toInt(); }
  // The deletion tests rely on the variant being invalid once the row is gone: `isValid()` tells a
  // deleted row from a kept one.
  QVariant nomeGravado(const QString& tabela, int codigo) {
    return scalar(QStringLiteral("select nome from %1 where codigo=:c").arg(tabela), {{"c", Param::integer(codigo)}});
  }

  // Takes ownership of the screen and destroys the one held before. Waiting for the window to be
  // active matters because the tests compare `QApplication::focusWidget()` and send keys to the
  // focus, and neither works in a window that is not active yet.
  void abrir(std::unique_ptr<TfrmCadastro> f) {
    frm = std::move(f);
    frm->show();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  }
  // A key pressed where the focus is, as on the keyboard.
  void tecla(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    test::pressKey(frm.get(), static_cast<Qt::Key>(key), mods);
  }
  void clicar(QAbstractButton* b) {
    // A click on a disabled or hidden button would simply have no effect, and the test would go on
    // and fail later for a reason hard to trace. This stops at the button and names it. Helpers
    // that use ASSERT must return void, and the ASSERT leaves the helper, not the test that called
    // it.
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Typed into the entry at its end, one character a key.
  static void digitar(QLineEdit* e, const QString& texto) {
    // The click gives the focus but also puts the cursor where it lands, so the cursor is moved to
    // the end afterwards. Typing " NOTURNO" into "VIGIA" then gives "VIGIA NOTURNO" wherever the
    // click fell.
    QTest::mouseClick(e, Qt::LeftButton);
    e->end(false);
    test::typeText(e, texto);
  }
  // The consult page's search, as the user runs it: the entry emptied, the text typed, Enter.
  void buscar(const QString& texto) {
    // F4 is pressed just when another page shows, and it is checked against the `consulta` right,
    // so the right must be granted before the first search. It may be granted after the window
    // opens, as the search tests do.
    if (!frm->PageControl->isCurrent(frm->TabConsulta)) tecla(Qt::Key_F4);
    ASSERT_TRUE(frm->PageControl->isCurrent(frm->TabConsulta));
    // Emptied first because `digitar` appends. On the document-type screen the typing itself
    // starts searches, one at every third key, but the Enter at the end searches with the whole
    // text, so the rows left in the grid are those of the full search.
    frm->EditCon->clear();
    digitar(frm->EditCon, texto);
    QTest::keyClick(frm->EditCon, Qt::Key_Return);
  }
  QStringList nomesNaGrade() const {
    QStringList out;
    const QAbstractItemModel* m = frm->DBGrid1->model();
    // Column 1 holds the name and column 0 the code. A row whose name is null would appear here as
    // an empty text.
    for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, 1)).toString();
    return out;
  }
  QPoint centroDaLinha(int linha) const {
    // The rectangle is in the viewport's coordinates, so the mouse events that use this point go
    // to `DBGrid1->viewport()` and not to the grid itself.
    return frm->DBGrid1->visualRect(frm->DBGrid1->model()->index(linha, 1)).center();
  }
  void abrirLinha(int linha) {
    // Without this check a missing row would give an empty rectangle, and the double click would
    // land somewhere else in the grid.
    ASSERT_LT(linha, frm->DBGrid1->model()->rowCount());
    QTest::mouseDClick(frm->DBGrid1->viewport(), Qt::LeftButton, {}, centroDaLinha(linha));
    ASSERT_TRUE(frm->PageControl->isCurrent(frm->TabCadastro));
  }
  std::vector<RecordedPrompt::Kind> tipos() const {
    std::vector<RecordedPrompt::Kind> out;
    for (const auto& p : prompts.prompts()) out.push_back(p.kind);
    return out;
  }
  // Ends the data module's backend and waits until it is gone.
  void perderConexao() { test::endBackend(*session, dados->DataBase); }

  // A right click on the grid's first row, and "Exportar" clicked in the menu it opens.
  void exportarPeloMenu() {
    bool escolhido = false;
    // The menu runs its own event loop inside the `sendEvent` below, so nothing after that call
    // runs while the menu is open. The click is queued beforehand as a zero timer, which fires
    // inside the menu's loop, finds the popup and chooses the entry.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr) << "no context menu";
      ASSERT_EQ(menu->actions().size(), 1);
      QAction* exportar = menu->actions().first();
      EXPECT_EQ(exportar->text(), QStringLiteral("Exportar"));
      escolhido = true;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exportar).center());
    });
    const QPoint ponto = centroDaLinha(0);
    // The event is built by hand because a right click simulated by QTest does not produce a
    // context menu event. It carries the same spot twice, in the viewport's coordinates and in the
    // screen's, where a menu is placed.
    QContextMenuEvent clique(QContextMenuEvent::Mouse, ponto, frm->DBGrid1->viewport()->mapToGlobal(ponto));
    QApplication::sendEvent(frm->DBGrid1->viewport(), &clique);
    // Tells a menu that never opened from one whose entry did nothing: the flag is set after the
    // menu and its single entry were found.
    EXPECT_TRUE(escolhido);
  }

  // One day ahead of `kDataServidor` and with the time the `hora` stamps must show, so a date
  // taken from the clock instead of the server is noticed.
  test::FakeClock relogio{QDateTime(QDate(2026, 3, 11), kAgora)};
  Caixas prompts;
  test::MensagemRecorder mensagens;
  std::unique_ptr<TfrmCadastro> frm;
  int usuario = 0;
};

// ---- The per-screen differences --------------------------------------------------------------

struct Tela {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores,
  // and no two rows may share it.
  const char* name;
  // `criar` gives a screen the test owns and shows without blocking. `abrirModal` is the function
  // the program itself calls: it returns when the screen closes, so whatever acts on the screen
  // has to be registered before the call.
  std::function<std::unique_ptr<TfrmCadastro>()> criar;
  std::function<void()> abrirModal;
  // `tabela` goes into the SQL of the tests; `tela` is the name under which the rights are
  // granted. They differ, as in `cargo` and `frmCargo`.
  QString tabela, tela;
  QSize tamanho;
  QString tituloCadastro, tituloConsulta, cabecalhoCadastro, cabecalhoConsulta;
  // The number of characters, not bytes, that the name entry takes: 80 on two screens and 200 on
  // the other two.
  int aceitaNome;
  // In order: a change stamps `hora` again, not just a new row; Excluir asks first; Down in the
  // search entry moves to the grid; the consult page searches when it shows. The last one also
  // stands for the missing `BtEncontrar` button and the limit of 300 rows.
  bool horaEmTodoSalvar, perguntaExcluir, baixaParaGrade, buscaAutomatica;
  QString usoDoRegistro;  // inserts a row that refers to :c
  QString nomeLista;      // proposed for the consult list's export
};
// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails;
// without it the report would show the struct's raw bytes.
void PrintTo(const Tela& t, std::ostream* os) { *os << t.name; }

// Runs the tests below once for each `Tela` in the instantiation. Where the screens differ the
// expectation is read from `t()`, so a new screen is added as one more row there and the test
// bodies stay as they are.
class PorTela : public Cadastro, public ::testing::WithParamInterface<Tela> {
 protected:
  const Tela& t() const { return GetParam(); }
  void abrirTela() { abrir(t().criar()); }
};

TEST_P(PorTela, opens_on_the_register_page_with_its_titles_headers_and_size) {
  conceder(t().tela);
  abrirTela();
  EXPECT_EQ(frm->windowTitle(), t().tituloCadastro);
  EXPECT_EQ(frm->size(), t().tamanho);
  EXPECT_TRUE(frm->PageControl->isCurrent(frm->TabCadastro));
  EXPECT_EQ(frm->PCadastro->text(), t().cabecalhoCadastro);
  // Opening the screen runs no query: the dataset stays closed until a search or a new row, and
  // Salvar has nothing to store yet.
  EXPECT_FALSE(frm->sqlCadastro->isOpen());
  EXPECT_FALSE(frm->btSalvar->isEnabled());
  EXPECT_TRUE(frm->DBEditNome->text().isEmpty());
  QStringList rotulos;
  for (const QLabel* l : frm->TabCadastro->findChildren<QLabel*>()) rotulos << l->text();
  // The list is searched for whole texts, so the blank after "Data" and the one after "Sair"
  // belong to the expected captions.
  for (const char* r : {"Código", "Descrição", "Data ", "Hora", "F2 Salvar | F5 Novo | F4 Buscar | Sair "})
    EXPECT_TRUE(rotulos.contains(QString::fromUtf8(r))) << r;
  EXPECT_EQ((QStringList{frm->btNovo->text(), frm->btSalvar->text(), frm->BtExcluir->text(), frm->BtBuscar->text()}),
            (QStringList{QStringLiteral("Novo"), QStringLiteral("Salvar"), QStringLiteral("Excluir"),
                         QStringLiteral("Buscar")}));

  tecla(Qt::Key_F4);
  EXPECT_TRUE(frm->PageControl->isCurrent(frm->TabConsulta));
  EXPECT_EQ(frm->windowTitle(), t().tituloConsulta);
  EXPECT_EQ(frm->PConsulta->text(), t().cabecalhoConsulta);
  EXPECT_EQ(frm->EditCon->placeholderText(), QStringLiteral("Informe uma descrição"));
  // The document-type screen is the one that searches by itself, and there the button must not
  // exist at all: the pointer is null, hence the guard before its text is read.
  EXPECT_EQ(frm->BtEncontrar != nullptr, !t().buscaAutomatica);
  if (frm->BtEncontrar) {
    EXPECT_EQ(frm->BtEncontrar->text(), QStringLiteral("Buscar"));
  }
  const QAbstractItemModel* m = frm->DBGrid1->model();
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
  EXPECT_EQ(frm->DBGrid1->columnWidth(0), 60);
  EXPECT_EQ(frm->DBGrid1->columnWidth(1), 300);
  EXPECT_EQ(frm->sqlCadastro->isOpen(), t().buscaAutomatica) << "only the document-type screen searches on showing";
}

TEST_P(PorTela, novo_typing_and_f2_store_a_new_row_with_its_stamps) {
  conceder(t().tela);
  abrirTela();
  clicar(frm->btNovo);
  EXPECT_EQ(QApplication::focusWidget(), frm->DBEditNome);
  // Novo alone does not make the row worth saving. Salvar is enabled by the first character typed,
  // which the next two steps show.
  ASSERT_FALSE(frm->btSalvar->isEnabled());
  QTest::keyClicks(frm->DBEditNome, QStringLiteral("ALMOXARIFADO"));
  EXPECT_TRUE(frm->btSalvar->isEnabled());
  tecla(Qt::Key_F2);

  // The code comes from the database, so the entry has a number only after the row was stored. An
  // empty entry converts to 0 and stops the test here, before the queries that need the key.
  const int codigo = frm->DBEditCodigo->text().toInt();
  ASSERT_GT(codigo, 0) << frm->DBEditCodigo->text().toStdString();
  const db::Result r = sql(QStringLiteral("select nome, data, hora from %1 where codigo=:c").arg(t().tabela),
                           {{"c", Param::integer(codigo)}});
  ASSERT_EQ(r.rowCount(), 1);
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("ALMOXARIFADO"));
  // The two stamps have different sources: the date is the session's server date, 10/03/2026, and
  // the time is the fake clock's, 14:35:07.
  EXPECT_EQ(r.value(0, 1).toDate(), kDataServidor);
  EXPECT_EQ(r.value(0, 2).toTime(), kAgora);
  EXPECT_EQ(frm->DBEditData->text(), QStringLiteral("10/03/2026"));
  EXPECT_EQ(frm->DBEditHora->text(), QStringLiteral("14:35:07"));
  EXPECT_FALSE(frm->btSalvar->isEnabled());
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Information);
  EXPECT_EQ(prompts.prompts()[0].text, kSalvo);

  tecla(Qt::Key_F2);  // nothing is being edited: nothing happens
  EXPECT_EQ(contar(t().tabela), 1);
  EXPECT_EQ(prompts.prompts().size(), 1u);
  EXPECT_TRUE(mensagens.mensagens().empty());
}

TEST_P(PorTela, a_change_stamps_hora_only_on_the_job_title_screen_and_keeps_data) {
  // The row gets a date and a time of its own so that both outcomes can be told apart. After the
  // change `data` is still 2025-01-02 on the four screens, while `hora` goes from 08:00:00 to
  // 14:35:07 on the job-title screen and stays 08:00:00 on the others.
  const int codigo = scalar(QStringLiteral("insert into %1 (nome, data, hora) values ('VIGIA', '2025-01-02', "
                                           "'08:00:00') returning codigo")
                                .arg(t().tabela))
                         .toInt();
  conceder(t().tela);
  abrirTela();
  // Typed in lower case on purpose: the search turns a to z into capitals, so it meets the stored
  // "VIGIA".
  buscar(QStringLiteral("vigia"));
  ASSERT_EQ(nomesNaGrade(), QStringList{QStringLiteral("VIGIA")});
  abrirLinha(0);
  EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("VIGIA"));
  digitar(frm->DBEditNome, QStringLiteral(" NOTURNO"));
  ASSERT_TRUE(frm->btSalvar->isEnabled());
  clicar(frm->btSalvar);

  const db::Result r = sql(QStringLiteral("select nome, data, hora from %1 where codigo=:c").arg(t().tabela),
                           {{"c", Param::integer(codigo)}});
  ASSERT_EQ(r.rowCount(), 1);
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("VIGIA NOTURNO"));
  EXPECT_EQ(r.value(0, 1).toDate(), QDate(2025, 1, 2));
  EXPECT_EQ(r.value(0, 2).toTime(), t().horaEmTodoSalvar ? kAgora : QTime(8, 0));
  EXPECT_EQ(prompts.texts(), QStringList{kSalvo});
}

TEST_P(PorTela, the_empty_search_lists_the_positive_keys_with_a_name_in_key_order) {
  // Three rows that must stay out of the list, each for its own reason: key zero, a negative key
  // and, in the next statement, a name that is null.
  sql(QStringLiteral("insert into %1 (codigo, nome) values (0, 'ZERO'), (-3, 'NEGATIVO')").arg(t().tabela));
  sql(QStringLiteral("insert into %1 (nome) values (null)").arg(t().tabela));
  // The 305 names are numbered with leading zeros, so key order and name order agree and the first
  // three can be checked by name. Five more than the limit of 300 make the cut visible on the
  // document-type screen, while the other screens list 305.
  sql(QStringLiteral("insert into %1 (nome) select 'N' || lpad(i::text, 3, '0') from generate_series(1, 305) i")
          .arg(t().tabela));
  conceder(t().tela);
  abrirTela();
  buscar(QString());
  const QStringList nomes = nomesNaGrade();
  ASSERT_EQ(nomes.size(), t().buscaAutomatica ? 300 : 305) << "at most 300 on the document-type screen";
  EXPECT_EQ(nomes.mid(0, 3), (QStringList{QStringLiteral("N001"), QStringLiteral("N002"), QStringLiteral("N003")}));
  EXPECT_FALSE(nomes.contains(QStringLiteral("ZERO")) || nomes.contains(QStringLiteral("NEGATIVO")));
  // Stands for the row without a name, which would appear in the grid's texts as an empty one.
  EXPECT_FALSE(nomes.contains(QString()));
}

TEST_P(PorTela, excluir_asks_first_only_on_the_job_title_and_secretariat_screens) {
  const int a = inserir(t().tabela, QStringLiteral("A"));
  const int b = inserir(t().tabela, QStringLiteral("B"));
  conceder(t().tela);
  abrirTela();
  buscar(QString());
  abrirLinha(0);
  ASSERT_EQ(frm->DBEditNome->text(), QStringLiteral("A"));
  if (t().perguntaExcluir) {
    // The first click is answered No and must leave the row. Yes is then scripted for the click
    // after this block, which the screens that do not ask reach directly with nothing scripted.
    prompts.answerNo();
    clicar(frm->BtExcluir);
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Confirmation);
    EXPECT_EQ(prompts.prompts()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("Deseja Excluir Este Registro?"));
    EXPECT_EQ(prompts.prompts()[0].defaultButton, QStringLiteral("Não"));
    EXPECT_TRUE(nomeGravado(t().tabela, a).isValid()) << "No keeps the row";
    prompts.answerYes();
  }
  clicar(frm->BtExcluir);  // an unscripted question fails the test on the screens that do not ask
  EXPECT_FALSE(nomeGravado(t().tabela, a).isValid());
  EXPECT_EQ(nomeGravado(t().tabela, b).toString(), QStringLiteral("B"));
  // The dataset is not searched again by the test: the deleted row leaves the result and the one
  // after it becomes current, both in the entry and in the grid.
  EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("B")) << "the next row of the result shows";
  EXPECT_EQ(nomesNaGrade(), QStringList{QStringLiteral("B")});
}

TEST_P(PorTela, deleting_a_row_in_use_is_refused_and_the_row_stays_current) {
  const int a = inserir(t().tabela, QStringLiteral("EM USO"));
  inserir(t().tabela, QStringLiteral("OUTRO"));
  // Inserts the row that refers to the first one, which makes the database refuse its deletion.
  // The second row is there to show that the refusal does not move the screen on to it.
  sql(t().usoDoRegistro, {{"c", Param::integer(a)}});
  conceder(t().tela);
  abrirTela();
  buscar(QString());
  abrirLinha(0);
  if (t().perguntaExcluir) prompts.answerYes();
  clicar(frm->BtExcluir);
  ASSERT_FALSE(prompts.prompts().empty());
  // The last box is checked and not the first, because on the screens that ask, the confirmation
  // was recorded before the refusal.
  EXPECT_EQ(prompts.prompts().back().kind, RecordedPrompt::Kind::Notice);
  EXPECT_EQ(prompts.prompts().back().text, kNaoExclui);
  EXPECT_EQ(nomeGravado(t().tabela, a).toString(), QStringLiteral("EM USO"));
  EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("EM USO"));
  EXPECT_EQ(frm->sqlCadastro->currentRow(), 0);
}

TEST_P(PorTela, excluir_with_nothing_loaded_or_on_an_unsaved_row_deletes_nothing) {
  inserir(t().tabela, QStringLiteral("A"));
  conceder(t().tela);
  abrirTela();
  ASSERT_FALSE(frm->sqlCadastro->isOpen());
  // One Yes is scripted for each of the two clicks, so that on the asking screens nothing but the
  // missing or unsaved row can stop the deletion. The first click meets a closed dataset, the
  // second a row still being inserted.
  if (t().perguntaExcluir) prompts.answerYes();
  clicar(frm->BtExcluir);
  clicar(frm->btNovo);
  QTest::keyClicks(frm->DBEditNome, QStringLiteral("NOVO"));
  if (t().perguntaExcluir) prompts.answerYes();
  clicar(frm->BtExcluir);
  EXPECT_EQ(contar(t().tabela), 1);
  EXPECT_EQ(frm->sqlCadastro->state(), db::Dataset::State::Inserting);
  // A question is allowed here, but no notice, error or success message. On the screens that do
  // not ask the list is empty and the loop checks nothing.
  for (const RecordedPrompt& p : prompts.prompts()) EXPECT_EQ(p.kind, RecordedPrompt::Kind::Confirmation) << p.text.toStdString();
}

TEST_P(PorTela, esc_on_the_consult_page_shows_the_register_page_and_esc_again_closes) {
  conceder(t().tela);
  test::ModalHelper modal;
  // The steps are registered before the screen opens because `abrirModal` blocks until it closes.
  // They run inside the screen's modal loop and get the screen as `w`; `frm` stays empty in this
  // test.
  modal.thenAny([&](QWidget* w) {
    auto* f = qobject_cast<TfrmCadastro*>(w);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_EQ(f->windowTitle(), t().tituloCadastro);
    tecla(Qt::Key_F4);
    ASSERT_TRUE(f->PageControl->isCurrent(f->TabConsulta));
    tecla(Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->PageControl->isCurrent(f->TabCadastro));
    EXPECT_EQ(f->windowTitle(), t().tituloCadastro);
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    // If the second Esc did not close the screen, `abrirModal` would never return. Closing it here
    // lets the failure be reported instead of hanging the run.
    if (f->isVisible()) f->done(QDialog::Rejected);
  });
  t().abrirModal();
  EXPECT_EQ(modal.ran(), 1);
  int abertas = 0;
  // The test has no pointer to the screen after it closed, so it looks through the application's
  // widgets: one that was hidden but not destroyed would still be counted.
  for (QWidget* w : QApplication::allWidgets()) abertas += qobject_cast<TfrmCadastro*>(w) != nullptr;
  EXPECT_EQ(abertas, 0) << "the screen is destroyed when it closes";
}

TEST_P(PorTela, gated_actions_without_the_right_show_sem_acesso_and_change_nothing) {
  const int a = inserir(t().tabela, QStringLiteral("A"));
  // Consult is granted at first because the test needs the list to load a row. It is taken away
  // later, once a change is pending.
  conceder(t().tela, {core::Acao::Abrir, core::Acao::Consulta});
  abrirTela();
  buscar(QString());
  abrirLinha(0);
  digitar(frm->DBEditNome, QStringLiteral("X"));
  ASSERT_TRUE(frm->btSalvar->isEnabled());

  tecla(Qt::Key_F2);
  clicar(frm->BtExcluir);
  // The right is withdrawn in the table while the screen is open, and the next F4 is already
  // refused: the screen asks for the right at the moment of the action and does not keep an
  // earlier answer.
  sql(QStringLiteral("update acessos set consulta=false where idfunc=:u"), {{"u", Param::integer(usuario)}});
  tecla(Qt::Key_F4);

  // One message for each refused action, in the order F2, Excluir, F4. The right is checked before
  // the deletion question, so the recorder of questions stays empty even on the screens that ask.
  ASSERT_EQ(mensagens.mensagens().size(), 3u);
  for (const auto& m : mensagens.mensagens()) {
    EXPECT_EQ(m.titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(m.texto, QStringLiteral("Sem Acesso."));
    EXPECT_EQ(m.botao, QStringLiteral("Ok"));
  }
  EXPECT_TRUE(prompts.prompts().empty()) << "no question, no notice";
  EXPECT_EQ(nomeGravado(t().tabela, a).toString(), QStringLiteral("A"));
  EXPECT_TRUE(frm->PageControl->isCurrent(frm->TabCadastro));
  EXPECT_EQ(frm->sqlCadastro->state(), db::Dataset::State::Editing) << "the pending change stays pending";
  EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("AX"));
  EXPECT_TRUE(frm->btSalvar->isEnabled());
}

TEST_P(PorTela, down_in_the_search_entry_goes_to_the_grid_where_the_screen_says_and_up_comes_back) {
  inserir(t().tabela, QStringLiteral("A"));
  inserir(t().tabela, QStringLiteral("B"));
  conceder(t().tela);
  abrirTela();
  buscar(QString());
  ASSERT_EQ(QApplication::focusWidget(), frm->EditCon);
  tecla(Qt::Key_Down);
  // The sector screen is the one that stays in the entry, so there is no way back to test and the
  // test ends here.
  if (!t().baixaParaGrade) {
    EXPECT_EQ(QApplication::focusWidget(), frm->EditCon);
    return;
  }
  ASSERT_EQ(QApplication::focusWidget(), frm->DBGrid1);
  EXPECT_EQ(frm->DBGrid1->currentIndex().row(), 0);
  EXPECT_EQ(frm->DBGrid1->currentIndex().column(), 0);
  // Up leaves the grid because the first row is current; the checks above make sure of that first.
  tecla(Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), frm->EditCon);
}

TEST_P(PorTela, after_buscar_or_f4_the_focus_is_in_the_search_entry) {
  inserir(t().tabela, QStringLiteral("A"));
  inserir(t().tabela, QStringLiteral("B"));
  conceder(t().tela);
  abrirTela();
  // The page is reached by key, by button and by key again. From the second round on it was left
  // with the focus in the grid, so the focus in the entry has to be set when the page shows and is
  // not just left over from the first time.
  for (const bool porTecla : {true, false, true}) {
    porTecla ? tecla(Qt::Key_F4) : clicar(frm->BtBuscar);
    ASSERT_TRUE(frm->PageControl->isCurrent(frm->TabConsulta));
    EXPECT_EQ(QApplication::focusWidget(), frm->EditCon) << (porTecla ? "F4" : "Buscar");
    // The grid takes the focus on this page before the next round goes back to the register page.
    buscar(QString());
    QTest::mouseClick(frm->DBGrid1->viewport(), Qt::LeftButton, {}, centroDaLinha(1));
    ASSERT_EQ(QApplication::focusWidget(), frm->DBGrid1);
    abrirLinha(1);
  }
}

TEST_P(PorTela, a_long_name_shows_its_beginning) {
  // The readable part has 66 characters and is filled up with X to the length the entry accepts:
  // 14 more for 80, 134 more for 200.
  const QString longo = QStringLiteral("SECRETARIA MUNICIPAL DE DESENVOLVIMENTO ECONOMICO TRABALHO E RENDA") +
                        QString(t().aceitaNome - 66, QLatin1Char('X'));
  ASSERT_EQ(longo.size(), t().aceitaNome);
  inserir(t().tabela, QStringLiteral("CURTO"));
  inserir(t().tabela, longo);
  conceder(t().tela);
  abrirTela();
  buscar(QString());
  abrirLinha(0);
  abrirLinha(1);  // from another row's name to the long one
  ASSERT_EQ(frm->DBEditNome->text(), longo);
  // Keeps the test meaningful: with a box wide enough for the whole name the cursor's place would
  // not decide what is visible.
  ASSERT_GT(frm->DBEditNome->fontMetrics().horizontalAdvance(longo), frm->DBEditNome->width()) << "it does not fit";
  EXPECT_EQ(frm->DBEditNome->cursorPosition(), 0) << "the box shows the text around its cursor";
}

TEST_P(PorTela, a_name_is_cut_to_what_the_entry_accepts) {
  conceder(t().tela);
  abrirTela();
  clicar(frm->btNovo);
  // An accented letter takes two bytes in UTF-8, so a limit counted in bytes would show here. 250
  // characters exceed both limits, 80 and 200.
  QApplication::clipboard()->setText(QString(250, QChar(0x00C1)));  // Á
  QTest::keyClick(frm->DBEditNome, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(frm->DBEditNome->text().size(), t().aceitaNome);
  QTest::keyClicks(frm->DBEditNome, QStringLiteral("XYZ"));
  EXPECT_EQ(frm->DBEditNome->text().size(), t().aceitaNome) << "the box stops typing at the length";
  tecla(Qt::Key_F2);
  // The table holds this one row, so no key is needed. `char_length` counts characters: 200 stored
  // letters count as 200 although they take 400 bytes.
  EXPECT_EQ(scalar(QStringLiteral("select char_length(nome) from %1").arg(t().tabela)).toInt(), t().aceitaNome);
}

// `%1` is the column that refers to the registry and is filled in for each screen below, such as
// `idcargo`. `:c` stays in the text and is bound to the row's key when the test runs.
const QString kUsoServidor = QStringLiteral("insert into servidores (nome, %1) values ('Usa', :c)");

// The consult list as the clerk exports it: Ctrl+E to a workbook, the grid's menu to a text file,
// both read back equal to the grid's rows, with the list's name and the day proposed.
TEST_P(PorTela, exportar_writes_the_consult_list_as_the_grid_shows_it) {
  // Names that are hard on a text file or a spreadsheet: accents, beginnings that read as a
  // formula (=, @ and -), and a semicolon with quotes, which would break a row if the field were
  // not quoted.
  for (const char* nome : {"SAÚDE E AÇÃO SOCIAL", "=SOMA(1;2)", "@ADMIN", "-1+1", "OBRAS; \"URBANISMO\""})
    inserir(t().tabela, QString::fromUtf8(nome));
  conceder(t().tela, {core::Acao::Abrir, core::Acao::Consulta, QStringLiteral("relatorio")});
  abrirTela();
  buscar(QString());
  ASSERT_EQ(frm->DBGrid1->model()->rowCount(), 5);
  QTemporaryDir destino;
  const QString planilha = destino.filePath(QStringLiteral("lista.xlsx"));
  const QString texto = destino.filePath(QStringLiteral("lista.csv"));
  // The answers are used in order: the workbook for Ctrl+E, then the text file for the menu. The
  // extension of the chosen name decides which kind is written.
  prompts.answerFile(planilha).answerFile(texto);
  EXPECT_EQ(QApplication::focusWidget(), frm->EditCon) << "precondition: Ctrl+E from the search entry";
  tecla(Qt::Key_E, Qt::ControlModifier);
  exportarPeloMenu();

  EXPECT_TRUE(mensagens.mensagens().empty());
  // Two exports give two boxes each, the save dialog and the message that follows it, so the
  // messages stand at 1 and 3.
  ASSERT_EQ(prompts.texts().size(), 4);
  EXPECT_EQ(prompts.texts()[1], QStringLiteral("Lista exportada para %1.").arg(QDir::toNativeSeparators(planilha)));
  EXPECT_EQ(prompts.texts()[3], QStringLiteral("Lista exportada para %1.").arg(QDir::toNativeSeparators(texto)));
  ASSERT_EQ(prompts.propostas.size(), 2);
  // The first folder is whatever the program proposes, so just the file name is checked. The
  // second proposal must be in the folder chosen for the first export, and there the full path is
  // compared.
  EXPECT_TRUE(prompts.propostas[0].endsWith(QLatin1Char('/') + t().nomeLista + QStringLiteral(" 11-03-2026.xlsx")))
      << prompts.propostas[0].toStdString();
  EXPECT_EQ(prompts.propostas[1], destino.filePath(t().nomeLista + QStringLiteral(" 11-03-2026.xlsx")));

  const db::Dataset& ds = *frm->sqlCadastro;
  const int codigo = ds.fieldIndex(QStringLiteral("codigo")), nome = ds.fieldIndex(QStringLiteral("nome"));
  const std::vector<QStringList> linhas = test::csvRows(texto);
  // The five names and the header. Row r of the dataset is therefore row r + 1 in both files, as
  // the loop below reads them.
  ASSERT_EQ(linhas.size(), 6u);
  EXPECT_EQ(linhas[0], (QStringList{QStringLiteral("Código"), QStringLiteral("Nome")}));
  const QJsonArray celulas = test::readSheet("xlsx", planilha)[QStringLiteral("rows")].toArray();
  ASSERT_EQ(celulas.size(), 6);
  // Both files are compared with the values of the dataset, not with texts written in the test,
  // and each column by its kind: the code as an integer and the name as text.
  for (int r = 0; r < ds.rowCount(); ++r) {
    EXPECT_EQ(linhas[static_cast<size_t>(r) + 1],
              (QStringList{test::csvField(ds.value(r, codigo), exporting::ColumnKind::Integer),
                           test::csvField(ds.value(r, nome), exporting::ColumnKind::Text)}));
    const QJsonArray linha = celulas[r + 1].toArray();
    EXPECT_TRUE(test::sameCell(linha[0], ds.value(r, codigo), exporting::ColumnKind::Integer));
    EXPECT_TRUE(test::sameCell(linha[1], ds.value(r, nome), exporting::ColumnKind::Text));
  }
  // Index 2 is the second name, after the header and the first. The apostrophe in front keeps a
  // spreadsheet from computing the text.
  EXPECT_EQ(linhas[2][1], QStringLiteral("'=SOMA(1;2)")) << "a name that reads as a formula is kept as text";
}

TEST_P(PorTela, exportar_without_the_right_says_sem_acesso_and_writes_nothing) {
  inserir(t().tabela, QStringLiteral("A"));
  conceder(t().tela, {core::Acao::Abrir, core::Acao::Consulta});
  abrirTela();
  buscar(QString());
  ASSERT_TRUE(frm->DBGrid1->hasRows());
  tecla(Qt::Key_E, Qt::ControlModifier);
  exportarPeloMenu();
  // Ctrl+E and the menu entry lead to the same check: the menu still offers "Exportar" without the
  // right, and the refusal comes when it is chosen.
  ASSERT_EQ(mensagens.mensagens().size(), 2u);
  for (const auto& m : mensagens.mensagens()) {
    EXPECT_EQ(m.titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(m.texto, QStringLiteral("Sem Acesso."));
    EXPECT_EQ(m.botao, QStringLiteral("Ok"));
  }
  EXPECT_TRUE(prompts.prompts().empty()) << "no save dialog";

  // Granted meanwhile: the next Ctrl+E asks again and goes on.
  sql(QStringLiteral("update acessos set relatorio=true where idfunc=:u"), {{"u", Param::integer(usuario)}});
  // No file is named in the answer, so the dialog is the single box recorded: reaching it is what
  // proves that the right was read again.
  prompts.answerFile(QString());
  tecla(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(mensagens.mensagens().size(), 2u);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::SaveFile);
}

// The four booleans in a row follow the order of their declaration. The job-title row, true, true,
// true, false, means: stamps `hora` at each save, asks before deleting, Down goes to the grid, no
// search on showing. The sector row has false in the four places.
INSTANTIATE_TEST_SUITE_P(
    Telas, PorTela,
    ::testing::Values(
        Tela{"cargo", [] { return std::make_unique<registries::TfrmCargo>(); }, &registries::AbrirCadCargo,
             QStringLiteral("cargo"), QStringLiteral("frmCargo"), QSize(444, 299), QStringLiteral("Cargo > Cadastro"),
             QStringLiteral("Cargo > Consulta"), QStringLiteral("Cadastro de Cargo"), QStringLiteral("Consultar"), 80,
             true, true, true, false, kUsoServidor.arg(QStringLiteral("idcargo")), QStringLiteral("Cargos")},
        Tela{"secretaria", [] { return std::make_unique<registries::Tfrmsecretaria>(); },
             &registries::AbrirCadSecretaria, QStringLiteral("secretaria"), QStringLiteral("frmsecretaria"),
             QSize(444, 299), QStringLiteral("Cadastrar Secretaria"), QStringLiteral("Pesquisar Secretaria"), QString(),
             QStringLiteral("Consultar"), 80, false, true, true, false, kUsoServidor.arg(QStringLiteral("idsecr")),
             QStringLiteral("Secretarias")},
        Tela{"setor", [] { return std::make_unique<registries::TfrmSetor>(); }, &registries::AbrirCadSetor,
             QStringLiteral("setor"), QStringLiteral("frmSetor"), QSize(444, 299), QStringLiteral("Setor > Cadastro"),
             QStringLiteral("Setor > Consulta"), QStringLiteral("Cadastro de Setor"), QStringLiteral("Consulta de Setor"),
             200, false, false, false, false, kUsoServidor.arg(QStringLiteral("idsetor")), QStringLiteral("Setores")},
        Tela{"tipo_docs", [] { return std::make_unique<registries::Tfrmtipodoc>(); },
             [] { registries::AbrirCadTipoDoc(false); }, QStringLiteral("tipo_docs"), QStringLiteral("frmtipodoc"),
             QSize(552, 337), QStringLiteral("Tipo Docs > Cadastro"), QStringLiteral("Tipo Docs > Consulta"),
             QStringLiteral("Tipo de Documento"), QStringLiteral("Consultar"), 200, false, false, true, true,
             QStringLiteral("insert into docs (idsvr, nome, idtipo) values ((select min(codigo) from servidores), "
                            "'Doc', :c)"),
             QStringLiteral("Tipos de Documento")}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- The search ----------------------------------------------------------------------------------

struct CasoBusca {
  const char* name;
  // Inserted in this order, which is also the order of their keys, so `listados` has to follow it
  // when several names match.
  QStringList gravados;
  QString digitado;
  QStringList listados;
};
void PrintTo(const CasoBusca& c, std::ostream* os) { *os << c.name; }

class Busca : public Cadastro, public ::testing::WithParamInterface<CasoBusca> {};

// The search has two passes. The first looks for names that end with the text; the second, for
// names that contain it anywhere, counts just when the first found nothing. "saude" with both
// "SAUDE BUCAL" and "SECRETARIA DE SAUDE" stored lists the second name alone.
TEST_P(Busca, finds_the_names_ending_with_the_text_first_then_those_containing_it) {
  for (const QString& n : GetParam().gravados) inserir(QStringLiteral("secretaria"), n);
  abrir(std::make_unique<registries::Tfrmsecretaria>());
  conceder(QStringLiteral("frmsecretaria"));
  buscar(GetParam().digitado);
  // The capitals are made for the query; the entry keeps what the user typed.
  EXPECT_EQ(frm->EditCon->text(), GetParam().digitado);
  EXPECT_EQ(nomesNaGrade(), GetParam().listados);
  EXPECT_TRUE(prompts.prompts().empty()) << "no message, found or not";
}

// The accent case shows the limits of the upper-casing: "saúde" is searched as "SAúDE", which does
// not match the stored "SAÚDE". The wildcard cases show that % and _ keep their LIKE meaning,
// while a backslash is matched as itself: "c:\" finds "C:\TEMP" and not "C:TEMP".
INSTANTIATE_TEST_SUITE_P(
    Casos, Busca,
    ::testing::Values(
        CasoBusca{"saude_finds_secretaria_de_saude_in_the_first_pass",
                  {QStringLiteral("SAUDE BUCAL"), QStringLiteral("SECRETARIA DE SAUDE")}, QStringLiteral("saude"),
                  {QStringLiteral("SECRETARIA DE SAUDE")}},
        CasoBusca{"saude_bucal_only_when_no_name_ends_with_saude",
                  {QStringLiteral("SAUDE BUCAL"), QStringLiteral("EDUCACAO")}, QStringLiteral("saude"),
                  {QStringLiteral("SAUDE BUCAL")}},
        CasoBusca{"a_name_stored_in_lower_case_is_never_found", {QStringLiteral("secretaria de saude")},
                  QStringLiteral("saude"), {}},
        CasoBusca{"only_a_to_z_are_upper_cased", {QStringLiteral("SAÚDE")}, QStringLiteral("saúde"), {}},
        CasoBusca{"accented_capitals_typed_as_stored_are_found", {QStringLiteral("SAÚDE")}, QStringLiteral("SAÚDE"),
                  {QStringLiteral("SAÚDE")}},
        CasoBusca{"percent_is_a_wildcard", {QStringLiteral("ABC"), QStringLiteral("AXYC"), QStringLiteral("ABD")},
                  QStringLiteral("a%c"), {QStringLiteral("ABC"), QStringLiteral("AXYC")}},
        CasoBusca{"underscore_is_a_wildcard", {QStringLiteral("ABC"), QStringLiteral("AC")}, QStringLiteral("a_c"),
                  {QStringLiteral("ABC")}},
        CasoBusca{"a_backslash_matches_itself", {QStringLiteral("C:\\TEMP"), QStringLiteral("C:TEMP")},
                  QStringLiteral("c:\\"), {QStringLiteral("C:\\TEMP")}},
        CasoBusca{"a_quote_is_only_text", {QStringLiteral("D'AGUA"), QStringLiteral("DAGUA")},
                  QStringLiteral("d'agua"), {QStringLiteral("D'AGUA")}},
        CasoBusca{"an_emoji_is_found", {QStringLiteral("SETOR 😀 A"), QStringLiteral("SETOR")},
                  QStringLiteral("😀"), {QStringLiteral("SETOR 😀 A")}}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- Pending changes -------------------------------------------------------------------------------

class Pendente;
struct CasoPendente {
  const char* name;
  // What the user does while the change is pending. It gets the fixture as well as the screen
  // because the steps use the fixture's helpers.
  std::function<void(Pendente&, TfrmCadastro&)> acao;
};
void PrintTo(const CasoPendente& c, std::ostream* os) { *os << c.name; }

// The cases are lambdas outside the class and could not call the protected helpers of `Cadastro`;
// the using-declarations make the four they need public.
class Pendente : public Cadastro, public ::testing::WithParamInterface<CasoPendente> {
 public:
  using Cadastro::buscar;
  using Cadastro::centroDaLinha;
  using Cadastro::clicar;
  using Cadastro::tecla;
};

TEST_P(Pendente, a_pending_change_is_dropped_and_never_stored) {
  const int a = inserir(QStringLiteral("cargo"), QStringLiteral("VIGIA"));
  inserir(QStringLiteral("cargo"), QStringLiteral("PORTEIRO"));
  conceder(QStringLiteral("frmCargo"));
  abrir(std::make_unique<registries::TfrmCargo>());
  buscar(QString());
  abrirLinha(0);
  digitar(frm->DBEditNome, QStringLiteral(" CHEFE"));
  ASSERT_EQ(frm->sqlCadastro->state(), db::Dataset::State::Editing);

  GetParam().acao(*this, *frm);
  // Holds after Novo too, where nothing counts as a change until a character is typed.
  EXPECT_FALSE(frm->sqlCadastro->isEditing());
  EXPECT_FALSE(frm->btSalvar->isEnabled());
  // If the change had survived anywhere, this F2 would store it and show the success message; the
  // two checks below would both notice.
  tecla(Qt::Key_F2);
  EXPECT_EQ(nomeGravado(QStringLiteral("cargo"), a).toString(), QStringLiteral("VIGIA"));
  EXPECT_TRUE(prompts.prompts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Pendente,
    ::testing::Values(CasoPendente{"novo", [](Pendente& p, TfrmCadastro& f) { p.clicar(f.btNovo); }},
                      CasoPendente{"a_search", [](Pendente& p, TfrmCadastro&) { p.buscar(QString()); }},
                      CasoPendente{"a_move_to_another_row",
                                   [](Pendente& p, TfrmCadastro& f) {
                                     // F4 and not `buscar`, because a search would drop the change
                                     // by itself and the move to another row would no longer be
                                     // what is tested.
                                     p.tecla(Qt::Key_F4);
                                     ASSERT_EQ(f.DBGrid1->model()->rowCount(), 2) << "the grid keeps its rows";
                                     QTest::mouseClick(f.DBGrid1->viewport(), Qt::LeftButton, {}, p.centroDaLinha(1));
                                     EXPECT_EQ(f.sqlCadastro->currentRow(), 1);
                                   }}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- The document-type screen --------------------------------------------------------------------

TEST_F(Cadastro, every_third_key_in_the_search_entry_searches_with_the_text_before_it) {
  // The two names tell which text was searched. Before the third key the entry holds "ab", and
  // "XAB" ends with AB, so the first pass lists it alone. Enter then searches with "abc", which
  // just "XABC" ends with.
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("XAB"));
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("XABC"));
  conceder(QStringLiteral("frmtipodoc"));
  abrir(std::make_unique<registries::Tfrmtipodoc>());
  tecla(Qt::Key_F4);
  ASSERT_EQ(nomesNaGrade().size(), 2) << "showing the consult page searched with the empty entry";
  QTest::mouseClick(frm->EditCon, Qt::LeftButton);
  QTest::keyClick(frm->EditCon, Qt::Key_A);
  QTest::keyClick(frm->EditCon, Qt::Key_B);
  EXPECT_EQ(nomesNaGrade().size(), 2) << "no search before the third key";
  QTest::keyClick(frm->EditCon, Qt::Key_C);
  EXPECT_EQ(frm->EditCon->text(), QStringLiteral("abc"));
  EXPECT_EQ(nomesNaGrade(), QStringList{QStringLiteral("XAB")}) << "searched for ab";
  QTest::keyClick(frm->EditCon, Qt::Key_Return);
  EXPECT_EQ(nomesNaGrade(), QStringList{QStringLiteral("XABC")}) << "Enter searches with the whole text";
}

class Selecao : public Cadastro {
 protected:
  void SetUp() override {
    Cadastro::SetUp();
    if (IsSkipped()) return;
    // Leaves an old pick behind, marked as selected. A test that closes the screen without
    // choosing can then see that opening it in pick mode cleared the mark, and one that chooses
    // sees its own values replace these.
    registries::DadosTipoDocs = {true, 99, QStringLiteral("ANTERIOR")};
  }
  // Opens the screen in pick mode and runs `acao` on it once it shows.
  void escolher(const std::function<void(registries::Tfrmtipodoc*)>& acao) {
    test::ModalHelper modal;
    // Registered before the screen opens, since `AbrirCadTipoDoc(true)` returns when the screen
    // closes. The callback runs inside the screen's modal loop.
    modal.then<registries::Tfrmtipodoc>([&](registries::Tfrmtipodoc* f) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(f));
      EXPECT_EQ(f->windowTitle(), QStringLiteral("Tipo Docs > Consulta"));
      acao(f);
      // A step that fails to close the screen would leave the call below waiting for good. The
      // failure is recorded first and the screen closed afterwards.
      if (f->isVisible()) {
        ADD_FAILURE() << "the screen is still open";
        f->done(QDialog::Rejected);
      }
    });
    registries::AbrirCadTipoDoc(true);
    EXPECT_EQ(modal.ran(), 1);
  }
  // The counterpart of `centroDaLinha` for a screen the fixture does not own: `frm` is empty in
  // these tests.
  static QPoint linha(registries::Tfrmtipodoc* f, int r) {
    return f->DBGrid1->visualRect(f->DBGrid1->model()->index(r, 1)).center();
  }
};

TEST_F(Selecao, a_double_click_picks_the_row_and_closes) {
  // No rights are granted in this test, yet the list is filled: picking a type does not depend on
  // the consult right that F4 checks. The second row is picked so that a screen which took the
  // first by default would fail.
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  const int cpf = inserir(QStringLiteral("tipo_docs"), QStringLiteral("CPF"));
  escolher([&](registries::Tfrmtipodoc* f) {
    ASSERT_EQ(f->DBGrid1->model()->rowCount(), 2) << "every type is listed";
    QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, linha(f, 1));
    EXPECT_FALSE(f->isVisible());
  });
  EXPECT_TRUE(registries::DadosTipoDocs.selecionado);
  EXPECT_EQ(registries::DadosTipoDocs.codigo, cpf);
  EXPECT_EQ(registries::DadosTipoDocs.nome, QStringLiteral("CPF"));
}

TEST_F(Selecao, enter_in_the_grid_picks_the_current_row) {
  const int rg = inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  escolher([&](registries::Tfrmtipodoc* f) {
    // The click makes the row current and moves the focus into the grid. Enter is then the grid's
    // key and picks the row; in the search entry it would run a search instead.
    QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, linha(f, 0));
    ASSERT_EQ(QApplication::focusWidget(), f->DBGrid1);
    tecla(Qt::Key_Return);
  });
  EXPECT_TRUE(registries::DadosTipoDocs.selecionado);
  EXPECT_EQ(registries::DadosTipoDocs.codigo, rg);
}

TEST_F(Selecao, esc_closes_from_the_consult_page_without_picking) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  escolher([&](registries::Tfrmtipodoc* f) {
    // In pick mode one Esc is enough from the consult page. Opened the normal way, the screen goes
    // back to the register page first and closes at the second Esc.
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
  });
  EXPECT_FALSE(registries::DadosTipoDocs.selecionado);
}

TEST_F(Selecao, a_double_click_on_an_empty_grid_picks_nothing) {
  escolher([&](registries::Tfrmtipodoc* f) {
    ASSERT_EQ(f->DBGrid1->model()->rowCount(), 0);
    QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, f->DBGrid1->viewport()->rect().center());
    // The double click has no row under it, so the screen must neither close nor turn to the
    // register page. The Esc that follows is needed to end the modal loop.
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->PageControl->isCurrent(f->TabConsulta));
    tecla(Qt::Key_Escape);
  });
  EXPECT_FALSE(registries::DadosTipoDocs.selecionado);
}

TEST_F(Selecao, a_missing_type_can_be_created_and_then_picked) {
  // Rights are needed here, unlike in plain picking, because the steps store a row with F2 and
  // return to the list with F4. No search is typed: this screen searches when the consult page
  // shows, which brings the new type into the grid.
  conceder(QStringLiteral("frmtipodoc"));
  escolher([&](registries::Tfrmtipodoc* f) {
    tecla(Qt::Key_F5);
    ASSERT_TRUE(f->PageControl->isCurrent(f->TabCadastro));
    QTest::keyClicks(f->DBEditNome, QStringLiteral("TITULO DE ELEITOR"));
    tecla(Qt::Key_F2);
    tecla(Qt::Key_F4);
    ASSERT_EQ(f->DBGrid1->model()->rowCount(), 1);
    QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, linha(f, 0));
  });
  EXPECT_TRUE(registries::DadosTipoDocs.selecionado);
  EXPECT_EQ(registries::DadosTipoDocs.nome, QStringLiteral("TITULO DE ELEITOR"));
  EXPECT_EQ(registries::DadosTipoDocs.codigo,
            scalar(QStringLiteral("select codigo from tipo_docs where nome='TITULO DE ELEITOR'")).toInt());
}

// ---- Saving: rights, bad input, failures -------------------------------------------------------

TEST_F(Cadastro, enter_on_the_deletion_question_deletes_nothing) {
  // The two screens that ask before deleting; the other two delete without a question.
  const std::vector<std::pair<QString, std::function<std::unique_ptr<TfrmCadastro>()>>> telas = {
      {QStringLiteral("cargo"), [] { return std::make_unique<registries::TfrmCargo>(); }},
      {QStringLiteral("secretaria"), [] { return std::make_unique<registries::Tfrmsecretaria>(); }}};
  for (const auto& [tabela, criar] : telas) {
    SCOPED_TRACE(tabela.toStdString());
    const int a = inserir(tabela, QStringLiteral("A"));
    abrir(criar());
    // The name for the rights is taken from the screen's own configuration, so it does not have to
    // be repeated in the table above.
    conceder(frm->config().tela);
    buscar(QString());
    abrirLinha(0);
    // The platform's own box, answered with Enter as a hurried clerk does.
    ui::Prompts* gravador = ui::setPrompts(nullptr);
    // Puts the recorder back at the end of the round, also when an ASSERT leaves the test early.
    // Otherwise later questions would open real boxes with nobody to answer them.
    const auto volta = qScopeGuard([gravador] { ui::setPrompts(gravador); });
    QString pergunta;
    test::ModalHelper modal;
    modal.thenAny([&](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) pergunta = box->text();
      // Enter presses the default button, which is "Não" for this question. The key is sent to
      // whatever box opened, even one of another kind, so that the modal loop ends and the text
      // check reports the difference.
      QTest::keyClick(w, Qt::Key_Return);
    });
    clicar(frm->BtExcluir);
    EXPECT_TRUE(modal.waitDone());
    EXPECT_EQ(pergunta, QStringLiteral("Deseja Excluir Este Registro?"));
    EXPECT_EQ(nomeGravado(tabela, a).toString(), QStringLiteral("A"));
    EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("A"));
    frm.reset();
  }
}

struct CasoDemo {
  const char* name;
  std::function<std::unique_ptr<TfrmCadastro>()> criar;
  // Typed as a clerk would, without accents and in either case; the demo's names are stored in
  // capitals without accents, so both forms find them.
  QString digitado;
  QStringList listados;
};
void PrintTo(const CasoDemo& c, std::ostream* os) { *os << c.name; }

class Demo : public Cadastro, public ::testing::WithParamInterface<CasoDemo> {};

TEST_P(Demo, a_fresh_demo_is_found_as_clerks_type) {
  ASSERT_TRUE(admin::loadDemo(*session));
  abrir(GetParam().criar());
  // Granted after the window opens because the name of the screen comes from its configuration;
  // the right is read when F4 is pressed.
  conceder(frm->config().tela);
  buscar(GetParam().digitado);
  EXPECT_EQ(nomesNaGrade(), GetParam().listados);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Demo,
    ::testing::Values(
        CasoDemo{"secretaria_SAUDE", [] { return std::make_unique<registries::Tfrmsecretaria>(); },
                 QStringLiteral("SAUDE"), {QStringLiteral("SECRETARIA MUNICIPAL DE SAUDE")}},
        CasoDemo{"secretaria_saude_in_lower_case", [] { return std::make_unique<registries::Tfrmsecretaria>(); },
                 QStringLiteral("saude"), {QStringLiteral("SECRETARIA MUNICIPAL DE SAUDE")}},
        CasoDemo{"setor_informacao", [] { return std::make_unique<registries::TfrmSetor>(); },
                 QStringLiteral("informacao"), {QStringLiteral("TECNOLOGIA DA INFORMACAO")}},
        CasoDemo{"cargo_saude", [] { return std::make_unique<registries::TfrmCargo>(); }, QStringLiteral("saude"),
                 {QStringLiteral("AGENTE COMUNITARIO DE SAUDE")}},
        CasoDemo{"tipo_docs_eleitor", [] { return std::make_unique<registries::Tfrmtipodoc>(); },
                 QStringLiteral("eleitor"), {QStringLiteral("TITULO DE ELEITOR")}}),
    [](const auto& c) { return std::string(c.param.name); });

// A row saved on the register page shows in the grid without a search (the dataset holds it, not
// its statement, which found nothing): it is exported as the grid shows it.
TEST_F(Cadastro, a_row_just_saved_is_exported_as_the_grid_shows_it) {
  conceder(QStringLiteral("frmCargo"), {core::Acao::Abrir, core::Acao::Alterar, core::Acao::Consulta,
                                        QStringLiteral("relatorio")});
  abrir(std::make_unique<registries::TfrmCargo>());
  clicar(frm->btNovo);
  QTest::keyClicks(frm->DBEditNome, QStringLiteral("ALMOXARIFE"));
  tecla(Qt::Key_F2);
  // F4 shows the page without a search on this screen, so the grid lists what the dataset holds:
  // the row just inserted.
  tecla(Qt::Key_F4);
  ASSERT_EQ(nomesNaGrade(), QStringList{QStringLiteral("ALMOXARIFE")});
  QTemporaryDir destino;
  prompts.answerFile(destino.filePath(QStringLiteral("cargos.csv")));
  tecla(Qt::Key_E, Qt::ControlModifier);
  const std::vector<QStringList> linhas = test::csvRows(destino.filePath(QStringLiteral("cargos.csv")));
  ASSERT_EQ(linhas.size(), 2u);
  // The code is compared with the one on the register page, which the database assigned at the
  // save, so the exported row is shown to be the stored one.
  EXPECT_EQ(linhas[1], (QStringList{frm->DBEditCodigo->text(), QStringLiteral("ALMOXARIFE")}));
}

TEST_F(Cadastro, f2_at_once_does_nothing_with_the_right_and_says_sem_acesso_without_it) {
  conceder(QStringLiteral("frmCargo"), {core::Acao::Abrir});
  abrir(std::make_unique<registries::TfrmCargo>());
  // The right is checked before the screen looks for something to save, so the refusal appears
  // even with nothing typed. Once the right is there the same key finds nothing pending and stays
  // silent.
  tecla(Qt::Key_F2);
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  EXPECT_EQ(mensagens.mensagens()[0].texto, QStringLiteral("Sem Acesso."));
  sql(QStringLiteral("update acessos set alterar=true where idfunc=:u"), {{"u", Param::integer(usuario)}});
  tecla(Qt::Key_F2);
  EXPECT_EQ(mensagens.mensagens().size(), 1u);
  EXPECT_TRUE(prompts.prompts().empty());
}

TEST_F(Cadastro, names_are_stored_as_typed_and_found_by_the_same_text) {
  conceder(QStringLiteral("frmCargo"));
  abrir(std::make_unique<registries::TfrmCargo>());
  // Each name has something that quoting, LIKE or trimming could damage. "100% _X_" is found by
  // its own text because its wildcards also match themselves, and the name of three blanks must be
  // stored as it is.
  const QStringList nomes = {QStringLiteral("D'ÁGUA \"FONTE\""), QStringLiteral("C:\\TEMP\\"),
                             QStringLiteral("100% _X_"), QStringLiteral("SETOR 😀 ÚNICO"), QStringLiteral("   ")};
  for (const QString& nome : nomes) {
    clicar(frm->btNovo);
    digitar(frm->DBEditNome, nome);
    tecla(Qt::Key_F2);
    const int codigo = frm->DBEditCodigo->text().toInt();
    ASSERT_GT(codigo, 0) << nome.toStdString();
    EXPECT_EQ(nomeGravado(QStringLiteral("cargo"), codigo).toString(), nome);
    buscar(nome);
    EXPECT_TRUE(nomesNaGrade().contains(nome)) << nome.toStdString();
    // Back to the register page, since `clicar` requires Novo to be visible in the next round.
    tecla(Qt::Key_Escape);
  }
  EXPECT_EQ(contar(QStringLiteral("cargo")), nomes.size()) << "each stored once";
}

// Pasted text: a tab or a line break becomes a blank, a NUL goes; the name is stored and found
// without them, never refused by the server.
TEST_F(Cadastro, control_characters_pasted_into_the_name_or_the_search_never_reach_the_server) {
  conceder(QStringLiteral("frmCargo"));
  abrir(std::make_unique<registries::TfrmCargo>());
  clicar(frm->btNovo);
  frm->DBEditNome->setFocus();
  frm->DBEditNome->insert(QStringLiteral("AUX\tDE\nSERVI%1OS").arg(QChar(u'\0')));
  EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("AUX DE SERVIOS"));
  tecla(Qt::Key_F2);
  const int codigo = frm->DBEditCodigo->text().toInt();
  ASSERT_GT(codigo, 0);
  EXPECT_EQ(nomeGravado(QStringLiteral("cargo"), codigo).toString(), QStringLiteral("AUX DE SERVIOS"));
  tecla(Qt::Key_F4);
  frm->EditCon->setFocus();
  frm->EditCon->insert(QStringLiteral("SERVI%1OS\n").arg(QChar(u'\0')));
  EXPECT_EQ(frm->EditCon->text(), QStringLiteral("SERVIOS "));
  // The save's message is the one box shown: neither the name nor the search text caused an error.
  EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Dados Salvos com Sucesso.")});
}

TEST_F(Cadastro, a_refused_save_keeps_what_was_typed_for_another_try) {
  // A constraint with a name of its own makes the server refuse exactly this text, and the error
  // shown can be recognized by that name.
  sql(QStringLiteral("alter table cargo add constraint cargo_nome_recusado check (nome <> 'RECUSADO')"));
  conceder(QStringLiteral("frmCargo"));
  abrir(std::make_unique<registries::TfrmCargo>());
  clicar(frm->btNovo);
  QTest::keyClicks(frm->DBEditNome, QStringLiteral("RECUSADO"));
  tecla(Qt::Key_F2);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Error);
  EXPECT_TRUE(prompts.prompts()[0].text.contains(QStringLiteral("cargo_nome_recusado"))) << prompts.prompts()[0].text.toStdString();
  EXPECT_EQ(frm->sqlCadastro->state(), db::Dataset::State::Inserting);
  EXPECT_TRUE(frm->btSalvar->isEnabled());
  EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("RECUSADO"));
  EXPECT_EQ(contar(QStringLiteral("cargo")), 0);

  // Takes off the last letter, which gives "RECUSAD" and satisfies the constraint. The second F2
  // works on the same unsaved row, without another Novo, and the table ends with that single name.
  QTest::keyClick(frm->DBEditNome, Qt::Key_Backspace);
  tecla(Qt::Key_F2);
  EXPECT_EQ(prompts.texts().back(), kSalvo);
  EXPECT_EQ(scalar(QStringLiteral("select string_agg(nome, ',') from cargo")).toString(), QStringLiteral("RECUSAD"));
}

TEST_F(Cadastro, a_save_through_a_lost_connection_stores_the_typed_row_once_after_it_is_back) {
  conceder(QStringLiteral("frmCargo"));
  abrir(std::make_unique<registries::TfrmCargo>());
  clicar(frm->btNovo);
  QTest::keyClicks(frm->DBEditNome, QStringLiteral("MOTORISTA"));
  // The session is ended before F2, so the insert cannot have reached the server. That makes "not
  // saved" the true answer; the tests with the proxy cover the writes whose outcome is unknown at
  // first.
  perderConexao();

  tecla(Qt::Key_F2);
  ASSERT_EQ(prompts.texts(), QStringList{kNaoSalvo});
  // The watch reconnects at once, and what was typed comes back with the connection.
  ASSERT_TRUE(test::waitFor([&] { return frm->DBEditNome->text() == QStringLiteral("MOTORISTA"); }));
  EXPECT_TRUE(frm->btSalvar->isEnabled());
  EXPECT_TRUE(mensagens.mensagens().empty()) << "the server answers: no loss message";

  tecla(Qt::Key_F2);
  EXPECT_EQ(prompts.texts().back(), kSalvo);
  // Both counts are needed: the first shows that the typed name is there once, the second that no
  // other row was left by the failed attempt.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo where nome='MOTORISTA'")).toInt(), 1);
  EXPECT_EQ(contar(QStringLiteral("cargo")), 1);
  EXPECT_GT(frm->DBEditCodigo->text().toInt(), 0);
}

TEST_F(Cadastro, a_search_through_a_lost_connection_shows_the_error_and_the_next_one_works) {
  inserir(QStringLiteral("cargo"), QStringLiteral("VIGIA"));
  conceder(QStringLiteral("frmCargo"));
  abrir(std::make_unique<registries::TfrmCargo>());
  buscar(QString());
  ASSERT_EQ(nomesNaGrade().size(), 1);
  perderConexao();
  QTest::keyClick(frm->EditCon, Qt::Key_Return);
  ASSERT_EQ(tipos(), std::vector<RecordedPrompt::Kind>{RecordedPrompt::Kind::Error});
  // The rows of the earlier search are taken off the grid when a new one fails, so an old list is
  // not taken for the new result. The next Enter works without any other step by the user.
  EXPECT_TRUE(nomesNaGrade().isEmpty());
  QTest::keyClick(frm->EditCon, Qt::Key_Return);
  EXPECT_EQ(nomesNaGrade(), QStringList{QStringLiteral("VIGIA")});
  EXPECT_EQ(prompts.prompts().size(), 1u);
}

// ---- A server that stops answering, through a proxy between the screen and the server -----------

const QString kPerda = QStringLiteral(
    "Houve Perda de Conexão com o Servidor, Por favor clique em Tentar caso queira reconectar ou em encerrar para "
    "fechar o sistema");
// These two are shown when the server turns out to have carried out the write although its answer
// was lost; `kNaoSalvo` is the text for the opposite outcome.
const QString kSalvoNaQueda =
    QStringLiteral("A conexão com o servidor caiu durante a gravação, mas os dados foram salvos.");
const QString kExcluidoNaQueda =
    QStringLiteral("A conexão com o servidor caiu durante a exclusão, mas o registro foi excluído.");

// Puts a proxy between the data module and the server, so that a test can cut or freeze the
// connection at a chosen statement. Such a rule is tied to a piece of the statement's text.
class Rede : public Cadastro {
 protected:
  void SetUp() override {
    Cadastro::SetUp();
    if (IsSkipped()) return;
    proxy = std::make_unique<test::TcpProxy>(test::TestCluster::get().host, test::TestCluster::get().port);
    // The data module is the one rerouted: its parameters are copied from the database's and
    // pointed at the proxy. The short connection timeout keeps the attempts against a server that
    // does not answer from holding up the test.
    auto params = proxy->route(database->params());
    params.connectTimeoutSeconds = 1;
    // The module opened by the base is closed before the new one is made, and the screen is
    // created last so that it works with the rerouted connection. The server date is set again
    // after the change of module.
    dados.reset();
    dados = std::make_unique<core::TDmdados>([params] { return params; });
    ASSERT_TRUE(dados->DataBase.isOpen());
    core::DataServidor = kDataServidor;
    conceder(QStringLiteral("frmCargo"));
    abrir(std::make_unique<registries::TfrmCargo>());
  }
  void TearDown() override {
    // Taken down in the reverse order of their creation: the screen uses the data module, and the
    // module's connection runs through the proxy. The base then finds `frm` already empty, which
    // does no harm.
    frm.reset();
    dados.reset();
    proxy.reset();
    Cadastro::TearDown();
  }
  // The loss message brings the server back before the user answers "Tentar".
  void voltarNaPerda() {
    // The answer is scripted in advance, and the hook lets the traffic through at the moment the
    // message shows. When "Tentar" is taken the server can already be reached.
    mensagens.responder(test::MensagemRecorder::Resposta::BotaoPrincipal);
    mensagens.aoMostrar = [this](const test::MensagemVista&) { proxy->pass(); };
  }
  // Acts on the wait notice once it shows: records when, and presses "Cancelar".
  void cancelarNoAviso() {
    // The time runs from here, so this is called right before the statement that freezes. The
    // callback waits for a window of the notice's type and acts when the three seconds have
    // brought it up.
    relogio.start();
    modal.then<ui::WaitNotice>([this](ui::WaitNotice* aviso) {
      avisoEm = relogio.elapsed();
      textoAviso = aviso->message->text();
      QTest::mouseClick(aviso->cancelButton, Qt::LeftButton);
    });
  }

  std::unique_ptr<test::TcpProxy> proxy;
  test::ModalHelper modal{15000};
  // Hides the fixture's fake clock of the same name: inside this class `relogio` measures real
  // time, while the stamps still come from the fake one.
  QElapsedTimer relogio;
  // Stays negative when the notice never showed, so the check for at least 3000 fails in that case
  // too.
  qint64 avisoEm = -1;
  QString textoAviso;
};

TEST_F(Rede, a_gate_lost_with_nothing_typed_is_reported_as_the_error_it_is_and_claims_no_save) {
  inserir(QStringLiteral("cargo"), QStringLiteral("VIGIA"));
  buscar(QString());
  abrirLinha(0);
  ASSERT_FALSE(frm->btSalvar->isEnabled()) << "precondition: nothing typed";
  // The statement that reads the rights is the one cut off. F2 asks for the right before it looks
  // for changes, so the loss happens although there is nothing to save, and a message about lost
  // typing would be false.
  proxy->on("from acessos", test::TcpProxy::Action::DropBefore);
  tecla(Qt::Key_F2);
  ASSERT_TRUE(proxy->triggered());
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Error) << "the general error report";
  EXPECT_NE(prompts.texts()[0], kNaoSalvo) << "no save was lost: nothing was typed";
}

struct Queda {
  const char* name;
  db::LostWrite::Kind kind;
  // `DropReply` lets the server carry out the statement and loses the answer; `DropBefore` cuts
  // the connection before the statement arrives. To the screen both look like a lost connection,
  // and the test is about telling them apart.
  test::TcpProxy::Action action;
  QString frase;           // what the user reads once the connection is back
  QString nomeGravado;     // the job titles stored in the end
  bool salvarHabilitado;   // the entries wait for another save
};
void PrintTo(const Queda& q, std::ostream* os) { *os << q.name; }

class QuedaNaGravacao : public Rede, public ::testing::WithParamInterface<Queda> {};

TEST_P(QuedaNaGravacao, a_write_whose_answer_is_lost_is_settled_once_the_connection_is_back) {
  const Queda& q = GetParam();
  // A piece of the statement the proxy waits for. The default fits the insert; the other kinds
  // replace it while they prepare their row.
  QByteArray padrao = "insert into";
  if (q.kind == db::LostWrite::Kind::Insert) {
    clicar(frm->btNovo);
    QTest::keyClicks(frm->DBEditNome, QStringLiteral("MOTORISTA"));
  } else {
    inserir(QStringLiteral("cargo"), QStringLiteral("VIGIA"));
    buscar(QString());
    abrirLinha(0);
    if (q.kind == db::LostWrite::Kind::Update) {
      digitar(frm->DBEditNome, QStringLiteral(" II"));
      padrao = "update ";
    } else {
      padrao = "delete from";
      prompts.answerYes();
    }
  }
  // Set after the preparation, so the search and the loading of the row pass untouched and the
  // write is the next statement that fits.
  proxy->on(padrao, q.action);
  if (q.kind == db::LostWrite::Kind::Delete) clicar(frm->BtExcluir);
  else tecla(Qt::Key_F2);
  ASSERT_TRUE(proxy->triggered());
  // A deletion is confirmed first, and that question is already recorded when the connection
  // drops. It is not counted as the answer to the loss and is skipped in the comparison below.
  const auto confirmacoes = q.kind == db::LostWrite::Kind::Delete ? 1 : 0;
  ASSERT_TRUE(test::waitFor([&] { return prompts.prompts().size() > static_cast<size_t>(confirmacoes); }))
      << "nothing said once the connection was back";
  EXPECT_EQ(prompts.texts().mid(confirmacoes), QStringList{q.frase});
  // Joins the names of the whole table, so a row stored twice would show as well. With no row left
  // `string_agg` gives null, which `coalesce` turns into an empty text.
  EXPECT_EQ(scalar(QStringLiteral("select coalesce(string_agg(nome, ','), '') from cargo")).toString(), q.nomeGravado);
  EXPECT_TRUE(mensagens.mensagens().empty()) << "the server answers: reconnected without asking";
  EXPECT_EQ(frm->btSalvar->isEnabled(), q.salvarHabilitado);
  switch (q.kind) {
    case db::LostWrite::Kind::Insert:
      EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("MOTORISTA")) << "nothing typed is lost";
      if (!q.salvarHabilitado) {
        // The code was part of the answer that got lost, so the screen must have obtained it
        // afterwards. Comparing it with the table shows that the row on the screen is the stored
        // one.
        EXPECT_EQ(frm->DBEditCodigo->text(), scalar(QStringLiteral("select codigo from cargo")).toString())
            << "shown as saved, with its code";
      } else {
        // The insert never arrived, so the typed name waits for another save. This F2 must store
        // it, and the count of 1 shows that the attempt before left nothing behind.
        tecla(Qt::Key_F2);
        EXPECT_EQ(prompts.texts().back(), kSalvo);
        EXPECT_EQ(contar(QStringLiteral("cargo")), 1) << "the second save stores one row";
      }
      break;
    case db::LostWrite::Kind::Update:
      EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("VIGIA II"));
      break;
    case db::LostWrite::Kind::Delete:
      // The table had this one row, so nothing remains to show after the deletion.
      EXPECT_TRUE(frm->DBEditNome->text().isEmpty());
      break;
  }
}

// The insert that never arrived is the case that leaves Salvar enabled. In the three others the
// server did the work, so the user reads that it was done and has nothing to repeat.
INSTANTIATE_TEST_SUITE_P(
    Casos, QuedaNaGravacao,
    ::testing::Values(
        Queda{"insert_answer_dropped", db::LostWrite::Kind::Insert, test::TcpProxy::Action::DropReply, kSalvoNaQueda,
              QStringLiteral("MOTORISTA"), false},
        Queda{"insert_never_received", db::LostWrite::Kind::Insert, test::TcpProxy::Action::DropBefore, kNaoSalvo,
              QString(), true},
        Queda{"update_answer_dropped", db::LostWrite::Kind::Update, test::TcpProxy::Action::DropReply, kSalvoNaQueda,
              QStringLiteral("VIGIA II"), false},
        Queda{"delete_answer_dropped", db::LostWrite::Kind::Delete, test::TcpProxy::Action::DropReply,
              kExcluidoNaQueda, QString(), false}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Rede, a_frozen_server_during_a_save_ends_in_the_loss_message_and_the_row_is_stored_once) {
  clicar(frm->btNovo);
  QTest::keyClicks(frm->DBEditNome, QStringLiteral("MOTORISTA"));
  // The server receives the insert and stores the row, but falls silent afterwards. What follows
  // is: the notice at three seconds, "Cancelar", no answer to the cancel either, the connection
  // given up, the loss message, "Tentar", and the check that finds the row stored.
  proxy->on("insert into", test::TcpProxy::Action::FreezeAfter);
  cancelarNoAviso();
  voltarNaPerda();
  tecla(Qt::Key_F2);  // returns once the cancel went unanswered
  EXPECT_GE(avisoEm, 3000) << "the notice waits three seconds";
  EXPECT_EQ(textoAviso, QStringLiteral("Aguardando resposta do servidor…"));
  // The outcome is told only after the reconnection, which runs after F2 has returned, so the test
  // waits for it. The time allowed covers the loss message and the new connection.
  ASSERT_TRUE(test::waitFor([&] { return !prompts.prompts().empty(); }, 20000)) << "nothing said after the reconnection";
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  EXPECT_EQ(mensagens.mensagens()[0].texto, kPerda);
  EXPECT_EQ(prompts.texts(), QStringList{kSalvoNaQueda});
  EXPECT_EQ(contar(QStringLiteral("cargo")), 1) << "nothing stored twice";
  EXPECT_EQ(frm->DBEditNome->text(), QStringLiteral("MOTORISTA"));
  EXPECT_FALSE(frm->btSalvar->isEnabled());
  tecla(Qt::Key_F2);  // shown as saved: nothing left to store
  EXPECT_EQ(contar(QStringLiteral("cargo")), 1);
}

TEST_F(Rede, a_frozen_server_during_a_search_ends_in_the_loss_message_and_the_next_search_works) {
  inserir(QStringLiteral("cargo"), QStringLiteral("VIGIA"));
  // Fits the search's own statement and not the check of the right that F4 makes before it, so the
  // consult page still opens.
  proxy->on(" like ", test::TcpProxy::Action::FreezeAfter);
  cancelarNoAviso();
  voltarNaPerda();
  buscar(QString());
  EXPECT_GE(avisoEm, 3000);
  // The failed search is reported at once, and at that point the error is the single box. The loss
  // message is kept by the other recorder and may come a little later, hence the wait below.
  ASSERT_EQ(tipos(), std::vector<RecordedPrompt::Kind>{RecordedPrompt::Kind::Error});
  EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("O servidor não respondeu nem ao pedido de cancelamento, e a "
                                                      "conexão com ele foi encerrada."));
  EXPECT_TRUE(nomesNaGrade().isEmpty());
  ASSERT_TRUE(test::waitFor([&] { return !mensagens.mensagens().empty(); })) << "no loss message";
  EXPECT_EQ(mensagens.mensagens()[0].texto, kPerda);
  // The next search would fail again if it ran before the reconnection that "Tentar" started, so
  // the test waits for the open connection first.
  ASSERT_TRUE(test::waitFor([&] { return dados->DataBase.isOpen(); }, 10000)) << "no reconnection after Tentar";
  QTest::keyClick(frm->EditCon, Qt::Key_Return);
  EXPECT_EQ(nomesNaGrade(), QStringList{QStringLiteral("VIGIA")});
  // Still the one loss message from before: the search after the reconnection brought up no second
  // one.
  EXPECT_EQ(mensagens.mensagens().size(), 1u);
}

}  // namespace
