// The rights page of the staff record screen and the password of "Dados Login", as an
// administrator uses them: the list and each screen's check boxes, rows created once, "Salvar"
// following the row, ticks dropped, the gates, the password stored as a hash that opens the login,
// a server lost in the middle, and the rights read by a program running elsewhere.
#include "staff/servidor_fixture.h"

#include "access/USenha.h"
#include "access/Ulogin.h"
#include "access/passwords.h"
#include "core/sessao.h"
#include "platform/desktop/termination.h"
#include "platform/ui/tabpages.h"
#include "platform/ui/window.h"
#include "staff/acessos/UservidorAcessos.h"
#include "staff/cadastro/UservidorCadastroRegras.h"
#include "staff/cadastro/UservidorLogin.h"
#include "support/modal_helper.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <iterator>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using namespace velorin;
using access::TfrmSenhaAlterar;
using db::Param;
using test::RecordedPrompt;

// Expected wherever the rights page is asked for without a stored servant behind it: a new record
// being typed, nothing loaded at all, and a record that went with a lost connection.
const QString kNaoLocalizado = QStringLiteral("Servidor não localizado.");
const QString kSalveAntes = QStringLiteral("Você Deve Salvar os Dados do Usuário Para Alterar Senha.");

// Shared by the page tests and, through the classes derived from it below, by the gate and
// password tests. Two people take part: `usuario`, who is logged in and whose rights conceder()
// sets, and `beto`, whose rights and password are edited. Input goes through the widgets and
// results are read back from the tables by SQL, so a check does not rest on what the page believes
// it has stored.
class Acessos : public test::ServidorTest {
 public:
  void SetUp() override {
    ServidorTest::SetUp();
    // The base set-up can skip the test or fail in it, and a return from there does not stop this
    // method. Without this check the insert below would run with no database prepared.
    if (IsSkipped() || HasFatalFailure()) return;
    // 4 is the lowest cost bcrypt accepts, and each step up doubles the work. The tests hash many
    // passwords, so the low cost keeps them quick without changing what is verified.
    access::setBcryptCost(4);
    beto = servidor(QStringLiteral("BETO"));
  }

  // Looked up through `frm` at each call, so it needs the window that abrir() opens. A pointer
  // kept from before that would be of no use.
  staff::TPaginaAcessos* pag() const { return frm->TabAcesso; }
  staff::TAbaLogin* login() const { return cad()->TabLogin; }

  // "Acessos" on the tab "Dados Login", as the user reaches it.
  void clicarAcessos() {
    // The button sits on an inner tab that need not be the current one, so that tab is brought
    // forward before the click.
    mostrarAba(login()->btAcessos);
    clicar(login()->btAcessos);
  }
  // The servant loaded and the rights page shown.
  void abrirAcessosDe(int codigo) {
    carregar(codigo);
    clicarAcessos();
    // An ASSERT in a helper ends the helper only. The calling test goes on after a failure here,
    // so the failures that follow in its output may all come from this one.
    ASSERT_EQ(frm->PageControl->currentWidget(), pag());
  }
  // `entrada` counts from 0, so 3 is "04-Cadastro de Cargo". The click goes to the viewport
  // because that is the widget of a list that receives the mouse and the one whose coordinates
  // visualItemRect() uses.
  void escolher(int entrada) {
    QListWidget* lista = pag()->ListAcesso;
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(entrada)).center());
  }
  // Null when the screen has no box for the column, as with "permissoes" on every entry but the
  // first. The name hides the fixture's own caixa(), which takes a column of the record; that one
  // has to be called as ServidorTest::caixa().
  QCheckBox* caixa(int entrada, const char* coluna) const { return pag()->Caixa(entrada, QString::fromLatin1(coluna)); }
  // A click, so it toggles: on a box already ticked it takes the right away. Tests use it both
  // ways.
  void marcar(int entrada, const char* coluna) {
    QCheckBox* b = caixa(entrada, coluna);
    ASSERT_NE(b, nullptr) << coluna;
    ASSERT_TRUE(b->isVisible()) << coluna;
    // Four pixels from the left edge and half way down falls on the indicator. The centre of a
    // wide box may lie beyond its caption, where a check box does not take the click.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
  }
  // The button of the rights page. The register page has a btSalvar of its own, reached through
  // cad().
  void salvar() { clicar(pag()->btSalvar); }

  // Compares the screen name letter for letter, as idform is stored: "frmsecretaria" and
  // "frmSetor" must be written with exactly these capitals.
  int linhas(int quem, const QString& tela) {
    return scalar(QStringLiteral("select count(*) from acessos where idfunc=:u and idform=:f"),
                  {{"u", Param::integer(quem)}, {"f", Param::text(tela)}})
        .toInt();
  }
  // Counts the rows of all users, so the one conceder() makes for the administrator is always in
  // the total.
  int linhas() { return scalar(QStringLiteral("select count(*) from acessos")).toInt(); }
  // A right of the user's row on the screen as the server writes it: "true", "false", "NULL".
  QString direito(int quem, const QString& tela, const QString& coluna) {
    // A column name cannot be a bound parameter, so it is quoted as an identifier and put into the
    // text; the user and the screen are bound as values.
    const QVariant v = scalar(QStringLiteral("select %1::text from acessos where idfunc=:u and idform=:f")
                                  .arg(db::quoteIdentifier(coluna)),
                              {{"u", Param::integer(quem)}, {"f", Param::text(tela)}});
    // Keeps a right never set apart from one set to false. Both show as an unticked box, but a row
    // just created must hold the first and a box unticked and saved the second.
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
  }
  // The check boxes the group shows, left column top to bottom, then the right one.
  QStringList caixasVisiveis() const {
    QList<QCheckBox*> caixas;
    // findChildren() also returns the boxes of the screens not on show, since each screen has its
    // own page in the stack. Only visibility tells which ones the user sees.
    for (QCheckBox* b : pag()->GroupAcessos->findChildren<QCheckBox*>())
      if (b->isVisible()) caixas << b;
    // The pair compares x before y, so a box at (10, 50) comes before one at (200, 10): the whole
    // left column first. Positions are mapped to the page because a position relative to the
    // parent could not be compared between boxes with different parents. The boxes of a column
    // must share the same x for this order to hold.
    std::sort(caixas.begin(), caixas.end(), [this](QCheckBox* a, QCheckBox* b) {
      const QPoint pa = a->mapTo(pag(), QPoint()), pb = b->mapTo(pag(), QPoint());
      return std::pair(pa.x(), pa.y()) < std::pair(pb.x(), pb.y());
    });
    QStringList textos;
    for (QCheckBox* b : caixas) textos << b->text();
    return textos;
  }
  QStringList erros() const {
    QStringList out;
    // Only the error reports, so that a test can count them apart from the notices that avisos()
    // also returns.
    for (const RecordedPrompt& p : prompts.prompts())
      if (p.kind == RecordedPrompt::Kind::Error) out << p.text;
    return out;
  }

  // Answers the password change dialog with two entries and "Confirmar", or closes it.
  void responderSenha(test::ModalHelper& modal, const QString& senha, const QString& confirmacao) {
    // This only queues the answer. The dialog is modal and holds the click that opens it until it
    // is closed, so the answer must be queued before clicarSenha() is called. The texts are
    // captured by value because the function runs after this method has returned.
    modal.then<TfrmSenhaAlterar>([senha, confirmacao](TfrmSenhaAlterar* d) {
      d->EditSenha->setFocus();
      test::typeText(d->EditSenha, senha);
      d->EditConfSenha->setFocus();
      test::typeText(d->EditConfSenha, confirmacao);
      QTest::mouseClick(d->btConfirmar, Qt::LeftButton);
    });
  }
  void clicarSenha() {
    mostrarAba(login()->btSenha);
    clicar(login()->btSenha);
  }

  int beto = 0;
};

// ---- The page -----------------------------------------------------------------------------------

struct Tela {
  const char* entrada;
  const char* idform;
  QStringList esquerda;
  QStringList direita;
  QStringList colunas;  // the columns of the boxes, in the same order
};

// Captions are compared letter for letter with those on screen, trailing spaces and spelling
// included. Trimming or respelling one here makes the comparison of
// each_entry_shows_its_screens_boxes_and_each_box_sets_its_column fail.
const QStringList kEsquerda{QStringLiteral("Pode Abrir"), QStringLiteral("Pode Consultar "), QStringLiteral("Pode Excluir")};
// In the order caixasVisiveis() gives the boxes: the three on the left, then the two on the right.
// The order counts, because the test derives from a column's index how many rights must be set by
// then.
const QStringList kColunasOutras{"abrir", "consulta", "excluir", "novo", "alterar"};
// In the order of the list, so that an index here is also the index of the entry and of its page
// of boxes. The lists used inside are initialised in the order they are defined in, so they must
// stay above this table.
const Tela kTelas[] = {
    {"01-Cadastro de Servidor", "frmServidor", kEsquerda,
     {QStringLiteral("Pode Cadastrar "), QStringLiteral("Pode da Acesso"), QStringLiteral("Pode Alterar ")},
     {"abrir", "consulta", "excluir", "novo", "permissoes", "alterar"}},
    {"02-Cadastro de Secretaria", "frmsecretaria", kEsquerda,
     {QStringLiteral("Pode Cadastrar "), QStringLiteral("Pode Alterar ")}, kColunasOutras},
    {"03-Cadastro de Setor", "frmSetor", kEsquerda, {QStringLiteral("Pode Cadatrar "), QStringLiteral("Pode Alterar ")},
     kColunasOutras},
    {"04-Cadastro de Cargo", "frmCargo", kEsquerda, {QStringLiteral("Pode Cadatrar "), QStringLiteral("Pode Alterar ")},
     kColunasOutras},
    {"05-Cadastro de Tipo Documento", "frmtipodoc", kEsquerda,
     {QStringLiteral("Pode Cadatrar "), QStringLiteral("Pode Alterar ")}, kColunasOutras},
    {"06-Auditoria", "frmAuditoria", kEsquerda, {QStringLiteral("Pode Cadastrar "), QStringLiteral("Pode Alterar ")},
     kColunasOutras},
    {"07-Documentos a Vencer", "frmDocsVencer", kEsquerda,
     {QStringLiteral("Pode Cadastrar "), QStringLiteral("Pode Alterar ")}, kColunasOutras},
};
// Seven named screens. The list has eleven entries, so 7 to 10 are the empty ones.
constexpr int kNomeadas = static_cast<int>(std::size(kTelas));

// Every entry of the list, the boxes of each screen letter for letter, each box setting its own
// column of that screen's row and no other. VELORIN_SHOTS=<folder> writes each view as a picture.
TEST_F(Acessos, each_entry_shows_its_screens_boxes_and_each_box_sets_its_column) {
  // Gives the logged-in user the rights the page asks for and makes the one row of `acessos` that
  // exists before anything is clicked.
  conceder();
  abrir();
  abrirAcessosDe(beto);
  const QString fotos = qEnvironmentVariable("VELORIN_SHOTS");
  if (!fotos.isEmpty()) frm->grab().save(fotos + QStringLiteral("/acessos-inicio.png"));
  EXPECT_TRUE(frm->PRodape->text().isEmpty());
  QListWidget* lista = pag()->ListAcesso;
  ASSERT_EQ(lista->count(), 11);
  for (int i = 0; i < kNomeadas; ++i) EXPECT_EQ(lista->item(i)->text(), QString::fromUtf8(kTelas[i].entrada));
  for (int i = kNomeadas; i < 11; ++i) EXPECT_TRUE(lista->item(i)->text().isEmpty()) << i;
  EXPECT_EQ(lista->palette().color(QPalette::Base), ui::kPaleYellow);
  EXPECT_EQ(pag()->GroupAcessos->title(), QStringLiteral("Acessos da Janela Selecionada"));
  EXPECT_FALSE(pag()->GroupAcessos->isVisible()) << "hidden until an entry is clicked";
  EXPECT_FALSE(pag()->btSalvar->isEnabled());
  EXPECT_EQ(linhas(beto, QStringLiteral("frmServidor")), 0) << "showing the page creates no row";
  // Whose rights these are, above the list.
  EXPECT_TRUE(pag()->lbServidor->isVisible());
  EXPECT_EQ(pag()->lbServidor->text(), QStringLiteral("Servidor: %1 - BETO").arg(beto));
  EXPECT_LT(pag()->lbServidor->mapTo(pag(), QPoint()).y(), lista->mapTo(pag(), QPoint()).y());

  for (int i = 0; i < kNomeadas; ++i) {
    const Tela& t = kTelas[i];
    SCOPED_TRACE(t.entrada);
    const QString tela = QString::fromLatin1(t.idform);
    escolher(i);
    ASSERT_TRUE(pag()->GroupAcessos->isVisible());
    EXPECT_EQ(caixasVisiveis(), t.esquerda + t.direita);
    EXPECT_EQ(caixa(i, "permissoes") != nullptr, i == 0) << "\"Pode da Acesso\" only for the staff screen";
    if (!fotos.isEmpty()) frm->grab().save(fotos + QStringLiteral("/acessos-%1.png").arg(i + 1));
    for (QCheckBox* b : pag()->GroupAcessos->findChildren<QCheckBox*>()) {
      if (!b->isVisible()) continue;
      // A box narrower than its minimum hint would show its caption cut, and one reaching past the
      // window could not be read or clicked. Both would leave the administrator granting a right
      // he cannot see named.
      EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString() << " cut";
      EXPECT_TRUE(frm->rect().contains(QRect(b->mapTo(frm.get(), QPoint()), b->size()))) << b->text().toStdString();
    }
    for (const QString& coluna : t.colunas) {
      SCOPED_TRACE(coluna.toStdString());
      // The row was created by the click on the entry and nothing else has set this column, so the
      // true read after "Salvar" can only come from this box.
      ASSERT_EQ(direito(beto, tela, coluna), QStringLiteral("NULL"));
      marcar(i, coluna.toLatin1().constData());
      salvar();
      EXPECT_EQ(direito(beto, tela, coluna), QStringLiteral("true"));
      int marcadas = 0;
      for (const char* c : {"abrir", "novo", "alterar", "excluir", "cancelar", "permissoes", "consulta", "relatorio"})
        marcadas += direito(beto, tela, QString::fromLatin1(c)) == QLatin1String("true");
      // Ticks add up from one save to the next. On the first screen "novo" has index 3, so after
      // its save exactly four columns are true. A box writing a second column, or a save dropping
      // an earlier right, would change the count.
      EXPECT_EQ(marcadas, t.colunas.indexOf(coluna) + 1) << "one more column each time";
    }
    EXPECT_EQ(linhas(beto, tela), 1);
    // No screen has a box for these two columns, so all the saves together must leave them unset.
    EXPECT_EQ(direito(beto, tela, QStringLiteral("cancelar")), QStringLiteral("NULL"));
    EXPECT_EQ(direito(beto, tela, QStringLiteral("relatorio")), QStringLiteral("NULL"));
  }
  EXPECT_EQ(linhas(), kNomeadas + 1) << "one row a screen, beside the administrator's own";

  // An empty entry opens no row; the last screen's boxes stay.
  escolher(9);
  // Entry 9 is one of the empty ones. The total stays at eight: seven screens of this servant and
  // the administrator's own row.
  EXPECT_EQ(linhas(), kNomeadas + 1);
  EXPECT_EQ(caixasVisiveis(), kTelas[kNomeadas - 1].esquerda + kTelas[kNomeadas - 1].direita);
  // Each "Salvar" said that the rights were stored, and nothing else was said.
  qsizetype salvos = 0;
  // Six boxes on the first screen and five on each of the other six make 36 saves, so 36 notices
  // are expected and no other text among them.
  for (const Tela& t : kTelas) salvos += t.colunas.size();
  EXPECT_EQ(avisos(), QStringList(salvos, test::kSalvo)) << ::testing::PrintToString(avisos());
}

TEST_F(Acessos, a_servant_without_rights_clicking_one_screen_twice_gets_one_row_with_nothing_ticked) {
  conceder();
  abrir();
  abrirAcessosDe(beto);
  ASSERT_EQ(linhas(beto, QStringLiteral("frmsecretaria")), 0);
  escolher(1);
  EXPECT_EQ(linhas(beto, QStringLiteral("frmsecretaria")), 1);
  for (const char* c : {"abrir", "consulta", "excluir", "novo", "alterar"}) EXPECT_FALSE(caixa(1, c)->isChecked()) << c;
  EXPECT_FALSE(pag()->btSalvar->isEnabled());
  // The first click creates the row and this one must find it. A second insert would leave twins,
  // with the rights of one screen spread over two rows.
  escolher(1);
  EXPECT_EQ(linhas(beto, QStringLiteral("frmsecretaria")), 1);
  // The administrator's row and the one just made. Opening the page must not prepare rows for the
  // screens that were not clicked.
  EXPECT_EQ(linhas(), 2) << "no row for another screen";
}

TEST_F(Acessos, a_tick_enables_salvar_and_the_write_disables_it) {
  conceder();
  // A row made outside, with the two columns no screen shows set.
  sql(QStringLiteral("insert into acessos (idfunc, idform, cancelar, relatorio, consulta) values (:u, 'frmCargo', true, true, true)"),
      {{"u", Param::integer(beto)}});
  abrir();
  abrirAcessosDe(beto);
  escolher(3);
  EXPECT_TRUE(caixa(3, "consulta")->isChecked());
  EXPECT_FALSE(caixa(3, "abrir")->isChecked());
  ASSERT_FALSE(pag()->btSalvar->isEnabled());
  marcar(3, "abrir");
  EXPECT_TRUE(pag()->btSalvar->isEnabled());
  EXPECT_EQ(direito(beto, QStringLiteral("frmCargo"), QStringLiteral("abrir")), QStringLiteral("NULL")) << "not before Salvar";
  salvar();
  EXPECT_FALSE(pag()->btSalvar->isEnabled());
  EXPECT_EQ(direito(beto, QStringLiteral("frmCargo"), QStringLiteral("abrir")), QStringLiteral("true"));
  // The stored value is true, so this click takes it away. The check below expects false and not
  // NULL: the right is now expressly withdrawn.
  marcar(3, "consulta");
  EXPECT_TRUE(pag()->btSalvar->isEnabled());
  salvar();
  EXPECT_EQ(direito(beto, QStringLiteral("frmCargo"), QStringLiteral("consulta")), QStringLiteral("false"));
  EXPECT_EQ(direito(beto, QStringLiteral("frmCargo"), QStringLiteral("cancelar")), QStringLiteral("true"));
  EXPECT_EQ(direito(beto, QStringLiteral("frmCargo"), QStringLiteral("relatorio")), QStringLiteral("true"));
  EXPECT_EQ(linhas(beto, QStringLiteral("frmCargo")), 1);
  EXPECT_EQ(avisos(), QStringList(2, test::kSalvo)) << ::testing::PrintToString(avisos());
}

TEST_F(Acessos, the_page_names_the_servant_loaded_each_time_it_is_shown) {
  // The apostrophe would break a statement built by joining text, and the "<B>" would vanish from
  // a label that guessed at rich text.
  const int cida = servidor(QStringLiteral("CIDA D'ÁVILA <B>"));
  conceder();
  abrir();
  abrirAcessosDe(beto);
  EXPECT_EQ(pag()->lbServidor->text(), QStringLiteral("Servidor: %1 - BETO").arg(beto));
  // Back to the register page, where another servant can be loaded and the "Acessos" button is.
  clicar(frm->btDadosInicial);
  abrirAcessosDe(cida);
  EXPECT_EQ(pag()->lbServidor->text(), QStringLiteral("Servidor: %1 - CIDA D'ÁVILA <B>").arg(cida));
  EXPECT_EQ(pag()->lbServidor->textFormat(), Qt::PlainText) << "a name is shown as typed, never as markup";
}

TEST_F(Acessos, salvar_after_the_right_to_give_rights_was_taken_away_gives_none) {
  conceder();
  abrir();
  abrirAcessosDe(beto);
  escolher(1);
  marcar(1, "abrir");
  ASSERT_TRUE(pag()->btSalvar->isEnabled());
  // Changed behind the open page, as another administrator would do it. The page was opened and
  // the box ticked while the right still stood, so only a check made at the moment of saving can
  // refuse.
  sql(QStringLiteral("update acessos set permissoes=false where idfunc=:u"), {{"u", Param::integer(usuario)}});
  salvar();
  EXPECT_EQ(textosMensagens(), QStringList{test::kSemAcesso});
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_EQ(direito(beto, QStringLiteral("frmsecretaria"), QStringLiteral("abrir")), QStringLiteral("NULL"));
  EXPECT_TRUE(caixa(1, "abrir")->isChecked()) << "the tick stays on screen";
  // The refusal must leave the edit pending. Otherwise the save below, after the right is given
  // back, would have nothing to store.
  EXPECT_TRUE(pag()->btSalvar->isEnabled());
  // Given back: the same tick is stored.
  sql(QStringLiteral("update acessos set permissoes=true where idfunc=:u"), {{"u", Param::integer(usuario)}});
  salvar();
  EXPECT_EQ(direito(beto, QStringLiteral("frmsecretaria"), QStringLiteral("abrir")), QStringLiteral("true"));
  EXPECT_EQ(avisos(), QStringList{test::kSalvo});
}

TEST_F(Acessos, a_tick_is_dropped_when_another_entry_is_clicked) {
  conceder();
  abrir();
  abrirAcessosDe(beto);
  escolher(1);
  marcar(1, "abrir");
  ASSERT_TRUE(pag()->btSalvar->isEnabled());
  escolher(2);
  EXPECT_FALSE(pag()->btSalvar->isEnabled());
  EXPECT_EQ(direito(beto, QStringLiteral("frmsecretaria"), QStringLiteral("abrir")), QStringLiteral("NULL"));
  // Coming back reads the row again. A tick kept in the box would show the administrator a right
  // the table does not hold.
  escolher(1);
  EXPECT_FALSE(caixa(1, "abrir")->isChecked());
  EXPECT_TRUE(mensagens.mensagens().empty()) << "dropped without a question";
  EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(Acessos, the_arrow_keys_choose_the_next_entry_and_the_focus_alone_chooses_none) {
  conceder();
  abrir();
  abrirAcessosDe(beto);
  // The list takes the focus when the page is shown, and that must not count as a choice: a row
  // would be created for a screen nobody picked.
  ASSERT_TRUE(pag()->ListAcesso->hasFocus());
  EXPECT_FALSE(pag()->GroupAcessos->isVisible());
  EXPECT_EQ(linhas(beto, QStringLiteral("frmServidor")), 0);
  escolher(0);
  // No click follows, so the page must react to the change of entry and not only to the mouse: the
  // boxes change and the missing row is created.
  tecla(Qt::Key_Down);
  EXPECT_EQ(pag()->PCaixas->currentIndex(), 1);
  EXPECT_EQ(linhas(beto, QStringLiteral("frmsecretaria")), 1);
  EXPECT_TRUE(caixasVisiveis().contains(QStringLiteral("Pode Cadastrar ")));
}

// The page edits the servant on the register page: another one loaded meanwhile finds nothing of
// the last one's rights on it, and an unsaved tick of the last one never reaches anybody's row.
TEST_F(Acessos, another_servant_loaded_finds_the_page_as_it_first_opens) {
  conceder();
  const int clara = servidor(QStringLiteral("CLARA"));
  abrir();
  abrirAcessosDe(beto);
  escolher(1);
  marcar(1, "abrir");
  clicar(frm->btDadosInicial);
  // No servant is loaded between leaving and coming back, so the page keeps its entry and its
  // unsaved tick. The second half of the test differs only in loading someone else.
  clicarAcessos();
  EXPECT_TRUE(pag()->btSalvar->isEnabled()) << "the same servant: the page as it was left";
  EXPECT_TRUE(caixa(1, "abrir")->isChecked());

  clicar(frm->btDadosInicial);
  abrirAcessosDe(clara);
  EXPECT_FALSE(pag()->GroupAcessos->isVisible());
  EXPECT_FALSE(pag()->btSalvar->isEnabled());
  // A selection left from the last servant would name a screen while no boxes are shown for it.
  EXPECT_EQ(pag()->ListAcesso->selectedItems().size(), 0);
  escolher(1);
  EXPECT_FALSE(caixa(1, "abrir")->isChecked());
  EXPECT_EQ(direito(clara, QStringLiteral("frmsecretaria"), QStringLiteral("abrir")), QStringLiteral("NULL"));
  // The tick made for the first servant was never saved, so it must be in neither row after the
  // change.
  EXPECT_EQ(direito(beto, QStringLiteral("frmsecretaria"), QStringLiteral("abrir")), QStringLiteral("NULL"));
}

// ---- Gates --------------------------------------------------------------------------------------

struct Recusa {
  const char* name;
  QString semDireito;      // the action of "frmServidor" the user lacks; empty: none lacking
  bool novo;               // a new record being typed (else a stored one loaded)
  bool senha;              // the key button (else "Acessos")
  QString aviso;           // the notice shown, if any
  bool semAcesso;          // "Sem Acesso." shown
};
// Found by gtest through the namespace of the type. Without it a failing case would be printed as
// the raw bytes of the structure.
void PrintTo(const Recusa& r, std::ostream* os) { *os << r.name; }

// Each case runs with the set-up of Acessos, so every one starts with two servants and no row of
// rights for the second.
class Recusas : public Acessos, public ::testing::WithParamInterface<Recusa> {};

TEST_P(Recusas, say_so_and_change_nothing) {
  const Recusa& r = GetParam();
  QStringList acoes = todas();
  // An empty `semDireito` matches no action, so the user then keeps the full list and the refusal
  // must come from the record and not from his rights.
  acoes.removeAll(r.semDireito);
  conceder(acoes);
  const QString antes = gravado(beto, QStringLiteral("senha"));
  abrir();
  if (r.novo) {
    clicar(cad()->btNovo);
    // Something typed makes the new record a real edit in progress. It has no code yet, so there
    // is no one to give rights or a password to.
    digitar(QStringLiteral("nome"), QStringLiteral("NOVA"));
  } else {
    carregar(beto);
  }
  // Leaves only what the click below brings, as the exact list of messages is compared.
  mensagens.clear();
  // The path that is let through empties this shared value before it opens the dialog. Finding it
  // unchanged at the end shows that the refusal came before that step, not only before the write.
  core::SenhaUsuario = QStringLiteral("uma senha de antes");
  // Were the password dialog to open, the user would type a password of his choosing into it.
  QTimer tomada;
  // A dialog opened by mistake would hold the click in its own event loop for good. The timer
  // still fires inside that loop and confirms a password, so a gate that lets the user pass shows
  // up as failed checks instead of a test that hangs.
  tomada.setInterval(10);
  QObject::connect(&tomada, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<TfrmSenhaAlterar*>(QApplication::activeModalWidget())) {
      d->EditSenha->setText(QStringLiteral("TOMADA"));
      d->EditConfSenha->setText(QStringLiteral("TOMADA"));
      QTest::mouseClick(d->btConfirmar, Qt::LeftButton);
    }
  });
  tomada.start();
  if (r.senha) clicarSenha();
  else clicarAcessos();
  tomada.stop();
  EXPECT_EQ(avisos(), r.aviso.isEmpty() ? QStringList() : QStringList{r.aviso});
  EXPECT_EQ(textosMensagens(), r.semAcesso ? QStringList{test::kSemAcesso} : QStringList());
  EXPECT_EQ(frm->PageControl->currentWidget(), cad());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no password dialog";
  EXPECT_EQ(core::SenhaUsuario, QStringLiteral("uma senha de antes")) << "nothing reached the password";
  EXPECT_EQ(gravado(beto, QStringLiteral("senha")), antes);
  // The administrator and the second servant. The name typed in the new record cases must not have
  // been inserted by the way.
  EXPECT_EQ(servidores(), 2);
  EXPECT_EQ(linhas(), 1);
}

// The last argument turns each case's name into part of the test's name, so the names must be
// unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Staff, Recusas,
    ::testing::Values(Recusa{"acessos_on_a_new_record", {}, true, false, kNaoLocalizado, false},
                      Recusa{"acessos_without_permissoes", core::Acao::Permissoes, false, false, {}, true},
                      Recusa{"senha_on_a_new_record", {}, true, true, kSalveAntes, false},
                      Recusa{"senha_without_alterar", core::Acao::Alterar, false, true, {}, true},
                      // "alterar" alone must not open another user's account.
                      Recusa{"senha_of_another_user_without_permissoes", core::Acao::Permissoes, false, true, {}, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Acessos, acessos_on_a_screen_with_nothing_loaded_finds_no_servant) {
  conceder();
  // No record of any kind here, unlike the gate case above where a new one is being typed. Both
  // must end in the same notice.
  abrir();
  clicarAcessos();
  EXPECT_EQ(avisos(), QStringList{kNaoLocalizado});
  EXPECT_EQ(frm->PageControl->currentWidget(), cad());
}

// ---- The password -------------------------------------------------------------------------------

TEST_F(Acessos, a_confirmed_password_is_stored_at_once_as_a_hash_that_opens_the_login) {
  conceder();
  abrir();
  carregar(beto);
  ASSERT_EQ(gravado(beto, QStringLiteral("dth_alter")), QString());
  ASSERT_TRUE(login()->DBEditSenha->text().isEmpty()) << "precondition: no password yet";
  // A hash left over from an earlier change. Were it not cleared and replaced, the wrong password
  // would be stored, and the check against "NOVA SENHA" would fail.
  core::SenhaUsuario = access::hashPassword(QStringLiteral("DE ANTES"));
  {
    test::ModalHelper modal;
    // The two entries differ only in capitals and still count as equal. The hash is then checked
    // against the capitals and the login typed in small letters, so case must be ignored all the
    // way.
    responderSenha(modal, QStringLiteral("nova Senha"), QStringLiteral("NOVA SENHA"));
    clicarSenha();
    EXPECT_EQ(modal.ran(), 1);
  }
  EXPECT_EQ(avisos(), QStringList{staff::SenhaAlterada});
  const QString gravada = gravado(beto, QStringLiteral("senha"));
  ASSERT_TRUE(access::isPasswordHash(gravada)) << gravada.toStdString();
  EXPECT_TRUE(access::verifyPassword(QStringLiteral("NOVA SENHA"), gravada));
  EXPECT_EQ(gravado(beto, QStringLiteral("dth_alter")), QString()) << "no stamp";
  EXPECT_EQ(gravado(beto, QStringLiteral("data_cad")), QString());
  // The write must not leave the record being edited, or "Salvar" would be offered for a change
  // the user never made on the register page.
  EXPECT_EQ(frm->Dados->sqlServidores->state(), db::Dataset::State::Browsing);
  EXPECT_FALSE(cad()->btSalvar->isEnabled());
  // A fixed mask, not one "#" per character of the stored hash.
  EXPECT_EQ(login()->DBEditSenha->displayText(), QStringLiteral("########"));
  EXPECT_NE(login()->DBEditSenha->text(), gravada);
  EXPECT_TRUE(core::SenhaUsuario.isEmpty()) << "the hash does not linger";

  // The login window takes the new password for that servant.
  sql(QStringLiteral("update servidores set apelido='BETO' where codigo=:c"), {{"c", Param::integer(beto)}});
  access::TfrmLogin janela;
  test::ModalHelper modal;
  // Queued before the window is run, since execModal() returns only when it closes. The text
  // already in the user field is selected so that the code typed replaces it.
  modal.then<access::TfrmLogin>([&](access::TfrmLogin* f) {
    f->EditIdusuario->setFocus();
    f->EditIdusuario->selectAll();
    test::typeText(f->EditIdusuario, QString::number(beto));
    QTest::keyClick(f->EditIdusuario, Qt::Key_Tab);
    f->EditSenha->setFocus();
    test::typeText(f->EditSenha, QStringLiteral("nova senha"));
    QTest::mouseClick(f->btEntrar, Qt::LeftButton);
  });
  desktop::execModal(janela);
  EXPECT_TRUE(modal.waitDone());
  // The notices are not cleared in between, so the list still holds the one of the password
  // change. A second entry would be something the login had said.
  EXPECT_EQ(avisos(), QStringList{staff::SenhaAlterada}) << "the login says nothing more";
  EXPECT_TRUE(core::DadosUsuario.Logado);
  EXPECT_EQ(core::DadosUsuario.Codigo, beto);
}

// The key writes `senha` and nothing else: changes typed before it (an erased name among them)
// stay pending for "Salvar", with its name check and stamps.
struct Pendente {
  const char* name;
  const char* coluna;
  // What is typed over the stored value. Empty stands for a name erased, the case in which the
  // later save must be refused.
  const char* texto;
};
void PrintTo(const Pendente& c, std::ostream* os) { *os << c.name; }

class SenhaComPendentes : public Acessos, public ::testing::WithParamInterface<Pendente> {};

TEST_P(SenhaComPendentes, only_senha_changes_in_the_row) {
  const Pendente& c = GetParam();
  conceder();
  abrir();
  // Written before the record is loaded, so that the screen starts from these values and the only
  // pending change is the one typed below.
  sql(QStringLiteral("update servidores set numero='12', apelido='BETO' where codigo=:c"), {{"c", Param::integer(beto)}});
  carregar(beto);
  const auto linha = [&] {
    // The whole row as text without its password column. Any other column the password change
    // touched, the stamps included, would make the two readings differ without having to be listed
    // here.
    return scalar(QStringLiteral("select (to_jsonb(s) - 'senha')::text from servidores s where codigo=:c"),
                  {{"c", Param::integer(beto)}})
        .toString();
  };
  const QString antes = linha();
  digitar(QString::fromLatin1(c.coluna), QString::fromUtf8(c.texto));
  ASSERT_TRUE(frm->Dados->sqlServidores->isEditing()) << "precondition: a change pending";
  {
    test::ModalHelper modal;
    responderSenha(modal, QStringLiteral("outra"), QStringLiteral("OUTRA"));
    clicarSenha();
    EXPECT_EQ(modal.ran(), 1);
  }
  EXPECT_EQ(avisos(), QStringList{staff::SenhaAlterada});
  EXPECT_TRUE(access::verifyPassword(QStringLiteral("OUTRA"), gravado(beto, QStringLiteral("senha"))));
  EXPECT_EQ(linha(), antes) << "nothing but senha written";
  // The change is still there, and "Salvar" still offers it.
  EXPECT_TRUE(frm->Dados->sqlServidores->isEditing());
  // The qualified call reaches the edit of the record's column, as caixa() alone means a check box
  // of the rights page in this class.
  EXPECT_EQ(ServidorTest::caixa(QString::fromLatin1(c.coluna))->text(), QString::fromUtf8(c.texto));
  EXPECT_TRUE(cad()->btSalvar->isEnabled());
  clicar(cad()->btSalvar);
  if (QString::fromUtf8(c.texto).isEmpty()) {
    EXPECT_EQ(avisos().last(), QStringLiteral("Informe o Nome")) << "the name check of a save still holds";
    // The refused save must not have blanked the stored name either.
    EXPECT_EQ(gravado(beto, QStringLiteral("nome")), QStringLiteral("BETO"));
  } else {
    EXPECT_EQ(avisos().last(), test::kSalvo);
    EXPECT_EQ(gravado(beto, QString::fromLatin1(c.coluna)), QString::fromUtf8(c.texto));
  }
  // The record was loaded before the password changed. A save that wrote back every column as
  // first loaded would put the old password in again.
  EXPECT_TRUE(access::verifyPassword(QStringLiteral("OUTRA"), gravado(beto, QStringLiteral("senha"))))
      << "the save leaves the new password as it is";
}

INSTANTIATE_TEST_SUITE_P(Staff, SenhaComPendentes,
                         ::testing::Values(Pendente{"an_erased_name", "nome", ""},
                                           Pendente{"a_new_number", "numero", "77"}),
                         [](const auto& c) { return std::string(c.param.name); });

// The user's own record: the current password first, then the new one.
struct PropriaSenha {
  const char* name;
  const char* atual;    // what is typed as the current password; null: the dialog is closed
  bool legada;          // the stored password is a legacy scrambled one
  bool troca;           // the password change dialog follows and the new password is stored
  QString aviso;
};
void PrintTo(const PropriaSenha& c, std::ostream* os) { *os << c.name; }

class PropriasSenhas : public Acessos, public ::testing::WithParamInterface<PropriaSenha> {};

TEST_P(PropriasSenhas, ones_own_password_asks_for_the_current_one_first) {
  const PropriaSenha& c = GetParam();
  conceder();
  // The password is prepared in capitals and typed in small letters below, so both forms of
  // storage are also tried with the other case.
  const QString antes = c.legada ? core::TDmdados::Embaralha(QStringLiteral("MINHA"))
                                 : access::hashPassword(QStringLiteral("MINHA"));
  // On the logged-in user's own row, which is what makes the key button ask for the current
  // password. Every other password test changes the second servant's.
  sql(QStringLiteral("update servidores set senha=:s where codigo=:c"),
      {{"s", Param::text(antes)}, {"c", Param::integer(usuario)}});
  abrir();
  carregar(usuario);
  test::ModalHelper modal;
  // Must be queued before the answer to the change dialog, which follows it on screen.
  modal.then<access::TfrmSenhaAtual>([&c](access::TfrmSenhaAtual* d) {
    if (!c.atual) {
      QTest::mouseClick(d->btFechar, Qt::LeftButton);
      return;
    }
    d->EditSenha->setFocus();
    test::typeText(d->EditSenha, QString::fromUtf8(c.atual));
    QTest::mouseClick(d->btConfirmar, Qt::LeftButton);
  });
  if (c.troca) responderSenha(modal, QStringLiteral("nova"), QStringLiteral("nova"));
  clicarSenha();
  // True only when every queued answer has been used. In the cases with a change it therefore also
  // shows that the second dialog did open.
  EXPECT_TRUE(modal.waitDone());
  EXPECT_EQ(avisos(), c.aviso.isEmpty() ? QStringList() : QStringList{c.aviso});
  const QString depois = gravado(usuario, QStringLiteral("senha"));
  if (c.troca) {
    EXPECT_TRUE(access::verifyPassword(QStringLiteral("NOVA"), depois)) << depois.toStdString();
  } else {
    // Compared as text, so that even the same password hashed or converted again would be noticed.
    EXPECT_EQ(depois, antes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Staff, PropriasSenhas,
    ::testing::Values(PropriaSenha{"right_current_password", "minha", false, true, staff::SenhaAlterada},
                      PropriaSenha{"right_legacy_password", "minha", true, true, staff::SenhaAlterada},
                      PropriaSenha{"wrong_current_password", "outra", false, false,
                                   QStringLiteral("A Senha Atual não Confere")},
                      PropriaSenha{"current_password_dialog_closed", nullptr, false, false, {}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Acessos, leaving_the_password_dialog_changes_nothing) {
  conceder();
  const QString hash = access::hashPassword(QStringLiteral("ANTIGA"));
  sql(QStringLiteral("update servidores set senha=:s where codigo=:c"), {{"s", Param::text(hash)}, {"c", Param::integer(beto)}});
  abrir();
  carregar(beto);
  core::SenhaUsuario = access::hashPassword(QStringLiteral("DE ANTES"));
  {
    test::ModalHelper modal;
    modal.then<TfrmSenhaAlterar>([](TfrmSenhaAlterar* d) {
      // One entry is filled in before closing, so that leaving counts as leaving even with a
      // password half typed.
      test::typeText(d->EditSenha, QStringLiteral("outra"));
      QTest::mouseClick(d->btFechar, Qt::LeftButton);
    });
    clicarSenha();
    EXPECT_EQ(modal.ran(), 1);
  }
  // bcrypt salts each hash at random, so equal text means the column was not written at all, not
  // even with the same password.
  EXPECT_EQ(gravado(beto, QStringLiteral("senha")), hash);
  EXPECT_TRUE(core::SenhaUsuario.isEmpty()) << "emptied before the dialog: an earlier password is never used";
  EXPECT_EQ(frm->Dados->sqlServidores->state(), db::Dataset::State::Browsing);
  EXPECT_FALSE(cad()->btSalvar->isEnabled());
  EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(Acessos, a_refused_password_write_is_reported_and_the_record_shows_what_it_showed) {
  conceder();
  abrir();
  carregar(beto);
  // Created after the servant is loaded. The trigger refuses any update of the table, so the
  // password write fails inside the server with the connection still up.
  sql(QStringLiteral("create function recusa() returns trigger language plpgsql as $$ begin "
                     "raise exception 'gravação recusada'; end $$"));
  sql(QStringLiteral("create trigger recusa before update on servidores for each row execute function recusa()"));
  {
    test::ModalHelper modal;
    responderSenha(modal, QStringLiteral("x"), QStringLiteral("x"));
    clicarSenha();
  }
  // Stops here on a wrong count, because the next line reads the first entry.
  ASSERT_EQ(erros().size(), 1u) << ::testing::PrintToString(avisos());
  EXPECT_TRUE(erros()[0].contains(QStringLiteral("gravação recusada")));
  EXPECT_EQ(gravado(beto, QStringLiteral("senha")), QString());
  // The record may not stay in editing after the failure. The refused password would then be
  // pending and go out with the next ordinary save.
  EXPECT_EQ(frm->Dados->sqlServidores->state(), db::Dataset::State::Browsing);
  EXPECT_TRUE(login()->DBEditSenha->text().isEmpty());
  EXPECT_FALSE(cad()->btSalvar->isEnabled()) << "nothing left to save by mistake";
}

// ---- A server lost ------------------------------------------------------------------------------

// The connection ends in the middle of the insert, then of the update, of a rights row: the
// general error report, nothing stored; with the server back the row is made once and written.
TEST_F(Acessos, the_server_lost_while_creating_or_writing_a_row_leaves_it_as_it_was) {
  conceder();
  abrir();
  abrirAcessosDe(beto);
  // Ends the very session that runs the statement, so the connection breaks after the write was
  // sent and before it was answered.
  sql(QStringLiteral("create function corta() returns trigger language plpgsql as $$ begin "
                     "perform pg_terminate_backend(pg_backend_pid()); return new; end $$"));
  sql(QStringLiteral("create trigger corta before insert on acessos for each row execute function corta()"));
  escolher(3);
  EXPECT_EQ(erros().size(), 1u) << ::testing::PrintToString(avisos());
  EXPECT_EQ(linhas(beto, QStringLiteral("frmCargo")), 0);
  EXPECT_FALSE(pag()->btSalvar->isEnabled());
  // The boxes are still visible, but there is no row behind them. A tick accepted here would be
  // edited without a user or a screen to store it for.
  marcar(3, "abrir");
  EXPECT_FALSE(pag()->btSalvar->isEnabled()) << "no row to tick";
  // The record went with the connection, as on every page of the screen.
  prompts.clear();
  escolher(3);
  // The click finds no servant and stops before trying to create a row, so the trigger is not even
  // reached.
  EXPECT_EQ(avisos(), QStringList{kNaoLocalizado});
  EXPECT_EQ(linhas(beto, QStringLiteral("frmCargo")), 0);

  // Only the trigger goes. Its function stays and is used again for the update, so that the row
  // can now be created and the break comes at "Salvar".
  sql(QStringLiteral("drop trigger corta on acessos"));
  sql(QStringLiteral("create trigger corta before update on acessos for each row execute function corta()"));
  clicar(frm->btDadosInicial);
  // The servant must be loaded again: the lost connection took the record with it, and without one
  // the page creates no row.
  abrirAcessosDe(beto);
  // Leaves the count at zero for the update that follows, where the first prompt must be the error
  // and the second the word on what became of the write.
  prompts.clear();
  escolher(3);
  ASSERT_EQ(linhas(beto, QStringLiteral("frmCargo")), 1);
  EXPECT_TRUE(avisos().isEmpty()) << ::testing::PrintToString(avisos());
  marcar(3, "abrir");
  salvar();
  EXPECT_EQ(erros().size(), 1u) << ::testing::PrintToString(avisos());
  EXPECT_EQ(direito(beto, QStringLiteral("frmCargo"), QStringLiteral("abrir")), QStringLiteral("NULL"));
  // Once the server is back the clerk is told that nothing was stored, and the tick comes back.
  ASSERT_TRUE(test::waitFor([&] { return prompts.prompts().size() >= 2; })) << ::testing::PrintToString(avisos());
  EXPECT_EQ(avisos().back(), ui::DataSource::lostWriteText(db::LostWrite::Kind::Update, db::WriteOutcome::NotStored));
  // The tick is restored after the report, once the connection is back, so it is waited for and
  // not read at once.
  ASSERT_TRUE(test::waitFor([&] { return caixa(3, "abrir")->isChecked(); }));
  EXPECT_TRUE(pag()->btSalvar->isEnabled());
  sql(QStringLiteral("drop trigger corta on acessos"));
  // With the trigger gone, the restored tick is saved without being clicked again: the pending
  // change survived the loss, row included.
  salvar();
  EXPECT_EQ(direito(beto, QStringLiteral("frmCargo"), QStringLiteral("abrir")), QStringLiteral("true"));
  EXPECT_EQ(linhas(beto, QStringLiteral("frmCargo")), 1);
}

// ---- A program running elsewhere ----------------------------------------------------------------

// The program of another workstation: its own data module on a session of its own, its own user.
// Its checks run with its module and user in place of this program's, put back afterwards.
class OutroPosto {
 public:
  // Logged in from the start, as a user who entered before his rights were changed and does not
  // log in again.
  OutroPosto(const db::ConnectionParams& params, int quem) : m_usuario{quem, QStringLiteral("BETO"), true} {
    core::TDmdados* daqui = core::Dmdados;
    m_dados = test::dataModule(params);  // a data module makes itself the program's one
    // Put back at once. Otherwise the window under test would work on this second module's session
    // from here on.
    core::Dmdados = daqui;
  }
  bool permite(const QString& tela, const QString& acao) {
    core::TDmdados* dadosDaqui = std::exchange(core::Dmdados, m_dados.get());
    const core::TDadosUsuario usuarioDaqui = std::exchange(core::DadosUsuario, m_usuario);
    // Runs after the answer has been worked out and also if the check throws. The program's own
    // module and user would otherwise stay replaced for the rest of the test.
    const auto volta = qScopeGuard([&] {
      core::Dmdados = dadosDaqui;
      core::DadosUsuario = usuarioDaqui;
    });
    return core::Permite(tela, acao);
  }
  int processo() const { return PQbackendPID(m_dados->DataBase.handle()); }

 private:
  std::unique_ptr<core::TDmdados> m_dados;
  core::TDadosUsuario m_usuario;
};

TEST_F(Acessos, a_right_changed_here_counts_at_the_next_check_of_a_user_logged_in_elsewhere) {
  conceder();
  conceder(beto, QStringLiteral("frmCargo"), {core::Acao::Abrir});
  OutroPosto posto(database->params(), beto);
  // Two server processes mean two sessions. The other one can see the change only if "Salvar"
  // really committed it, which a shared session would not show.
  ASSERT_NE(posto.processo(), PQbackendPID(dados->DataBase.handle())) << "a session of its own";
  ASSERT_TRUE(posto.permite(QStringLiteral("frmCargo"), core::Acao::Abrir));
  ASSERT_FALSE(posto.permite(QStringLiteral("frmCargo"), core::Acao::Excluir));
  // The check refused just above has already left a "Sem Acesso." behind. Cleared so that the
  // later count holds only the refusal that follows the change.
  mensagens.clear();

  abrir();
  abrirAcessosDe(beto);
  escolher(3);
  ASSERT_TRUE(caixa(3, "abrir")->isChecked());
  // Ticked when the row was read, so this click withdraws the right, while the next one grants
  // another. One save has to carry a change in each direction.
  marcar(3, "abrir");
  marcar(3, "excluir");
  EXPECT_TRUE(posto.permite(QStringLiteral("frmCargo"), core::Acao::Abrir)) << "nothing counts before Salvar";
  salvar();
  // The other module was neither reopened nor logged in again, so each check must read the rights
  // from the table and not keep an earlier answer.
  EXPECT_FALSE(posto.permite(QStringLiteral("frmCargo"), core::Acao::Abrir));
  EXPECT_EQ(textosMensagens(), QStringList{test::kSemAcesso}) << "the user elsewhere is refused";
  EXPECT_TRUE(posto.permite(QStringLiteral("frmCargo"), core::Acao::Excluir));
  EXPECT_EQ(core::DadosUsuario.Codigo, usuario) << "this program's user as it was";
}

}  // namespace
