// The staff record screen as a window: its pages, fields, captions and hints, the order of Tab,
// the title and bottom bars, the keys, the gates, the closing rules, the lists and the registry
// buttons, and that everything fits the fixed window.
#include "servidor_fixture.h"

#include "platform/ui/binding.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/radiogroup.h"
#include "platform/ui/tabpages.h"
#include "registries/Ucargo.h"
#include "shell/UPrincipal.h"
#include "staff/acessos/UservidorAcessos.h"
#include "staff/consulta/UservidorConsulta.h"
#include "staff/documentos/UservidorDocumentos.h"
#include "staff/cadastro/UservidorHistorico.h"
#include "staff/cadastro/UservidorLogin.h"
#include "support/contrast.h"
#include "support/modal_helper.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace {

using namespace velorin;
using staff::TPagina;
using test::ServidorTest;

// Compared as a whole string, so the spacing counts too, including the three spaces before "Esc".
const QString kTeclas = QStringLiteral("F2 Salvar  |  F5 Novo  |  F4 Buscar  |   Esc Sair");

// The window's own keys and pages as the user sees them.
class Tela : public ServidorTest {
 public:
  QWidget* pagina() const { return frm->PageControl->currentWidget(); }
  // The marker's left edge tells which title button it stands under: 57 for the register page, 176
  // for documents and 315 for the search.
  int marcador() const { return frm->lbPosicao->x(); }
  // Closes the window as its close box does (a request from the window system).
  bool fecharPelaCaixa() {
    QCloseEvent e;
    // The spontaneous flag is what sets a close asked by the window system apart from a call to
    // close(). The screen answers the two differently when another page is showing, so without the
    // flag this would test the wrong case.
    QSpontaneKeyEvent::setSpontaneous(&e);
    // event() is protected in QWidget but public in QObject; the cast makes it callable, and the
    // virtual call still reaches the screen's own handler.
    static_cast<QObject*>(frm.get())->event(&e);  // as delivered by the window system, spontaneous
    // A close event starts out accepted, so false means that the screen refused it. The result
    // tells whether the request was accepted, not whether the window is hidden.
    return e.isAccepted();
  }
};

// ---- What the window shows ----------------------------------------------------------------------

struct Campo {
  // Read as UTF-8, because one name, "seção_vota", has letters outside ASCII.
  const char* coluna;
  const char* rotulo;  // caption, "" where the field has none
  int limite;          // characters a text box takes, 0 where the box takes no text
};

// One row per bound column, on the register page or on "Dados Login". A limit of 0 skips the
// length check, so "salario" is checked for its caption alone, while "cep" must also take exactly
// 9 characters.
const Campo kCampos[] = {
    {"codigo", "Código", 0},           {"nome", "Nome Completo *", 100},     {"estadocivil", "Estado Cívil", 30},
    {"dataadmissao", "Admissão", 0},   {"datademissao", "Demissão", 0},      {"datanasc", "Data Nascimento", 0},
    {"admatricula", "Matricula", 30},  {"adportaria", "Port. Nomeação", 30}, {"deportaria", "Port. Exoneração", 30},
    {"adcontrato", "Contrato", 30},    {"salario", "Salário", 0},            {"idsecr", "Secretaria de Origem", 0},
    {"endereco", "Endereço", 150},     {"idsecr_atuacao", "Secretaria de Atuação", 0},
    {"numero", "Número", 20},          {"cep", "CEP", 9},                    {"bairro", "Bairro", 50},
    {"idcargo", "Cargo", 0},           {"cidade", "Cidade", 50},             {"uf", "UF", 2},
    {"efetivo_simnao", "", 0},         {"idsetor", "Setor", 0},              {"idtipo_servidor", "Tipo Servidor", 0},
    {"rgie", "RG", 25},                {"cnpjcpf", "CPF", 20},               {"ctps", "CTPS", 25},
    {"cnh", "CNH", 30},                {"pispasep", "PIS/ PASEP", 30},       {"fone1", "Fone Pessoal", 30},
    {"email1", "Email Pessoal", 150},  {"fone2", "Fone Profissional", 30},   {"email2", "Email Profissional", 150},
    {"pai", "Nome do Pai", 200},       {"mae", "Nome da Mae", 200},          {"naturalde", "Naturalidade", 60},
    {"titulo_elei", "Titulo de Eleitor", 20}, {"zona_vota", "Zona", 20},     {"seção_vota", "Seção", 20},
    {"conta_agencia", "Agência", 10},  {"conta_numero", "Conta", 20},        {"banco", "Banco", 40},
    {"apelido", "Apelido / Usuário *", 30}, {"senha", "Senha", 0},           {"venci", "Vencimento", 0},
    {"imagem", "Foto", 0},             {"data_cad", "Data Cadastro", 0},     {"dth_alter", "Data Alteraração", 0},
};

TEST_F(Tela, opens_alone_on_the_register_page_with_nothing_loaded) {
  conceder();
  abrir();
  EXPECT_EQ(frm->windowTitle(), QStringLiteral("Cadastro de Servidor"));
  EXPECT_EQ(frm->size(), QSize(781, 560));
  // Equal minimum and maximum sizes are what fix the window, so the check needs no attempt to
  // resize it.
  EXPECT_EQ(frm->minimumSize(), frm->maximumSize()) << "cannot be resized";
  EXPECT_TRUE(frm->isWindow());
  EXPECT_EQ(frm->parentWidget(), nullptr) << "a window of its own, with its own task-bar button";
  EXPECT_FALSE(frm->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(pagina(), frm->TabCadastro);
  EXPECT_EQ(marcador(), 57);
  EXPECT_EQ(frm->PRodape->text(), kTeclas);
  EXPECT_EQ(cad()->PageDados->currentWidget(), cad()->TabIdentificacao);
  for (db::Dataset* ds : {frm->Dados->sqlServidores, frm->Dados->sqlCargo, frm->Dados->sqlSetor,
                          frm->Dados->sqlsecretaria})
    EXPECT_FALSE(ds->isOpen()) << "no list before the staff query";
  // With no record set open there is nothing to save; the button comes on once a row is being
  // edited or inserted.
  EXPECT_FALSE(cad()->btSalvar->isEnabled());

  // Closed: the boxes take no input.
  QTest::mouseClick(cad()->DBEditNome, Qt::LeftButton);
  // The keys are sent to the box itself whatever has the focus, so an empty box afterwards shows
  // that it refused them, not that they went elsewhere.
  QTest::keyClicks(cad()->DBEditNome, QStringLiteral("ANA"));
  EXPECT_TRUE(cad()->DBEditNome->text().isEmpty());
  EXPECT_FALSE(frm->Dados->sqlServidores->isOpen());
  EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(Tela, every_field_with_its_caption_and_the_length_of_its_column) {
  conceder();
  abrir();
  clicar(cad()->btNovo);  // the lengths come from the opened result
  for (const Campo& c : kCampos) {
    const QString coluna = QString::fromUtf8(c.coluna);
    SCOPED_TRACE(c.coluna);
    QWidget* w = controle(coluna);
    ASSERT_NE(w, nullptr);
    // Same order of search as controle(), so the caption and the binding come from the form that
    // holds the control found above.
    ui::FieldForm* form = cad()->Campos->control(coluna) ? cad()->Campos : cad()->TabLogin->Campos;
    const QLabel* rotulo = form->caption(coluna);
    // A field without a caption gives a null QString, which compares equal to the "" in the table;
    // "efetivo_simnao" passes this way.
    EXPECT_EQ(rotulo ? rotulo->text() : QString(), QString::fromUtf8(c.rotulo));
    if (c.limite > 0) {
      auto* texto = form->binding<ui::TextBinding>(coluna);
      // A column with a limit must be bound as text; stopping here keeps the next line from
      // reading a null binding.
      ASSERT_NE(texto, nullptr);
      EXPECT_EQ(texto->maxChars(), c.limite);
    }
  }
  EXPECT_EQ(frm->DBCheckInativo->text(), QStringLiteral("Inativar"));
}

TEST_F(Tela, hints_entries_choices_tabs_and_buttons_read_letter_for_letter) {
  conceder();
  abrir();
  // Without a button number this reads the hint of the control itself; with one, that of the
  // button at that index beside the field, so ("senha", 0) is the password button.
  const auto dica = [&](const char* coluna, int botao = -1) {
    const QString c = QString::fromLatin1(coluna);
    ui::FieldForm* form = cad()->Campos->control(c) ? cad()->Campos : cad()->TabLogin->Campos;
    return botao < 0 ? form->control(c)->toolTip() : form->button(c, botao)->toolTip();
  };
  EXPECT_EQ(dica("codigo"), QStringLiteral("Campo de preenchimento automático"));
  EXPECT_EQ(dica("cep"), QStringLiteral("Use o Enter Para Procurar CEP"));
  EXPECT_EQ(dica("idsecr", 0), QStringLiteral("Cadastrar Especialidade"));
  EXPECT_EQ(dica("idsecr_atuacao", 0), QStringLiteral("Cadastrar Especialidade"));
  EXPECT_EQ(dica("idsetor", 0), QStringLiteral("Cadastrar Especialidade"));
  EXPECT_EQ(dica("idcargo", 0), QStringLiteral("Cadastrar Cargo"));
  EXPECT_EQ(dica("senha", 0), QStringLiteral("Adicionar ou Alterar Senha"));
  EXPECT_EQ(cad()->TabLogin->btAcessos->toolTip(), QStringLiteral("Segurança e Acessos"));
  // This hint hangs on the caption, not on the box. The text is matched letter for letter, so a
  // change to its wording on the screen has to be made here too.
  EXPECT_EQ(cad()->TabLogin->Campos->caption(QStringLiteral("venci"))->toolTip(),
            QStringLiteral("Quando o campo vencimente é preenchido o usuário tem até esta data para usar o sistema"));

  const auto entradas = [&](const char* coluna) {
    auto* combo = controle<QComboBox>(QString::fromLatin1(coluna));
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
  };
  EXPECT_EQ(entradas("estadocivil"), (QStringList{QStringLiteral("Solteiro(a)"), QStringLiteral("Casado(a)"),
                                                  QStringLiteral("Divôrciado(a)"), QStringLiteral("Amasiado(a)")}));
  // Joined into one string so that a single comparison covers the 27 entries and their order.
  EXPECT_EQ(entradas("uf").join(QLatin1Char(' ')),
            QStringLiteral("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC SP SE TO"));
  const auto escolhas = [&](const char* coluna) {
    QStringList out;
    for (const QRadioButton* b : controle<ui::RadioGroup>(QString::fromLatin1(coluna))->buttons()) out << b->text();
    return out;
  };
  EXPECT_EQ(escolhas("efetivo_simnao"), (QStringList{QStringLiteral("Efetivo"), QStringLiteral("Não Efetivo")}));
  // The digit in each caption matches the code the record takes: checking the second button stores
  // "2", as the arrow test below shows.
  EXPECT_EQ(escolhas("idtipo_servidor"), (QStringList{QStringLiteral("1 - Comissionado"),
                                                      QStringLiteral("2 - Contratado"), QStringLiteral("3 - Cooperado")}));

  QStringList abas;
  for (int i = 0; i < cad()->PageDados->count(); ++i) abas << cad()->PageDados->tabText(i);
  EXPECT_EQ(abas, (QStringList{QStringLiteral("Docs. de Identificação"), QStringLiteral("Dados Contatos"),
                               QStringLiteral("Dados Familiar"), QStringLiteral("Dados Título"),
                               QStringLiteral("Dados Conta"), QStringLiteral("Histórico"),
                               QStringLiteral("Dados Login")}));
  EXPECT_EQ((QStringList{frm->btDadosInicial->text(), frm->btDocumentos->text(), frm->btPesquisar->text()}),
            (QStringList{QStringLiteral("Dados Inicial"), QStringLiteral("Documentos"), QStringLiteral("Pesquisar")}));
  EXPECT_EQ(frm->lbPosicao->text(), QStringLiteral("^"));
  EXPECT_EQ((QStringList{cad()->btNovo->text(), cad()->btSalvar->text(), cad()->BtExcluir->text(),
                         cad()->BtBuscar->text(), cad()->ckDesigner->text(), cad()->btImprimir->text()}),
            (QStringList{QStringLiteral("Novo"), QStringLiteral("Salvar"), QStringLiteral("Excluir"),
                         QStringLiteral("Buscar"), QStringLiteral("Designer"), QStringLiteral("Imprimir")}));
  const QList<QAbstractButton*> foto{cad()->TabLogin->btCarregarImagem, cad()->TabLogin->btExcluirImagem,
                                     cad()->TabLogin->btWebcam, cad()->TabLogin->btAcessos};
  QStringList textosFoto;
  for (const QAbstractButton* b : foto) textosFoto << b->text();
  EXPECT_EQ(textosFoto, (QStringList{QStringLiteral("Carregar Imagem"), QStringLiteral("Excluir Imagem"),
                                     QStringLiteral("Webcam"), QStringLiteral("Acessos")}));
  // The password box must mask what it holds; a plain echo mode would pass the other checks here.
  EXPECT_EQ(cad()->TabLogin->DBEditSenha->echoMode(), QLineEdit::Password);
}

// Every control of the register page and of each lower tab gets at least the room it needs: no
// caption cut, no box squeezed. VELORIN_SHOTS=<folder> also writes each view as a picture.
TEST_F(Tela, everything_fits_the_window_on_every_lower_tab) {
  conceder();
  abrir();
  clicar(cad()->btNovo);
  const QString fotos = qEnvironmentVariable("VELORIN_SHOTS");
  ui::TabPages* abas = cad()->PageDados;
  for (int i = 0; i < abas->count(); ++i) {
    // The tab is set directly, because only the layout matters here, not how the user gets to it.
    abas->setCurrentIndex(i);
    // Pending layout work has to run first, or the sizes read below could still be those from
    // before the switch.
    QApplication::processEvents();
    SCOPED_TRACE(abas->tabText(i).toStdString());
    if (!fotos.isEmpty()) frm->grab().save(fotos + QStringLiteral("/servidor-%1.png").arg(i));
    const QRect janela = frm->rect();
    for (QWidget* w : frm->findChildren<QWidget*>()) {
      // Controls on the lower tabs not showing are invisible and are measured when their own turn
      // comes. Child windows have a place of their own on the desktop, so the bounds of this one
      // don't apply to them.
      if (!w->isVisible() || w->isWindow()) continue;
      // The inner parts of an edit or a combo are laid out by that control, which is measured
      // itself.
      if (qobject_cast<QLineEdit*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
      const QString nome = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
      // A control's own position is relative to its parent, so it is mapped to the window before
      // the two rectangles are compared.
      const QRect r(w->mapTo(frm.get(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(janela.contains(r)) << nome.toStdString() << " leaves the window";
      if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
        // A label must get its full size hint, since a smaller minimum could hide a cut caption:
        // with a minimum of 30 and a hint of 42, it needs 42. For a button, QSize() is -1 by -1,
        // so expandedTo leaves the minimum as it is.
        const QSize precisa = w->minimumSizeHint().expandedTo(qobject_cast<QLabel*>(w) ? w->sizeHint() : QSize());
        EXPECT_GE(w->width(), precisa.width()) << nome.toStdString() << " cut: " << w->property("text").toString().toStdString();
        EXPECT_GE(w->height(), precisa.height()) << nome.toStdString() << " cut";
      } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << nome.toStdString() << " squeezed";
        // The width of a box is held to a flat floor of 40 pixels, whereas its height is held to
        // its own minimum hint.
        EXPECT_GE(w->width(), 40) << nome.toStdString() << " squeezed";
      }
    }
  }
}

// Tab goes through the boxes in the order of the record, the lower page control between "Setor"
// and "Tipo Servidor".
TEST_F(Tela, tab_goes_through_the_fields_in_the_order_of_the_record) {
  conceder();
  abrir();
  clicar(cad()->btNovo);  // shows "Dados Login"
  cad()->DBEditCodigo->setFocus();
  // Starting with "codigo" gives ordem.last() something to read on the first turn.
  QStringList ordem{QStringLiteral("codigo")};
  // The expected order has 34 names; 60 presses leave room for fields with more than one stop and
  // still end the loop if Tab gets stuck.
  for (int i = 0; i < 60; ++i) {
    tecla(Qt::Key_Tab);
    QWidget* w = QApplication::focusWidget();
    QString nome = w->objectName();
    // The buttons of a group are reported under the group's name, so a group counts as one field
    // whichever button has the focus.
    if (qobject_cast<QRadioButton*>(w)) nome = w->parentWidget()->objectName();
    if (w == cad()->PageDados->tabStrip()) nome = QStringLiteral("PageDados");
    // A stop inside the same field as the last one adds nothing to the order.
    if (nome == ordem.last()) continue;
    // Back at the start: Tab has gone full circle without meeting "idtipo_servidor", and the
    // comparison below then fails with the names found.
    if (nome == QLatin1String("codigo")) break;
    ordem << nome;
    if (nome == QLatin1String("idtipo_servidor")) break;
  }
  // The fields of "Dados Login" follow "PageDados" because "Novo" left that tab showing; with
  // another tab up, Tab would stop at other fields there.
  EXPECT_EQ(ordem, (QStringList{"codigo",    "nome",          "estadocivil",    "dataadmissao", "datademissao",
                                "datanasc",  "admatricula",   "adportaria",     "deportaria",   "adcontrato",
                                "salario",   "idsecr",        "endereco",       "idsecr_atuacao", "numero",
                                "cep",       "bairro",        "idcargo",        "cidade",       "uf",
                                "efetivo_simnao", "idsetor",  "PageDados",      "apelido",      "senha",
                                "btSenha",       "venci",         "btCarregarImagem", "btExcluirImagem", "btWebcam",
                                "btAcessos", "data_cad",      "dth_alter",      "idtipo_servidor"}));
}

// The password key is reached with Tab from "Senha" and pressed with Space, as with the mouse.
TEST_F(Tela, the_password_key_is_reached_and_pressed_from_the_keyboard) {
  conceder();
  abrir();
  clicar(cad()->btNovo);  // shows "Dados Login", a record not stored yet
  QLineEdit* senha = cad()->TabLogin->DBEditSenha;
  senha->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(senha->hasFocus());
  tecla(Qt::Key_Tab);
  // Checked before Space is sent, since tecla presses whatever has the focus and would otherwise
  // act on another control.
  ASSERT_EQ(QApplication::focusWidget(), cad()->TabLogin->btSenha);
  tecla(Qt::Key_Space);
  // The notice is the proof that the button was pressed: it appears because the new record has not
  // been saved.
  EXPECT_EQ(avisos(), QStringList{QStringLiteral("Você Deve Salvar os Dados do Usuário Para Alterar Senha.")});
}

// Down and Up on the radio groups of the register page check the next and the previous button,
// as Windows users expect: the record takes the code at once.
TEST_F(Tela, the_arrows_on_a_radio_group_check_its_buttons) {
  conceder();
  abrir();
  clicar(cad()->btNovo);
  auto* tipo = controle<ui::RadioGroup>(QStringLiteral("idtipo_servidor"));
  ASSERT_NE(tipo, nullptr);
  // Does nothing if the group lies outside the lower tabs or its tab is already showing.
  mostrarAba(tipo);
  // Focus alone is given to the first button, so the check that moves to the second can come only
  // from the arrow key.
  tipo->buttons().at(0)->setFocus(Qt::TabFocusReason);
  tecla(Qt::Key_Down);
  EXPECT_TRUE(tipo->buttons().at(1)->isChecked());
  // The focus must move along with the check, because the Up below is sent to the focused button
  // and has to start from the second.
  EXPECT_TRUE(tipo->buttons().at(1)->hasFocus());
  // Read from the record set, not from the buttons, to show that the choice reaches the record
  // without leaving the group.
  EXPECT_EQ(frm->Dados->sqlServidores->value(QStringLiteral("idtipo_servidor")).toString(), QStringLiteral("2"));
  EXPECT_TRUE(cad()->btSalvar->isEnabled()) << "a new row started, as a click starts it";
  tecla(Qt::Key_Up);
  EXPECT_EQ(frm->Dados->sqlServidores->value(QStringLiteral("idtipo_servidor")).toString(), QStringLiteral("1"));
  auto* quadro = controle<ui::RadioGroup>(QStringLiteral("efetivo_simnao"));
  ASSERT_NE(quadro, nullptr);
  quadro->buttons().at(0)->setFocus(Qt::TabFocusReason);
  tecla(Qt::Key_Down);
  // Down goes from "Efetivo" to "Não Efetivo", and the record then holds the letter "N", not a
  // number as for the staff type.
  EXPECT_EQ(frm->Dados->sqlServidores->value(QStringLiteral("efetivo_simnao")).toString(), QStringLiteral("N"));
}

// ---- Pages, bars and keys -----------------------------------------------------------------------------

TEST_F(Tela, each_page_moves_the_marker_and_sets_the_bottom_bar) {
  conceder();
  // Stored before the screen opens, so that its code can be typed in later as that of an existing
  // record.
  const int ana = servidor(QStringLiteral("ANA"));
  abrir();
  clicar(frm->btPesquisar);
  EXPECT_EQ(pagina(), frm->TabConsulta);
  EXPECT_EQ(marcador(), 315);
  EXPECT_TRUE(frm->PRodape->text().isEmpty());

  clicar(frm->btDadosInicial);
  EXPECT_EQ(pagina(), frm->TabCadastro);
  EXPECT_EQ(marcador(), 57);
  EXPECT_EQ(frm->PRodape->text(), kTeclas);

  // "Documentos" only for a stored record: not closed, not empty, not a new row.
  clicar(frm->btDocumentos);
  EXPECT_EQ(pagina(), frm->TabCadastro);
  // "Novo" opens the record set with nothing typed yet, which is the empty case; typing a name
  // below turns it into a new row, the third refused case.
  clicar(cad()->btNovo);
  clicar(frm->btDocumentos);
  EXPECT_EQ(pagina(), frm->TabCadastro);
  digitar(QStringLiteral("nome"), QStringLiteral("NOVO"));
  clicar(frm->btDocumentos);
  EXPECT_EQ(pagina(), frm->TabCadastro);

  carregar(ana);
  EXPECT_EQ(cad()->DBEditNome->text(), QStringLiteral("ANA"));
  // Leaves the first lower tab on purpose; otherwise the last check of this test would hold even
  // if the tab were never reset.
  cad()->PageDados->setCurrentWidget(cad()->TabConta);
  clicar(frm->btDocumentos);
  EXPECT_EQ(pagina(), frm->TabDocs);
  EXPECT_EQ(marcador(), 176);
  EXPECT_EQ(frm->PRodape->text(), kTeclas) << "the documents page leaves the bar as it was";

  // Asked of Dados directly, since none of the three title buttons leads to the rights page.
  frm->Dados->MostrarPagina(TPagina::Acessos);
  EXPECT_EQ(pagina(), frm->TabAcesso);
  EXPECT_EQ(marcador(), 176) << "not moved for the rights page";
  EXPECT_TRUE(frm->PRodape->text().isEmpty());

  clicar(frm->btDadosInicial);
  EXPECT_EQ(cad()->PageDados->currentWidget(), cad()->TabIdentificacao) << "the register page shown again";
}

TEST_F(Tela, the_keys_act_on_the_register_page_only) {
  conceder();
  abrir();
  // F5 does the work of "Novo": it opens the record set and puts the focus on the name.
  tecla(Qt::Key_F5);
  EXPECT_TRUE(frm->Dados->sqlServidores->isOpen());
  EXPECT_EQ(QApplication::focusWidget(), cad()->DBEditNome);
  tecla(Qt::Key_F4);
  ASSERT_EQ(pagina(), frm->TabConsulta);

  for (TPagina p : {TPagina::Consulta, TPagina::Documentos, TPagina::Acessos}) {
    frm->Dados->MostrarPagina(p);
    QWidget* mostrada = pagina();
    frm->activateWindow();
    frm->setFocus();
    // Sent to the window itself, unlike tecla, which goes to the focused control; the keys
    // therefore reach the window's own handling whatever the page holds.
    for (int k : {Qt::Key_F2, Qt::Key_F5, Qt::Key_F4, Qt::Key_Escape}) QTest::keyClick(frm.get(), static_cast<Qt::Key>(k));
    EXPECT_EQ(pagina(), mostrada);
    EXPECT_TRUE(frm->isVisible());
  }
  // Neither a question nor a message may come from the keys pressed on the other pages, even with
  // every right granted.
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_TRUE(mensagens.mensagens().empty());

  clicar(frm->btDadosInicial);
  // The same key that did nothing on the other three pages now closes the window, so the page
  // makes the difference.
  tecla(Qt::Key_Escape);
  EXPECT_FALSE(frm->isVisible()) << "Esc closes from the register page";
}

TEST_F(Tela, closing_from_another_page_shows_the_register_page_first) {
  conceder();
  abrir();
  clicar(frm->btPesquisar);
  // The first request is refused and spent on going back to the register page; only the next one,
  // made from there, is accepted.
  EXPECT_FALSE(fecharPelaCaixa());
  EXPECT_TRUE(frm->isVisible());
  EXPECT_EQ(pagina(), frm->TabCadastro);
  EXPECT_EQ(marcador(), 57);
  EXPECT_TRUE(fecharPelaCaixa()) << "a second close closes";

  // The program closing its screens (a switch of user) closes them from any page.
  frm = novaTela();
  clicar(frm->btPesquisar);
  // close() called by the program carries no spontaneous flag, so it is not turned into a step
  // back to the register page, though the search page is showing.
  EXPECT_TRUE(frm->close());
  EXPECT_FALSE(frm->isVisible());
}

TEST_F(Tela, the_title_bar_buttons_stay_readable_under_the_pointer_and_pressed) {
  conceder();
  abrir();
  for (QToolButton* b : {frm->btDadosInicial, frm->btDocumentos, frm->btPesquisar}) {
    SCOPED_TRACE(b->text().toStdString());
    // Inside the button's edge, where a frame may be drawn: the text lives there.
    const auto foto = [&] {
      // Trims 3 pixels from each side: a button of 80 by 30 gives a picture of 74 by 24. A border
      // that changes with the state then can't pass for readable text.
      return frm->grab(QRect(b->mapTo(frm.get(), QPoint(0, 0)), b->size()).adjusted(3, 3, -3, -3)).toImage();
    };
    QTest::mouseMove(frm->PageControl);
    // The pointer's arrival and departure are handled as events, so the state is waited for before
    // the picture is taken.
    ASSERT_TRUE(test::waitFor([&] { return !b->underMouse(); }));
    const test::Appearance normal = test::appearance(foto(), 2.5);
    QTest::mouseMove(b);
    ASSERT_TRUE(test::waitFor([&] { return b->underMouse(); }));
    const test::Appearance sobre = test::appearance(foto(), 2.5);
    QTest::mousePress(b, Qt::LeftButton);
    // Makes sure the picture below shows a button really held down.
    ASSERT_TRUE(b->isDown());
    const test::Appearance pressionado = test::appearance(foto(), 2.5);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-10, -10));  // released outside: no click
    // The floor gives the comparison below a meaning: with 0 at rest, half of it would be 0 and
    // any state would pass. At the least allowed, 40, hover and pressed must each reach 20.
    ASSERT_GE(normal.readable, 40) << "at rest, on " << normal.background.name().toStdString();
    for (const auto& [estado, a] : {std::pair{"hover", sobre}, std::pair{"pressed", pressionado}})
      EXPECT_GE(a.readable, normal.readable / 2) << estado << " on " << a.background.name().toStdString();
    EXPECT_NE(sobre.background, normal.background) << "the pointer still shows on the button";
    EXPECT_NE(pressionado.background, sobre.background) << "and so does a press";
  }
  EXPECT_EQ(frm->PageControl->currentWidget(), frm->TabCadastro) << "no button was clicked";
}

// ---- Gates --------------------------------------------------------------------------------------------

struct Portao {
  const char* name;
  QString acaoNegada;  // the one action of "frmServidor" the user lacks
  std::function<void(Tela&)> passo;
  int semAcesso;  // "Sem Acesso." messages the step shows
  // Runs after the messages are counted and checks that the refused step left the screen and the
  // data as they were.
  std::function<void(Tela&)> confere;
};
// GoogleTest finds this overload by the type's namespace and prints the case's name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const Portao& p, std::ostream* os) { *os << p.name; }

// Joins the helpers of the screen with the case under test, so each step gets the running test
// itself as its Tela.
class Portoes : public Tela, public ::testing::WithParamInterface<Portao> {};

TEST_P(Portoes, a_refused_right_says_so_and_changes_nothing) {
  QStringList acoes = todas();
  // Every other right is granted, so a refusal can't be put down to a second missing one.
  acoes.removeAll(GetParam().acaoNegada);
  conceder(acoes);
  // With the clerk stored by SetUp this makes two servants, the count the cases below expect to
  // find unchanged.
  const int beto = servidor(QStringLiteral("BETO"));
  abrir();
  // Loading goes through "Novo", so the case that lacks that right must start with nothing loaded.
  if (GetParam().acaoNegada != core::Acao::Novo) carregar(beto);
  // Drops what was shown while loading, so that the count below covers the step alone.
  mensagens.clear();
  GetParam().passo(*this);
  // Stops at a wrong count, since the loop below would pass with no message at all.
  ASSERT_EQ(static_cast<int>(mensagens.mensagens().size()), GetParam().semAcesso);
  for (const test::MensagemVista& m : mensagens.mensagens())
    EXPECT_EQ((QStringList{m.titulo, m.texto, m.botao}),
              (QStringList{QStringLiteral("Atenção"), test::kSemAcesso, QStringLiteral("Ok")}));
  EXPECT_TRUE(avisos().isEmpty()) << "no question, no notice";
  GetParam().confere(*this);
}

// Each step tries every way in that its name lists, and the number after it is one message per
// try. The last case presses the job title button: conceder grants rights on "frmServidor" alone,
// which do not open that registry, so one message is shown and no modal window.
INSTANTIATE_TEST_SUITE_P(
    Staff, Portoes,
    ::testing::Values(
        Portao{"novo_by_button_and_f5", core::Acao::Novo,
               [](Tela& x) {
                 x.clicar(x.cad()->btNovo);
                 x.tecla(Qt::Key_F5);
               },
               2, [](Tela& x) { EXPECT_FALSE(x.frm->Dados->sqlServidores->isOpen()); }},
        Portao{"alterar_with_novo_granted", core::Acao::Alterar,
               [](Tela& x) {
                 // "Novo" is granted here, so a row can be started and filled in; the refusal
                 // comes only when it is to be saved, once by F2 and once by the button.
                 x.clicar(x.cad()->btNovo);
                 x.digitar(QStringLiteral("nome"), QStringLiteral("NOVA"));
                 x.tecla(Qt::Key_F2);
                 x.clicar(x.cad()->btSalvar);
               },
               2,
               [](Tela& x) {
                 // The clerk and BETO; a third would mean that NOVA had been stored despite the
                 // refusal.
                 EXPECT_EQ(x.servidores(), 2);
                 // The row stays in insertion with its text, so the user loses nothing that was
                 // typed.
                 EXPECT_EQ(x.frm->Dados->sqlServidores->state(), db::Dataset::State::Inserting);
                 EXPECT_EQ(x.cad()->DBEditNome->text(), QStringLiteral("NOVA"));
                 EXPECT_TRUE(x.cad()->btSalvar->isEnabled());
               }},
        Portao{"excluir", core::Acao::Excluir, [](Tela& x) { x.clicar(x.cad()->BtExcluir); }, 1,
               [](Tela& x) {
                 // Still the clerk and BETO, and the record stays loaded after the refused
                 // deletion.
                 EXPECT_EQ(x.servidores(), 2);
                 EXPECT_EQ(x.cad()->DBEditNome->text(), QStringLiteral("BETO"));
               }},
        Portao{"consulta_by_buscar_f4_and_pesquisar", core::Acao::Consulta,
               [](Tela& x) {
                 // The button, the key and the title bar lead to the same search page, and each
                 // must ask for the right: three tries, three messages.
                 x.clicar(x.cad()->BtBuscar);
                 x.tecla(Qt::Key_F4);
                 x.clicar(x.frm->btPesquisar);
               },
               3, [](Tela& x) { EXPECT_EQ(x.pagina(), x.frm->TabCadastro); }},
        Portao{"abrir_on_the_job_title_registry", core::Acao::Permissoes,
               [](Tela& x) { x.clicar(x.cad()->btCargo); }, 1,
               [](Tela&) { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); }}));

TEST_F(Tela, f2_on_a_record_only_browsed_does_nothing_after_the_gate) {
  conceder();
  const int codigo = servidor(QStringLiteral("CLARA"));
  abrir();
  carregar(codigo);
  // Guards the premise: loading must leave the record unedited, or F2 would have something to
  // save.
  ASSERT_EQ(frm->Dados->sqlServidores->state(), db::Dataset::State::Browsing);
  tecla(Qt::Key_F2);
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_TRUE(mensagens.mensagens().empty());
  // The row was stored directly, without a change time, so an empty value shows that no save has
  // touched it.
  EXPECT_TRUE(gravado(codigo, QStringLiteral("dth_alter")).isEmpty()) << "nothing written";
}

// ---- Opened from the main window ----------------------------------------------------------------------

TEST_F(Tela, servidor_on_the_main_window_opens_a_new_window_of_its_own_at_each_click_freed_on_close) {
  conceder();
  const int ana = servidor(QStringLiteral("ANA"));
  shell::Tfrmprincipal principal;
  principal.FabricaServidor = [] { return new staff::TfrmServidor; };  // as the program plugs it in
  principal.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal));
  // Moves the main window away from where it first appeared, so that centring on it can be told
  // from a fixed starting place.
  principal.move(40, 30);
  QApplication::processEvents();
  // Counts visible screens only, so one that is closed but not yet freed does not appear.
  const auto abertas = [] {
    QList<staff::TfrmServidor*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<staff::TfrmServidor*>(w); t && t->isVisible()) out << t;
    return out;
  };
  QTest::mouseClick(principal.btCadFunc, Qt::LeftButton);
  QTest::mouseClick(principal.btCadFunc, Qt::LeftButton);
  // Qt promises no order for its top-level windows, so the two are used below simply as one and
  // the other, not as first and second opened.
  const QList<staff::TfrmServidor*> telas = abertas();
  ASSERT_EQ(telas.size(), 2);
  for (staff::TfrmServidor* t : telas) {
    EXPECT_EQ(t->parentWidget(), nullptr);
    EXPECT_TRUE(t->testAttribute(Qt::WA_DeleteOnClose));
    // Adds the horizontal and vertical distances, so centres one pixel apart both ways give 2 and
    // pass; this leaves room for halves lost in rounding.
    EXPECT_LE((t->frameGeometry().center() - principal.frameGeometry().center()).manhattanLength(), 2)
        << "centred on the main window";
  }

  // Each has its own record.
  frm.reset(telas[0]);
  carregar(ana);
  EXPECT_EQ(telas[0]->TabCadastro->DBEditNome->text(), QStringLiteral("ANA"));
  // The other screen has its own record set, still closed after the first one loaded ANA.
  EXPECT_FALSE(telas[1]->Dados->sqlServidores->isOpen());
  (void)frm.release();

  // A QPointer turns null when its object is destroyed, so it can be asked safely after the window
  // is gone, as a plain pointer could not.
  QPointer<staff::TfrmServidor> primeira(telas[0]);
  primeira->close();
  // Freeing on close is only scheduled as a deferred delete; sending those events here carries it
  // out before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(primeira.isNull()) << "freed when closed";
  EXPECT_EQ(abertas().size(), 1);
  // This one was never closed, so nothing has freed it and the test deletes it.
  delete telas[1];
}

}  // namespace
