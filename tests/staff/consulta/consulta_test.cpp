// The search page of the staff record screen as a clerk uses it: the filter panel and the list,
// the two attempts with their "Quadro", the filters and "Sem Filtro", the tax number with its
// messages, the keys, the keystroke counter shared by every screen, opening a servant, and bad
// input and a lost server.
#include "staff/servidor_fixture.h"

#include "platform/db/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/radiogroup.h"
#include "staff/consulta/UservidorConsulta.h"
#include "support/modal_helper.h"
#include "support/testdb.h"
#include "support/widget_input.h"
#include "sheets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFontMetrics>
#include <QImage>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

using namespace velorin;
using staff::TPaginaConsulta;
using test::ServidorTest;

const QString kCpfInvalido = QStringLiteral("CPF Inválido Por Favor Corrigir");
// The \r is part of the text the page shows, so the comparison needs it; a line feed in its place
// would not match.
const QString kTamanho =
    QStringLiteral("O CPF Tem 11 nº e CNPJ Tem 14 nº.\rInforme o Total de Caracteres Correspondente");

// ---- Tax numbers, from a check-digit routine of the test's own ---------------------------------------

// The two check digits of nine CPF digits, by the rule's other form: the i-th digit (from 1)
// weighs i and the sum modulo 11 is the first check digit, 10 counting as 0; for the second the
// nine digits weigh 0 to 8 and the first check digit 9.
QString digitosVerificadores(const QString& nove) {
  // Needs nine decimal digits. For 123456789 primeira ends as 1*1 + 2*2 + ... + 9*9 = 285 and
  // segunda as 0*1 + 1*2 + ... + 8*9 = 240.
  int primeira = 0, segunda = 0;
  for (int i = 0; i < 9; ++i) {
    const int d = nove.at(i).digitValue();
    primeira += d * (i + 1);
    segunda += d * i;
  }
  // The second modulo turns a remainder of 10 into 0 and leaves 0 to 9 as they are. For 123456789,
  // 285 % 11 is 10, so dv1 is 0; then (240 + 0 * 9) % 11 is 9, and the result is "09". The second
  // digit depends on the first, so dv1 has to be reduced before it enters the next sum.
  const int dv1 = primeira % 11 % 10;
  const int dv2 = (segunda + dv1 * 9) % 11 % 10;
  return QString::number(dv1) + QString::number(dv2);
}

// Expects exactly eleven digits and cuts them 3-3-3-2: 52998224725 becomes 529.982.247-25. The
// tests store servants in this form, so a CPF typed as bare digits can match only after the page
// has formatted it.
QString pontuado(const QString& onze) {
  return onze.left(3) + QLatin1Char('.') + onze.mid(3, 3) + QLatin1Char('.') + onze.mid(6, 3) + QLatin1Char('-') +
         onze.right(2);
}

// CPFs whose check digits are right, and the same numbers with a wrong second digit.
struct Cpfs {
  // Parallel lists: invalidos[i] is validos[i] with its last digit changed, and tests index both
  // with the same i.
  QStringList validos;
  QStringList invalidos;
};

const Cpfs& cpfs() {
  // Built once, on first use, and handed out by reference, so the tests and the case tables see
  // the same numbers at the same index.
  static const Cpfs c = [] {
    Cpfs out;
    // The fixed seed makes the numbers the same in each run, so a failure can be repeated.
    QRandomGenerator rng(20260310);
    while (out.validos.size() < 8) {
      // bounded gives 0 to 999999999; the field width 9 with the fill '0' keeps leading zeros, so
      // 1234 becomes "000001234" and digitosVerificadores can read its nine positions.
      const QString nove = QStringLiteral("%1").arg(rng.bounded(1000000000u), 9, 10, QLatin1Char('0'));
      const QString dv = digitosVerificadores(nove);
      out.validos << nove + dv;
      // The digit moves by 1 to 8 places modulo 10, so it can never land on itself: a 5 moved by 8
      // becomes 3, moved by 1 it becomes 6.
      out.invalidos << nove + dv.at(0) + QString::number((dv.at(1).digitValue() + 1 + static_cast<int>(rng.bounded(8u))) % 10);
    }
    return out;
  }();
  return c;
}

TEST(CpfDoTeste, the_routine_agrees_with_numbers_checked_by_hand) {
  // 123.456.789-09 and 111.444.777-35 are the usual examples of a right CPF; 529.982.247-25 a
  // third one worked out on paper.
  EXPECT_EQ(digitosVerificadores(QStringLiteral("123456789")), QStringLiteral("09"));
  EXPECT_EQ(digitosVerificadores(QStringLiteral("111444777")), QStringLiteral("35"));
  EXPECT_EQ(digitosVerificadores(QStringLiteral("529982247")), QStringLiteral("25"));
  // One repeated digit satisfies the sums: 45 % 11 is 1, then (36 + 9) % 11 is 1 again. This tests
  // the arithmetic only and says nothing about whether the page accepts such a CPF.
  EXPECT_EQ(digitosVerificadores(QStringLiteral("111111111")), QStringLiteral("11"));
  EXPECT_EQ(digitosVerificadores(QStringLiteral("000000000")), QStringLiteral("00"));
  for (qsizetype i = 0; i < cpfs().validos.size(); ++i) EXPECT_NE(cpfs().validos[i], cpfs().invalidos[i]);
}

// ---- The page ---------------------------------------------------------------------------------------

// A servant as stored for a search.
struct Servidor {
  // A QVariant and not a QString, so that a servant can be stored with a null name, which no LIKE
  // pattern matches.
  QVariant nome{};
  // Null unless given, and then the CASE of the search yields a blank Quadro.
  QVariant efetivo = QVariant(QMetaType(QMetaType::QString));
  // An empty text here or in the next three fields, and a code of 0 in the last two, is written by
  // gravar as null.
  QString cpf{};
  QString matricula{};
  QString portaria{};
  QString contrato{};
  int secretaria = 0;
  int setor = 0;
};

// One attempt as the page ran it: the statement's lines and the bound name pattern.
struct Tentativa {
  QStringList sql;
  QString nome;
};

// Drives the page through clicks and keys and reads back what it shows. tentativas is the shared
// record: observar appends to it when the page's dataset opens, enter empties it before its key
// press, and padroes reads the patterns out of it. abrirConsulta has to run before the helpers
// that use con(), since they need frm. The helpers are public because the step lambdas of the case
// tables call them from outside the class.
class Consulta : public ServidorTest {
 public:
  TPaginaConsulta* con() const { return frm->TabConsulta; }

  // Inserts straight into the table, past the screen, and returns the codigo handed back by
  // RETURNING. The lists expected in order of codigo rely on codes that rise with the order of
  // these calls.
  int gravar(const Servidor& s) {
    const auto texto = [](const QString& t) { return t.isEmpty() ? db::Param::null() : db::Param::text(t); };
    const auto chave = [](int c) { return c > 0 ? db::Param::integer(c) : db::Param::null(); };
    return scalar(QStringLiteral("insert into servidores (nome, efetivo_simnao, cnpjcpf, admatricula, adportaria, "
                                 "adcontrato, idsecr, idsetor) values (:n, :e, :c, :m, :p, :t, :s, :o) returning codigo"),
                  {{QStringLiteral("n"), db::Param::fromVariant(s.nome)},
                   {QStringLiteral("e"), db::Param::fromVariant(s.efetivo)},
                   {QStringLiteral("c"), texto(s.cpf)},
                   {QStringLiteral("m"), texto(s.matricula)},
                   {QStringLiteral("p"), texto(s.portaria)},
                   {QStringLiteral("t"), texto(s.contrato)},
                   {QStringLiteral("s"), chave(s.secretaria)},
                   {QStringLiteral("o"), chave(s.setor)}})
        .toInt();
  }

  // The screen open on its search page, every attempt of its searches recorded.
  void abrirConsulta() {
    // observar needs frm, so abrir comes first; the recording is connected before the click, so a
    // search set off by showing the page would be caught too. The ASSERT leaves only this helper:
    // a caller that must not go on has to look at HasFatalFailure.
    abrir();
    observar(*frm, tentativas);
    clicar(frm->btPesquisar);
    ASSERT_TRUE(frm->PageControl->isCurrent(con()));
  }
  // Static, with the target passed in, so that a second screen can be recorded apart. The vector
  // is captured by reference and has to outlive the last opening of the dataset; with ds as the
  // context object Qt drops the connection when the dataset is destroyed.
  static void observar(staff::TfrmServidor& tela, std::vector<Tentativa>& destino) {
    db::Dataset* ds = tela.TabConsulta->sqlconServ;
    QObject::connect(ds, &db::Dataset::opened, ds, [ds, &destino] {
      // Copies the statement and the pattern at the moment of opening, because a second attempt
      // brings its own. The pattern is the bound value, with its backslashes already doubled.
      destino.push_back({ds->sql(), ds->query().param(QStringLiteral("Nome")).value().toString()});
    });
  }
  QStringList padroes() const {
    QStringList out;
    for (const Tentativa& t : tentativas) out << t.nome;
    return out;
  }

  // Types the text over what a box of the page holds.
  void escrever(QLineEdit* e, const QString& texto) {
    // A box of the second row is visible only after filtro(true), so a forgotten click fails here.
    // Typing makes one change for each character, the first one replacing the old text, so three
    // or more in a counted box set off a search before Enter is pressed.
    ASSERT_TRUE(e->isVisible()) << e->objectName().toStdString();
    sobrescrever(e, texto);
  }
  void colar(QLineEdit* e, const QString& texto) {
    // Goes through the clipboard and Ctrl+V, so the whole text arrives as one change and not as
    // one for each character.
    QApplication::clipboard()->setText(texto);
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
  }
  // Enter in a box of the panel (the name box unless another is given), from a clean record.
  void enter(QLineEdit* e = nullptr) {
    // Clears first, so that what is read afterwards belongs to this key press and not to searches
    // the keystroke counter started while the boxes were being filled.
    tentativas.clear();
    mensagens.clear();
    QTest::keyClick(e ? e : con()->EditNome, Qt::Key_Return);
  }
  // Button 0 is "Sem Filtro" and button 1 "Com Filtro"; clicking the one already checked is no new
  // choice.
  void filtro(bool com) { clicar(con()->Filtro->buttons().at(com ? 1 : 0)); }
  void ordenarPorNome() { clicar(con()->Ordem->buttons().at(1)); }
  void escolher(ui::LookupCombo* combo, const QString& nome) {
    // Index 0 is the blank entry and -1 means not found, so both fail below. The list has to be
    // open first, through a reload button or a loaded record.
    const int i = combo->findText(nome);
    ASSERT_GT(i, 0) << nome.toStdString() << " is offered";
    test::pickInPopup(combo, i);
    ASSERT_EQ(combo->currentText(), nome);
  }

  // The rows of the list, as "name | Quadro".
  QStringList linhas() const {
    // Columns 1 and 3 are Nome and Quadro. A null Quadro turns into an empty text, so such a row
    // reads "PEDRO SOUZA | ", with the blank after the bar.
    QStringList out;
    const QAbstractItemModel* m = con()->DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
      out << m->data(m->index(r, 1)).toString() + QStringLiteral(" | ") + m->data(m->index(r, 3)).toString();
    return out;
  }
  QPoint centroDaLinha(int linha) const {
    // In viewport coordinates, as visualRect gives them, so the mouse event has to be sent to the
    // grid's viewport and not to the grid.
    return con()->DBGrid1->visualRect(con()->DBGrid1->model()->index(linha, 1)).center();
  }
  void perderConexao() { test::endBackend(*session, dados->DataBase); }

  // Oldest first. A single search leaves one entry when the first attempt found somebody and two
  // when it did not.
  std::vector<Tentativa> tentativas;
};

// ---- What the page shows ------------------------------------------------------------------------------

TEST_F(Consulta, the_panel_the_list_and_their_captions) {
  conceder();
  abrirConsulta();
  EXPECT_EQ(con()->PFiltro->height(), 65);
  EXPECT_FALSE(con()->PFiltroLinha2->isVisible()) << "the screen opens with the first row only";
  EXPECT_EQ(con()->PFiltro->palette().color(con()->PFiltro->backgroundRole()), QColor(255, 255, 191));
  EXPECT_EQ(con()->lbNome->text(), QStringLiteral("Informe o Nome"));
  EXPECT_EQ(con()->EditNome->placeholderText(), QStringLiteral("Informe  uma descrição"));
  EXPECT_EQ(con()->btEncontrar->text(), QStringLiteral("Encontrar"));
  EXPECT_EQ(con()->findChild<QGroupBox*>(QStringLiteral("OrdemGrupo"))->title(), QStringLiteral("Ordenar"));
  const auto textos = [](const ui::RadioGroup* g) {
    QStringList out;
    // An asterisk marks the checked button, so one comparison covers captions, order and choice.
    for (const QRadioButton* b : g->buttons()) out << b->text() + (b->isChecked() ? QStringLiteral("*") : QString());
    return out;
  };
  EXPECT_EQ(textos(con()->Ordem), (QStringList{QStringLiteral("Código*"), QStringLiteral("Nome")}));
  EXPECT_EQ(textos(con()->Filtro), (QStringList{QStringLiteral("Sem Filtro*"), QStringLiteral("Com Filtro")}));
  EXPECT_EQ(QApplication::focusWidget(), con()->EditNome);

  filtro(true);
  EXPECT_EQ(con()->PFiltro->height(), 120);
  ASSERT_TRUE(con()->PFiltroLinha2->isVisible());
  QStringList rotulos;
  for (const QLabel* l : con()->PFiltroLinha2->findChildren<QLabel*>()) rotulos << l->text();
  EXPECT_EQ(rotulos, (QStringList{QStringLiteral("CPF"), QStringLiteral("Matricula"), QStringLiteral("Portaria"),
                                  QStringLiteral("Contrato"), QStringLiteral("Secretaria"), QStringLiteral("Setor")}));
  EXPECT_EQ(con()->EditCPF->maxLength(), 20);
  for (const QLineEdit* e : {con()->EditMatri, con()->EditPortaria, con()->EditContrato}) EXPECT_EQ(e->maxLength(), 30);
  // The two boxes look into datasets of frm->Dados that the register page uses too, so closing or
  // reloading one of them shows on both pages.
  EXPECT_EQ(con()->DBLookupSecretaria->list(), frm->Dados->sqlsecretaria);
  EXPECT_EQ(con()->DBLookupSetor->list(), frm->Dados->sqlSetor);
  for (const QToolButton* b : {con()->btAtualizaSecretaria, con()->btAtualizaSetor}) {
    EXPECT_TRUE(b->isVisible());
    EXPECT_LT(b->width(), 40) << "a small button";
  }
  EXPECT_LT(con()->DBLookupSecretaria->geometry().right(), con()->btAtualizaSecretaria->geometry().left());
  EXPECT_LT(con()->DBLookupSetor->geometry().right(), con()->btAtualizaSetor->geometry().left());

  const QAbstractItemModel* m = con()->DBGrid1->model();
  QStringList titulos;
  QList<int> larguras;
  for (int c = 0; c < m->columnCount(); ++c) {
    titulos << m->headerData(c, Qt::Horizontal).toString();
    larguras << con()->DBGrid1->columnWidth(c);
  }
  EXPECT_EQ(titulos, (QStringList{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Apelido"),
                                  QStringLiteral("Quadro")}));
  EXPECT_EQ(larguras, (QList<int>{64, 400, 150, 80}));
  EXPECT_EQ(con()->DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_FALSE(con()->sqlconServ->isOpen()) << "no list before the first search";

  filtro(false);
  EXPECT_EQ(con()->PFiltro->height(), 65);
  EXPECT_FALSE(con()->PFiltroLinha2->isVisible());
}

TEST_F(Consulta, tab_goes_through_the_panel_in_its_order_then_to_the_list) {
  conceder();
  abrirConsulta();
  filtro(true);
  con()->EditNome->setFocus();
  QStringList ordem{QStringLiteral("EditNome")};
  // Stops at the list or after 20 presses, so a broken tab chain ends in a failed comparison and
  // not in an endless loop.
  for (int i = 0; i < 20 && ordem.last() != QLatin1String("DBGrid1"); ++i) {
    tecla(Qt::Key_Tab);
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    // A radio button answers with the name of its parent, the group. If Tab stops on several
    // buttons of one group in a row, the check below records the group once.
    const QString nome = qobject_cast<QRadioButton*>(w) ? w->parentWidget()->objectName() : w->objectName();
    if (nome != ordem.last()) ordem << nome;
  }
  // The reload buttons are absent because Tab passes them by, and "Filtro" comes after the second
  // row although it stays usable while that row is hidden.
  EXPECT_EQ(ordem, (QStringList{"EditNome", "Ordem", "btEncontrar", "EditCPF", "EditMatri", "EditPortaria",
                                "EditContrato", "DBLookupSecretaria", "DBLookupSetor", "Filtro", "DBGrid1"}));
}

// Each control of the panel gets the room it needs, with one row and with two, and the list
// takes the rest of the window. VELORIN_SHOTS=<folder> also writes each view as a picture.
TEST_F(Consulta, everything_fits_the_window_with_one_row_and_with_two) {
  conceder();
  gravar({.nome = QStringLiteral("JOAO DA SILVA"), .efetivo = QStringLiteral("S")});
  gravar({.nome = QStringLiteral("MARIA APARECIDA DOS SANTOS SILVA"), .efetivo = QStringLiteral("N")});
  abrirConsulta();
  escrever(con()->EditNome, QStringLiteral("SILVA"));
  enter();
  ASSERT_EQ(linhas().size(), 2);
  const QString fotos = qEnvironmentVariable("VELORIN_SHOTS");
  for (const bool com : {false, true}) {
    SCOPED_TRACE(com ? "Com Filtro" : "Sem Filtro");
    filtro(com);
    // Showing or hiding the second row changes the layout; pending events have to run before sizes
    // and positions are read.
    QApplication::processEvents();
    if (!fotos.isEmpty()) frm->grab().save(fotos + QStringLiteral("/consulta-%1.png").arg(com ? 2 : 1));
    // Positions are brought into the window's coordinates, since a widget's own geometry is
    // relative to its parent and could not be compared with another's.
    const QRect painel(con()->PFiltro->mapTo(frm.get(), QPoint(0, 0)), con()->PFiltro->size());
    for (QWidget* w : con()->PFiltro->findChildren<QWidget*>()) {
      // Hidden widgets have no place to check, and the children of a line edit or combo box are
      // its inner parts, laid out by the control itself.
      if (!w->isVisible() || qobject_cast<QLineEdit*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
        continue;
      const QString nome = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
      const QRect r(w->mapTo(frm.get(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(painel.contains(r)) << nome.toStdString() << " leaves the panel";
      // Labels, buttons and group boxes must show their whole caption, so the minimum hint counts
      // in both directions. Boxes for typing scroll their text, so their height is held to the
      // hint and their width just to 60 pixels.
      if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w)) {
        const QSize precisa = w->minimumSizeHint();
        EXPECT_GE(w->width(), precisa.width()) << nome.toStdString() << " cut";
        EXPECT_GE(w->height(), precisa.height()) << nome.toStdString() << " cut";
      } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << nome.toStdString() << " squeezed";
        EXPECT_GE(w->width(), 60) << nome.toStdString() << " squeezed";
      }
    }
    const QRect grade(con()->DBGrid1->mapTo(frm.get(), QPoint(0, 0)), con()->DBGrid1->size());
    // QRect::bottom() is top + height - 1, the last row inside the panel, so the list has to start
    // one below it: a panel 65 high at y 100 ends at 164 and the list starts at 165.
    EXPECT_EQ(grade.top(), painel.bottom() + 1) << "the list right under the panel";
    EXPECT_TRUE(frm->rect().contains(grade));
    EXPECT_GE(grade.width(), 64 + 400 + 150 + 80) << "the four columns in view";
  }
}

// ---- The searches, one table -------------------------------------------------------------------------

// The secretariats, sectors and servants every case searches, and the tax numbers they carry.
class Busca;
// One row of the table. Busca is only declared above, because the steps take a reference to a
// class that is itself parameterised by this struct.
struct CasoBusca {
  const char* name;
  // Runs on the open search page with the second row still hidden, so steps that use a filter box
  // call filtro(true) first.
  std::function<void(Busca&)> passos;  // what the clerk sets before Enter in the name box
  QStringList linhas;                  // "name | Quadro", in the order shown
  // One entry means the first attempt found somebody, two that the search went on to the second.
  QStringList padroes;                 // the name pattern of each attempt that ran
  QStringList mensagens{};             // the message dialogs of that Enter
};
void PrintTo(const CasoBusca& c, std::ostream* os) { *os << c.name; }

class BuscaDados : public Consulta {
 protected:
  void SetUp() override {
    Consulta::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from there, so it is looked at
    // before the data are stored.
    if (IsSkipped() || HasFatalFailure()) return;
    conceder();
    saude = inserir(QStringLiteral("secretaria"), QStringLiteral("SAUDE"));
    educacao = inserir(QStringLiteral("secretaria"), QStringLiteral("EDUCACAO"));
    rh = inserir(QStringLiteral("setor"), QStringLiteral("RH"));
    obras = inserir(QStringLiteral("setor"), QStringLiteral("OBRAS"));
    const QString s = QStringLiteral("S"), n = QStringLiteral("N");
    // Has a value in each of the filter fields, so a single filter or all six together can find
    // this servant.
    gravar({.nome = QStringLiteral("JOAO DA SILVA"), .efetivo = s, .cpf = pontuado(cpfs().validos[0]),
            .matricula = QStringLiteral("M-100"), .portaria = QStringLiteral("P/7"), .contrato = QStringLiteral("C 1"),
            .secretaria = saude, .setor = rh});
    // Shares the portaria P/7 with the servant above and differs in matricula, secretariat and
    // sector; with no contrato and no CPF, filters on those two leave this one out.
    gravar({.nome = QStringLiteral("MARIA SILVA"), .efetivo = n, .matricula = QStringLiteral("M-200"),
            .portaria = QStringLiteral("P/7"), .secretaria = educacao, .setor = obras});
    // Neither S nor N, so the CASE falls through and the Quadro is blank. The name contains SILVA
    // without ending in it, which keeps it out of a first attempt with SILVA and lets a second
    // attempt with SIL find it.
    gravar({.nome = QStringLiteral("ANA SILVANA"), .efetivo = QStringLiteral("X")});
    gravar({.nome = QStringLiteral("PEDRO SOUZA"), .cpf = pontuado(cpfs().validos[1])});
    // With a null name the comparison is null and not true, so this servant appears in no list,
    // not even for "%%".
    gravar({.nome = QVariant(QMetaType(QMetaType::QString)), .efetivo = s});
    gravar({.nome = QStringLiteral("JOANA D'ARC"), .efetivo = s});
    // One backslash in the stored name; the pattern that finds it has two.
    gravar({.nome = QStringLiteral("RAMO\\GALHO"), .efetivo = n});
    abrirConsulta();
  }
  int saude = 0, educacao = 0, rh = 0, obras = 0;
};

class Busca : public BuscaDados, public ::testing::WithParamInterface<CasoBusca> {};

TEST_P(Busca, enter_lists_what_the_attempts_find) {
  const CasoBusca& c = GetParam();
  c.passos(*this);
  // An ASSERT inside the steps leaves only the lambda, so the test itself has to stop here.
  if (HasFatalFailure()) return;
  enter();
  EXPECT_TRUE(con()->sqlconServ->isOpen()) << "a search that finds nothing leaves the list open and empty";
  EXPECT_EQ(linhas(), c.linhas);
  EXPECT_EQ(padroes(), c.padroes);
  EXPECT_EQ(textosMensagens(), c.mensagens);
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_TRUE(frm->PageControl->isCurrent(con()));
}

// What "%%" finds, by codigo. "Atendente" is not stored by the fixture above but is in the table
// before its servants, so a list of everybody starts with it. The servant with the null name is
// missing.
const QString kTodosPorCodigo[] = {
    QStringLiteral("Atendente | "),          QStringLiteral("JOAO DA SILVA | Efetivo"),
    QStringLiteral("MARIA SILVA | Não Efetivo"), QStringLiteral("ANA SILVANA | "),
    QStringLiteral("PEDRO SOUZA | "),        QStringLiteral("JOANA D'ARC | Efetivo"),
    QStringLiteral("RAMO\\GALHO | Não Efetivo")};

// SILVA ends two names, so the first attempt answers with "Efetivo" and there is one pattern; SIL
// ends none, so the second runs and answers "SIM EFETIVO", now with ANA SILVANA too. The
// underscore of SILV_ stands for exactly one character, so it fits the end of SILVA, while SILVANA
// has three after SILV.
INSTANTIATE_TEST_SUITE_P(
    Staff, Busca,
    ::testing::Values(
        CasoBusca{"silva_ends_two_names_first_attempt",
                  [](Busca& b) { b.escrever(b.con()->EditNome, QStringLiteral("SILVA")); },
                  {QStringLiteral("JOAO DA SILVA | Efetivo"), QStringLiteral("MARIA SILVA | Não Efetivo")},
                  {QStringLiteral("%%SILVA")}},
        CasoBusca{"sil_ends_no_name_second_attempt_contains_it",
                  [](Busca& b) { b.escrever(b.con()->EditNome, QStringLiteral("SIL")); },
                  {QStringLiteral("JOAO DA SILVA | SIM EFETIVO"), QStringLiteral("MARIA SILVA | NÃO EFETIVO"),
                   QStringLiteral("ANA SILVANA | ")},
                  {QStringLiteral("%%SIL"), QStringLiteral("%SIL%")}},
        CasoBusca{"lower_case_finds_nothing", [](Busca& b) { b.escrever(b.con()->EditNome, QStringLiteral("silva")); },
                  {}, {QStringLiteral("%%silva"), QStringLiteral("%silva%")}},
        CasoBusca{"empty_name_lists_every_name_not_null_by_code", [](Busca&) {},
                  QStringList(std::begin(kTodosPorCodigo), std::end(kTodosPorCodigo)), {QStringLiteral("%%")}},
        CasoBusca{"ordenar_nome_sorts_by_name", [](Busca& b) { b.ordenarPorNome(); },
                  {QStringLiteral("ANA SILVANA | "), QStringLiteral("Atendente | "),
                   QStringLiteral("JOANA D'ARC | Efetivo"), QStringLiteral("JOAO DA SILVA | Efetivo"),
                   QStringLiteral("MARIA SILVA | Não Efetivo"), QStringLiteral("PEDRO SOUZA | "),
                   QStringLiteral("RAMO\\GALHO | Não Efetivo")},
                  {QStringLiteral("%%")}},
        CasoBusca{"percent_typed_is_a_wildcard",
                  [](Busca& b) { b.escrever(b.con()->EditNome, QStringLiteral("DA%SILVA")); },
                  {QStringLiteral("JOAO DA SILVA | Efetivo")}, {QStringLiteral("%%DA%SILVA")}},
        CasoBusca{"underscore_typed_is_a_wildcard",
                  [](Busca& b) { b.escrever(b.con()->EditNome, QStringLiteral("SILV_")); },
                  {QStringLiteral("JOAO DA SILVA | Efetivo"), QStringLiteral("MARIA SILVA | Não Efetivo")},
                  {QStringLiteral("%%SILV_")}},
        CasoBusca{"a_quote_is_only_text", [](Busca& b) { b.escrever(b.con()->EditNome, QStringLiteral("D'ARC")); },
                  {QStringLiteral("JOANA D'ARC | Efetivo")}, {QStringLiteral("%%D'ARC")}},
        CasoBusca{"a_backslash_is_only_text",
                  [](Busca& b) { b.escrever(b.con()->EditNome, QStringLiteral("O\\G")); },
                  {QStringLiteral("RAMO\\GALHO | NÃO EFETIVO")},
                  {QStringLiteral("%%O\\\\G"), QStringLiteral("%O\\\\G%")}},
        CasoBusca{"a_lone_backslash_is_only_text",
                  [](Busca& b) { b.escrever(b.con()->EditNome, QStringLiteral("\\")); },
                  {QStringLiteral("RAMO\\GALHO | NÃO EFETIVO")}, {QStringLiteral("%%\\\\"), QStringLiteral("%\\\\%")}},
        CasoBusca{"matricula_portaria_and_contrato",
                  [](Busca& b) {
                    // The filters are joined with AND and the name stays empty, so the pattern
                    // lets every stored name through and the three values pick one servant.
                    b.filtro(true);
                    b.escrever(b.con()->EditMatri, QStringLiteral("M-100"));
                    b.escrever(b.con()->EditPortaria, QStringLiteral("P/7"));
                    b.escrever(b.con()->EditContrato, QStringLiteral("C 1"));
                  },
                  {QStringLiteral("JOAO DA SILVA | Efetivo")}, {QStringLiteral("%%")}},
        CasoBusca{"portaria_shared_by_two",
                  [](Busca& b) {
                    // Both servants with this portaria have names ending in A, so the first
                    // attempt keeps both and the second does not run.
                    b.filtro(true);
                    b.escrever(b.con()->EditPortaria, QStringLiteral("P/7"));
                    b.escrever(b.con()->EditNome, QStringLiteral("A"));
                  },
                  {QStringLiteral("JOAO DA SILVA | Efetivo"), QStringLiteral("MARIA SILVA | Não Efetivo")},
                  {QStringLiteral("%%A")}},
        CasoBusca{"secretaria_chosen_after_reloading_its_list",
                  [](Busca& b) {
                    b.filtro(true);
                    // The one entry is the blank; the names come with the click below, so the
                    // choice has to follow it.
                    ASSERT_EQ(b.con()->DBLookupSecretaria->count(), 1) << "no list before a record or a reload";
                    b.clicar(b.con()->btAtualizaSecretaria);
                    b.escolher(b.con()->DBLookupSecretaria, QStringLiteral("EDUCACAO"));
                    b.escrever(b.con()->EditNome, QStringLiteral("SILVA"));
                  },
                  {QStringLiteral("MARIA SILVA | Não Efetivo")}, {QStringLiteral("%%SILVA")}},
        CasoBusca{"setor_chosen_then_sem_filtro_is_ignored",
                  [](Busca& b) {
                    // Searches with the sector first and checks that it narrows the list to one,
                    // then goes back to "Sem Filtro". The Enter pressed by the test itself finds
                    // both names again, so the chosen sector no longer takes part.
                    b.filtro(true);
                    b.clicar(b.con()->btAtualizaSetor);
                    b.escolher(b.con()->DBLookupSetor, QStringLiteral("RH"));
                    b.escrever(b.con()->EditNome, QStringLiteral("SILVA"));
                    b.enter();
                    ASSERT_EQ(b.linhas(), QStringList{QStringLiteral("JOAO DA SILVA | Efetivo")});
                    b.filtro(false);
                    EXPECT_FALSE(b.frm->Dados->sqlSetor->isOpen());
                  },
                  {QStringLiteral("JOAO DA SILVA | Efetivo"), QStringLiteral("MARIA SILVA | Não Efetivo")},
                  {QStringLiteral("%%SILVA")}},
        CasoBusca{"cpf_with_its_punctuation",
                  [](Busca& b) {
                    b.filtro(true);
                    b.escrever(b.con()->EditCPF, pontuado(cpfs().validos[0]));
                  },
                  {QStringLiteral("JOAO DA SILVA | Efetivo")}, {QStringLiteral("%%")}},
        CasoBusca{"cpf_digits_only",
                  [](Busca& b) {
                    // Stored with punctuation and typed without: it is found because the bound
                    // value is the punctuated form.
                    b.filtro(true);
                    b.escrever(b.con()->EditCPF, cpfs().validos[1]);
                  },
                  {QStringLiteral("PEDRO SOUZA | ")}, {QStringLiteral("%%")}},
        CasoBusca{"cpf_with_blanks_and_slashes",
                  [](Busca& b) {
                    // A number such as 52998224725 would be typed as "529 982/247 25". The
                    // separators are dropped and the eleven digits punctuated afresh, so the
                    // stored CPF is found.
                    const QString d = cpfs().validos[0];
                    b.filtro(true);
                    b.escrever(b.con()->EditCPF, d.left(3) + QStringLiteral(" ") + d.mid(3, 3) + QStringLiteral("/") +
                                                     d.mid(6, 3) + QStringLiteral(" ") + d.right(2));
                  },
                  {QStringLiteral("JOAO DA SILVA | Efetivo")}, {QStringLiteral("%%")}},
        CasoBusca{"cpf_with_a_wrong_check_digit_is_told_in_both_attempts",
                  [](Busca& b) {
                    // Each attempt formats the typed text again, so one Enter shows the message
                    // twice. The statement still runs both times and finds nobody.
                    b.filtro(true);
                    b.escrever(b.con()->EditCPF, pontuado(cpfs().invalidos[0]));
                  },
                  {}, {QStringLiteral("%%"), QStringLiteral("%%")}, {kCpfInvalido, kCpfInvalido}},
        CasoBusca{"cpf_of_ten_digits_is_told_its_length",
                  [](Busca& b) {
                    // Ten digits are neither 11 nor 14, so the length is told and the check digits
                    // are not mentioned.
                    b.filtro(true);
                    b.escrever(b.con()->EditCPF, cpfs().validos[0].left(10));
                  },
                  {}, {QStringLiteral("%%"), QStringLiteral("%%")}, {kTamanho, kTamanho}},
        CasoBusca{"cpf_box_of_letters_only_finds_nothing_without_a_message",
                  [](Busca& b) {
                    // Letters leave no digits to judge, so no message comes. The box is not empty,
                    // so the filter still takes part; otherwise "%%" would have listed every
                    // stored name.
                    b.filtro(true);
                    b.escrever(b.con()->EditCPF, QStringLiteral("abc"));
                  },
                  {}, {QStringLiteral("%%"), QStringLiteral("%%")}}),
    [](const ::testing::TestParamInfo<CasoBusca>& i) { return std::string(i.param.name); });

// Fills each filter with the values of one servant, so the first attempt finds him and a single
// statement carries all six lines. That statement holds the names P1 to P6 and none of the typed
// text; the values are read from the query instead.
TEST_F(BuscaDados, every_statement_binds_its_values_and_splices_nothing) {
  filtro(true);
  clicar(con()->btAtualizaSecretaria);
  clicar(con()->btAtualizaSetor);
  escolher(con()->DBLookupSecretaria, QStringLiteral("SAUDE"));
  escolher(con()->DBLookupSetor, QStringLiteral("RH"));
  escrever(con()->EditCPF, cpfs().validos[0]);
  escrever(con()->EditMatri, QStringLiteral("M-100"));
  escrever(con()->EditPortaria, QStringLiteral("P/7"));
  escrever(con()->EditContrato, QStringLiteral("C 1"));
  escrever(con()->EditNome, QStringLiteral("DA SILVA"));
  enter();
  ASSERT_EQ(tentativas.size(), 1u);
  EXPECT_EQ(tentativas[0].sql.mid(1), (QStringList{QStringLiteral(" and cnpjcpf =:P1 "), QStringLiteral(" and admatricula =:P2 "),
                                                   QStringLiteral(" and adportaria =:P3 "), QStringLiteral(" and adcontrato =:P4 "),
                                                   QStringLiteral(" and idsecr =:P5 "), QStringLiteral(" and idsetor =:P6 "),
                                                   QStringLiteral(" order by codigo")}));
  const db::Query& q = con()->sqlconServ->query();
  // Typed as bare digits, bound with its punctuation.
  EXPECT_EQ(q.param(QStringLiteral("P1")).value().toString(), pontuado(cpfs().validos[0]));
  // The boxes show names, but what reaches the query is the code inserir returned for the chosen
  // one.
  EXPECT_EQ(q.param(QStringLiteral("P5")).value().toInt(), saude);
  EXPECT_EQ(q.param(QStringLiteral("P6")).value().toInt(), rh);
  EXPECT_EQ(linhas(), QStringList{QStringLiteral("JOAO DA SILVA | Efetivo")});
}

// Numbers of the test's own routine: each right one finds its servant, typed with or without
// punctuation; each wrong one is told in both attempts and finds nobody.
TEST_F(Consulta, cpfs_right_and_wrong_by_an_independent_routine) {
  conceder();
  const Cpfs& c = cpfs();
  QStringList nomes;
  for (qsizetype i = 0; i < c.validos.size(); ++i) {
    // The index goes into the name, so a CPF that found the wrong servant would show in the list.
    nomes << QStringLiteral("SERVIDOR %1").arg(i);
    gravar({.nome = nomes.last(), .cpf = pontuado(c.validos[i])});
  }
  abrirConsulta();
  filtro(true);
  for (qsizetype i = 0; i < c.validos.size(); ++i) {
    SCOPED_TRACE(c.validos[i].toStdString());
    // Even positions are typed with punctuation and odd ones as digits; the wrong numbers below
    // swap the two, so both forms are tried for right and for wrong numbers.
    escrever(con()->EditCPF, i % 2 ? c.validos[i] : pontuado(c.validos[i]));
    enter(con()->EditCPF);
    EXPECT_EQ(linhas(), QStringList{nomes[i] + QStringLiteral(" | ")});
    EXPECT_TRUE(mensagens.mensagens().empty());

    escrever(con()->EditCPF, i % 2 ? pontuado(c.invalidos[i]) : c.invalidos[i]);
    enter(con()->EditCPF);
    EXPECT_TRUE(linhas().isEmpty());
    EXPECT_EQ(textosMensagens(), (QStringList{kCpfInvalido, kCpfInvalido}));
  }
  // enter clears the messages each time, so what is left here are the two of the last wrong
  // number.
  for (const test::MensagemVista& m : mensagens.mensagens())
    EXPECT_EQ((QStringList{m.titulo, m.botao}), (QStringList{QStringLiteral("Atenção"), QStringLiteral("Ok")}));
}

// ---- "Sem Filtro" and the lists -----------------------------------------------------------------------

TEST_F(Consulta, sem_filtro_empties_the_second_row_and_closes_the_lists_of_the_register_page_too) {
  conceder();
  const int saude = inserir(QStringLiteral("secretaria"), QStringLiteral("SAUDE"));
  const int rh = inserir(QStringLiteral("setor"), QStringLiteral("RH"));
  const int joao = gravar({.nome = QStringLiteral("JOAO DA SILVA"), .secretaria = saude, .setor = rh});
  abrir();
  // Loading a record opens the lists, so the register page shows names for the stored codes. These
  // two boxes are then watched while the search page closes and reopens the lists.
  carregar(joao);
  auto* setorCadastro = controle<ui::LookupCombo>(QStringLiteral("idsetor"));
  auto* secretariaCadastro = controle<ui::LookupCombo>(QStringLiteral("idsecr"));
  ASSERT_EQ(setorCadastro->currentText(), QStringLiteral("RH"));
  ASSERT_EQ(secretariaCadastro->currentText(), QStringLiteral("SAUDE"));

  clicar(frm->btPesquisar);
  filtro(true);
  filtro(true);  // clicked again: no choice made, nothing changes
  escolher(con()->DBLookupSecretaria, QStringLiteral("SAUDE"));
  escolher(con()->DBLookupSetor, QStringLiteral("RH"));
  for (QLineEdit* e : {con()->EditMatri, con()->EditPortaria, con()->EditContrato, con()->EditCPF})
    escrever(e, QStringLiteral("1"));
  mensagens.clear();  // the third change searched, and the CPF box came after it
  filtro(false);
  EXPECT_EQ(con()->PFiltro->height(), 65);
  for (const QLineEdit* e : {con()->EditCPF, con()->EditMatri, con()->EditPortaria, con()->EditContrato})
    EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
  // These datasets stand behind the register page too, so closing them is felt there. The job
  // title list has no box in the filter and is left open.
  EXPECT_FALSE(frm->Dados->sqlsecretaria->isOpen());
  EXPECT_FALSE(frm->Dados->sqlSetor->isOpen());
  EXPECT_TRUE(frm->Dados->sqlCargo->isOpen()) << "the job title list stays";
  // A key left behind here would go into the next search as a filter, although the box shows
  // nothing.
  EXPECT_FALSE(con()->DBLookupSecretaria->key().isValid());
  EXPECT_FALSE(con()->DBLookupSetor->key().isValid());
  // Opened by hand, so that a second click on the checked button would be seen to close it; it is
  // closed again below to restore the state the next checks start from.
  frm->Dados->RecarregaSetor();
  filtro(false);
  EXPECT_TRUE(frm->Dados->sqlSetor->isOpen()) << "\"Sem Filtro\" clicked again is no choice: the list stays";
  frm->Dados->sqlSetor->close();

  // The register page shows blank names; the record keeps its keys and is not being changed.
  clicar(frm->btDadosInicial);
  // A name cannot be looked up in a closed list, so the boxes go blank although the record still
  // has both codes. Blanking them must not count as an edit, or btSalvar would be enabled for a
  // change nobody made.
  EXPECT_TRUE(setorCadastro->currentText().isEmpty());
  EXPECT_TRUE(secretariaCadastro->currentText().isEmpty());
  EXPECT_EQ(frm->Dados->Campo(QStringLiteral("idsetor")).toInt(), rh);
  EXPECT_EQ(frm->Dados->Campo(QStringLiteral("idsecr")).toInt(), saude);
  EXPECT_FALSE(frm->Dados->Editando());
  EXPECT_FALSE(cad()->btSalvar->isEnabled());

  // A reload button opens its list again: names added meanwhile are offered, on both pages.
  inserir(QStringLiteral("setor"), QStringLiteral("OBRAS"));
  clicar(frm->btPesquisar);
  filtro(true);
  clicar(con()->btAtualizaSetor);
  EXPECT_EQ(con()->DBLookupSetor->count(), 3) << "blank, RH and OBRAS";
  // One reload serves both pages, since they share the dataset: the register page's box finds RH
  // again from the code the record kept.
  EXPECT_EQ(setorCadastro->currentText(), QStringLiteral("RH"));
  EXPECT_TRUE(secretariaCadastro->currentText().isEmpty()) << "the other list is still closed";
  EXPECT_TRUE(mensagens.mensagens().empty());
  EXPECT_TRUE(avisos().isEmpty());
}

// ---- Keys and opening a servant -----------------------------------------------------------------------

TEST_F(Consulta, keys_do_nothing_in_the_list_before_the_first_search) {
  conceder();
  abrirConsulta();
  QTest::keyClick(con()->EditNome, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), con()->EditNome);
  con()->DBGrid1->setFocus();
  // The dataset has not been opened and the list has no rows, so these keys and the double click
  // below have nothing to act on: no record opens, and focus and page stay as they are.
  for (Qt::Key k : {Qt::Key_Return, Qt::Key_Up, Qt::Key_Down}) QTest::keyClick(con()->DBGrid1, k);
  QTest::mouseDClick(con()->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(QApplication::focusWidget(), con()->DBGrid1);
  EXPECT_TRUE(frm->PageControl->isCurrent(con()));
  EXPECT_FALSE(frm->Dados->sqlServidores->isOpen());
  EXPECT_FALSE(con()->sqlconServ->isOpen());
}

TEST_F(Consulta, enter_in_each_box_and_encontrar_search) {
  conceder();
  gravar({.nome = QStringLiteral("ANA")});
  abrirConsulta();
  filtro(true);
  for (QLineEdit* e : {con()->EditNome, con()->EditCPF, con()->EditMatri, con()->EditPortaria, con()->EditContrato}) {
    SCOPED_TRACE(e->objectName().toStdString());
    // The boxes are all empty, so "%%" finds somebody at once and each Enter makes exactly one
    // attempt.
    enter(e);
    EXPECT_EQ(tentativas.size(), 1u);
  }
  // The button does not go through enter(), so the record is emptied by hand before each way of
  // pressing it.
  tentativas.clear();
  clicar(con()->btEncontrar);
  EXPECT_EQ(tentativas.size(), 1u);
  tentativas.clear();
  con()->btEncontrar->setFocus();
  QTest::keyClick(con()->btEncontrar, Qt::Key_Return);
  EXPECT_EQ(tentativas.size(), 1u) << "Enter on the focused button";
  EXPECT_EQ(linhas(), (QStringList{QStringLiteral("Atendente | "), QStringLiteral("ANA | ")}));
}

TEST_F(Consulta, down_goes_to_the_list_and_up_on_its_first_row_comes_back) {
  conceder();
  for (const char* n : {"ANA", "BETO", "CAIO"}) gravar({.nome = QString::fromLatin1(n)});
  abrirConsulta();
  enter();
  // The three servants stored here and "Atendente".
  ASSERT_EQ(linhas().size(), 4);
  filtro(true);
  for (QLineEdit* e : {con()->EditNome, con()->EditCPF, con()->EditMatri, con()->EditPortaria, con()->EditContrato}) {
    SCOPED_TRACE(e->objectName().toStdString());
    // The click takes the focus back from the list, where the previous round left it.
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), con()->DBGrid1);
    EXPECT_EQ(con()->DBGrid1->currentIndex().row(), 0);
    EXPECT_EQ(con()->DBGrid1->currentIndex().column(), 0) << "on its first column";
  }
  // Starting on row 0, two Downs reach row 2 and two Ups return to row 0 with the focus still in
  // the list. The third Up is pressed on the first row, and that one goes to the name box.
  QTest::keyClick(con()->DBGrid1, Qt::Key_Down);
  QTest::keyClick(con()->DBGrid1, Qt::Key_Down);
  EXPECT_EQ(con()->sqlconServ->currentRow(), 2);
  QTest::keyClick(con()->DBGrid1, Qt::Key_Up);
  QTest::keyClick(con()->DBGrid1, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), con()->DBGrid1) << "Up from a lower row moves in the list";
  EXPECT_EQ(con()->sqlconServ->currentRow(), 0);
  QTest::keyClick(con()->DBGrid1, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), con()->EditNome);

  // Down keeps the row the list had.
  con()->DBGrid1->setFocus();
  // Puts the list on row 1, then leaves it for the name box and returns. The row is still 1, so
  // Down in a box moves the focus without resetting a current row the list already has.
  QTest::keyClick(con()->DBGrid1, Qt::Key_Down);
  QTest::mouseClick(con()->EditNome, Qt::LeftButton);
  QTest::keyClick(con()->EditNome, Qt::Key_Down);
  EXPECT_EQ(con()->DBGrid1->currentIndex().row(), 1);
}

struct Abertura {
  const char* name;
  // linha is the row the double click aims at; the Enter case ignores it and acts on the current
  // row.
  std::function<void(Consulta&, int linha)> abre;
};
void PrintTo(const Abertura& a, std::ostream* os) { *os << a.name; }

class Abre : public Consulta, public ::testing::WithParamInterface<Abertura> {};

TEST_P(Abre, the_chosen_servant_on_the_register_page_and_an_empty_list_opens_nothing) {
  conceder();
  const int secr = inserir(QStringLiteral("secretaria"), QStringLiteral("SAUDE"));
  gravar({.nome = QStringLiteral("ANA SILVA")});
  const int beto = gravar({.nome = QStringLiteral("BETO SILVA"), .efetivo = QStringLiteral("S"), .secretaria = secr});
  abrirConsulta();
  escrever(con()->EditNome, QStringLiteral("SILVA"));
  enter();
  ASSERT_EQ(linhas().size(), 2);
  // The first Down enters the list on row 0 and the second moves to row 1, BETO SILVA, so a page
  // that opened the first row whatever was chosen would be caught.
  QTest::keyClick(con()->EditNome, Qt::Key_Down);
  QTest::keyClick(con()->DBGrid1, Qt::Key_Down);
  ASSERT_EQ(con()->sqlconServ->currentRow(), 1);

  GetParam().abre(*this, 1);
  ASSERT_TRUE(frm->PageControl->isCurrent(cad()));
  db::Dataset* ds = frm->Dados->sqlServidores;
  // The record is fetched by its code, as a bound parameter, so two servants with the same name
  // cannot be mixed up.
  EXPECT_EQ(ds->sql(), QStringList{QStringLiteral("select * from servidores where codigo =:cd")});
  EXPECT_EQ(ds->query().param(QStringLiteral("cd")).value().toInt(), beto);
  EXPECT_EQ(ds->state(), db::Dataset::State::Browsing);
  EXPECT_EQ(cad()->DBEditNome->text(), QStringLiteral("BETO SILVA"));
  EXPECT_EQ(cad()->DBEditCodigo->text(), QString::number(beto));
  EXPECT_EQ(controle<ui::LookupCombo>(QStringLiteral("idsecr"))->currentText(), QStringLiteral("SAUDE"))
      << "the lists are loaded with the record";
  EXPECT_EQ(frm->PRodape->text(), QStringLiteral("F2 Salvar  |  F5 Novo  |  F4 Buscar  |   Esc Sair"));
  EXPECT_EQ(frm->lbPosicao->x(), 57);
  EXPECT_EQ(QApplication::focusWidget(), cad()->DBEditNome) << "the clerk types in the name next";

  // The list is as it was when the clerk comes back; the next search replaces it.
  clicar(frm->btPesquisar);
  EXPECT_EQ(linhas(), (QStringList{QStringLiteral("ANA SILVA | "), QStringLiteral("BETO SILVA | Efetivo")}));
  EXPECT_EQ(con()->sqlconServ->currentRow(), 1);
  // Nobody has this name, so both attempts come back empty and the list is open without rows. The
  // same gesture must now change neither the page nor the record.
  escrever(con()->EditNome, QStringLiteral("NINGUEM"));
  enter();
  ASSERT_TRUE(con()->sqlconServ->isOpen());
  ASSERT_TRUE(linhas().isEmpty());
  GetParam().abre(*this, 0);
  EXPECT_TRUE(frm->PageControl->isCurrent(con())) << "an empty list opens nothing";
  // Still the code bound for the servant opened before, so the gesture on the empty list asked for
  // no other record.
  EXPECT_EQ(ds->query().param(QStringLiteral("cd")).value().toInt(), beto);
  EXPECT_TRUE(avisos().isEmpty());
  // The one record opened is one reading in the audit trail, by its servant and from the list.
  EXPECT_EQ(scalar(QStringLiteral("select string_agg(servidor || ' ' || (detalhes->>'origem'), ',')"
                                  " from auditoria.trilha where acao = 'registro_aberto'"))
                .toString(),
            QStringLiteral("%1 consulta").arg(beto));
}

INSTANTIATE_TEST_SUITE_P(
    Staff, Abre,
    ::testing::Values(Abertura{"enter_in_the_list",
                               [](Consulta& c, int) {
                                 c.con()->DBGrid1->setFocus();
                                 QTest::keyClick(c.con()->DBGrid1, Qt::Key_Return);
                               }},
                      Abertura{"double_click_on_the_row",
                               [](Consulta& c, int linha) {
                                 QTest::mouseDClick(c.con()->DBGrid1->viewport(), Qt::LeftButton, {},
                                                    c.centroDaLinha(linha));
                               }}),
    [](const ::testing::TestParamInfo<Abertura>& i) { return std::string(i.param.name); });

// ---- The keystroke counter ----------------------------------------------------------------------------

TEST_F(Consulta, every_third_change_of_the_four_boxes_searches_with_the_text_as_it_then_is) {
  conceder();
  gravar({.nome = QStringLiteral("JOAO DA SILVA"), .efetivo = QStringLiteral("S")});
  abrirConsulta();
  QTest::mouseClick(con()->EditNome, Qt::LeftButton);
  // Three keys make three changes. The counter reaches its limit at the L and goes back to 0, so
  // the search sees SIL and not the shorter texts before it.
  QTest::keyClick(con()->EditNome, 'S');
  QTest::keyClick(con()->EditNome, 'I');
  EXPECT_TRUE(tentativas.empty());
  QTest::keyClick(con()->EditNome, 'L');
  EXPECT_EQ(padroes(), (QStringList{QStringLiteral("%%SIL"), QStringLiteral("%SIL%")})) << "one search, on the third";
  EXPECT_EQ(linhas(), QStringList{QStringLiteral("JOAO DA SILVA | SIM EFETIVO")});
  EXPECT_EQ(TPaginaConsulta::ContadorTeclas, 0);
  tentativas.clear();
  QTest::keyClick(con()->EditNome, 'V');
  QTest::keyClick(con()->EditNome, Qt::Key_Backspace);
  QTest::keyClick(con()->EditNome, Qt::Key_Left);  // moves, changes nothing
  EXPECT_TRUE(tentativas.empty());
  QTest::keyClick(con()->EditNome, Qt::Key_Backspace);
  EXPECT_EQ(padroes().value(0), QStringLiteral("%%SL"));

  // The CPF box does not count; the other three of the second row do.
  filtro(true);
  tentativas.clear();
  // Three changes in the CPF box, which would have searched had they counted.
  escrever(con()->EditCPF, QStringLiteral("123"));
  EXPECT_TRUE(tentativas.empty());
  EXPECT_TRUE(mensagens.mensagens().empty());
  // One character in each of three boxes makes three changes, so the boxes share a counter and do
  // not have one each.
  escrever(con()->EditMatri, QStringLiteral("M"));
  escrever(con()->EditPortaria, QStringLiteral("P"));
  EXPECT_TRUE(tentativas.empty());
  escrever(con()->EditContrato, QStringLiteral("C"));
  EXPECT_EQ(tentativas.size(), 2u) << "nobody holds these: both attempts";
  EXPECT_EQ(textosMensagens(), (QStringList{kTamanho, kTamanho})) << "the CPF box takes part";

  // "Sem Filtro" empties three counted boxes but is no typing.
  tentativas.clear();
  // One real change, and then three boxes are emptied: if emptying counted, the counter would pass
  // three and a search would be recorded.
  escrever(con()->EditMatri, QStringLiteral("N"));
  filtro(false);
  EXPECT_TRUE(tentativas.empty());
}

TEST_F(Consulta, one_counter_for_every_screen_cleared_when_a_search_page_is_shown) {
  conceder();
  abrirConsulta();
  auto outra = novaTela();
  std::vector<Tentativa> daOutra;
  observar(*outra, daOutra);
  clicar(outra->btPesquisar);
  TPaginaConsulta* segunda = outra->TabConsulta;

  // Two changes here and one on the other screen make three. The search runs on the screen where
  // the third was made, with that screen's own name box, and this one records nothing.
  escrever(con()->EditNome, QStringLiteral("AB"));
  EXPECT_EQ(TPaginaConsulta::ContadorTeclas, 2);
  escrever(segunda->EditNome, QStringLiteral("C"));
  EXPECT_TRUE(tentativas.empty());
  EXPECT_EQ(daOutra.size(), 2u) << "the third change, on the other screen, searched there";
  EXPECT_EQ(daOutra.front().nome, QStringLiteral("%%C"));

  // Showing a search page, on either screen, starts the count again.
  escrever(con()->EditNome, QStringLiteral("ABCDE"));
  // The five changes just typed searched at the third and left the counter at 2; the attempts of
  // that search are dropped here.
  tentativas.clear();
  ASSERT_EQ(TPaginaConsulta::ContadorTeclas, 2);
  clicar(outra->btDadosInicial);
  clicar(outra->btPesquisar);
  EXPECT_EQ(TPaginaConsulta::ContadorTeclas, 0);
  // Without the clearing, the 2 from before and these two changes would have passed three and
  // searched.
  escrever(con()->EditNome, QStringLiteral("AB"));
  EXPECT_TRUE(tentativas.empty());
  // daOutra is declared after outra and would be destroyed before it. Closing the screen here ends
  // the recording while its vector still exists.
  outra.reset();
}

// ---- Bad input and a lost server ----------------------------------------------------------------------

TEST_F(Consulta, a_paste_of_ten_thousand_characters_is_searched_whole) {
  conceder();
  gravar({.nome = QStringLiteral("JOAO DA SILVA"), .efetivo = QStringLiteral("S")});
  abrirConsulta();
  QString longo;
  // Builds "SILVA0 SILVA1 ..." until it has at least 10000 characters and then cuts it to exactly
  // that. The rising numbers make a shifted or shortened text differ from the original.
  for (int i = 0; longo.size() < 10000; ++i) longo += QStringLiteral("SILVA%1 ").arg(i);
  longo.truncate(10000);
  colar(con()->EditNome, longo);
  ASSERT_EQ(con()->EditNome->text(), longo);
  EXPECT_TRUE(tentativas.empty()) << "one change";
  enter();
  // Both patterns hold the text in full, so each is 10002 characters long: the paste and two
  // percent signs.
  EXPECT_EQ(padroes(), (QStringList{QStringLiteral("%%") + longo, QLatin1Char('%') + longo + QLatin1Char('%')}));
  EXPECT_TRUE(con()->sqlconServ->isOpen());
  EXPECT_TRUE(linhas().isEmpty());
  EXPECT_TRUE(avisos().isEmpty());
  escrever(con()->EditNome, QStringLiteral("SILVA"));
  enter();
  EXPECT_EQ(linhas(), QStringList{QStringLiteral("JOAO DA SILVA | Efetivo")}) << "the screen goes on";
}

// A NUL would cut the pattern at the server to "%%", which every name fits.
TEST_F(Consulta, a_pasted_nul_is_dropped_and_never_lists_every_servant) {
  conceder();
  gravar({.nome = QStringLiteral("JOAO DA SILVA"), .efetivo = QStringLiteral("S")});
  // A name that SILVA does not fit: its presence in the list would show that the pattern had lost
  // its text.
  gravar({.nome = QStringLiteral("MARIA DE SOUZA"), .efetivo = QStringLiteral("N")});
  abrirConsulta();
  // Six characters go into the clipboard and five reach the box.
  colar(con()->EditNome, QChar(0) + QStringLiteral("SILVA"));
  EXPECT_EQ(con()->EditNome->text(), QStringLiteral("SILVA"));
  enter();
  EXPECT_EQ(linhas(), QStringList{QStringLiteral("JOAO DA SILVA | Efetivo")});
  EXPECT_TRUE(avisos().isEmpty());
}

// The filter's secretariat box, its names alike at the start: typing goes past the first blank and
// the search lists the servants of the secretariat it found; the box shows the whole name as its
// tooltip.
TEST_F(Consulta, typing_into_the_secretariat_filter_finds_the_whole_name) {
  const int saude = inserir(QStringLiteral("secretaria"), QStringLiteral("SECRETARIA MUNICIPAL DE SAÚDE"));
  const int educacao = inserir(QStringLiteral("secretaria"), QStringLiteral("SECRETARIA MUNICIPAL DE EDUCAÇÃO"));
  gravar({.nome = QStringLiteral("ANA SAUDE"), .secretaria = saude});
  gravar({.nome = QStringLiteral("BIA EDUCACAO"), .secretaria = educacao});
  conceder();
  abrirConsulta();
  filtro(true);
  // No record has been loaded, so the list is still closed and has to be opened before there are
  // names to type towards.
  clicar(con()->btAtualizaSecretaria);
  ui::LookupCombo* caixaSecretaria = con()->DBLookupSecretaria;
  QTest::mouseClick(caixaSecretaria, Qt::LeftButton);
  if (caixaSecretaria->view()->isVisible()) caixaSecretaria->hidePopup();  // the click opened it
  caixaSecretaria->setFocus();
  // The two names are alike for 24 characters, blanks included, and the 25th, the E, decides. A
  // search that began anew at a blank would not get that far.
  QTest::keyClicks(caixaSecretaria, QStringLiteral("SECRETARIA MUNICIPAL DE E"));
  EXPECT_EQ(caixaSecretaria->key().toInt(), educacao);
  EXPECT_EQ(caixaSecretaria->toolTip(), QStringLiteral("SECRETARIA MUNICIPAL DE EDUCAÇÃO"));
  // With an empty name the secretariat alone decides who is listed.
  escrever(con()->EditNome, QString());
  enter();
  EXPECT_EQ(linhas(), QStringList{QStringLiteral("BIA EDUCACAO | ")});
}

// ---- "Quadro" at its width ------------------------------------------------------------------------------

// "NÃO EFETIVO" of the second attempt shows whole in the column's 80 pixels: the ink of the cell
// ends clear of its right edge (a cut text runs into it), while the grid's own face would not
// have fitted.
TEST_F(Consulta, quadro_shows_nao_efetivo_whole_in_its_80_pixels) {
  gravar({.nome = QStringLiteral("MARIA SILVA"), .efetivo = QStringLiteral("N")});
  gravar({.nome = QStringLiteral("PAULO SILVA"), .efetivo = QStringLiteral("N")});
  conceder();
  abrirConsulta();
  // SILV ends neither name but is in both, so the second attempt answers, with its label in
  // capitals.
  escrever(con()->EditNome, QStringLiteral("SILV"));
  enter();
  ui::DatasetGrid* grade = con()->DBGrid1;
  ASSERT_EQ(linhas(), (QStringList{QStringLiteral("MARIA SILVA | NÃO EFETIVO"), QStringLiteral("PAULO SILVA | NÃO EFETIVO")}));
  EXPECT_EQ(grade->columnWidth(3), 80);
  const QModelIndex celula = grade->model()->index(1, 3);
  const QRect area = grade->visualRect(celula);
  ASSERT_GT(QFontMetrics(grade->font()).horizontalAdvance(QStringLiteral("NÃO EFETIVO")), area.width())
      << "precondition: the grid's own face does not fit";
  const QImage imagem = grade->viewport()->grab(area).toImage();
  // The background is taken to be the most frequent colour in the cell, so the check does not
  // depend on which colour the grid paints there.
  QHash<QRgb, int> contagem;
  for (int y = 0; y < imagem.height(); ++y)
    for (int x = 0; x < imagem.width(); ++x) ++contagem[imagem.pixel(x, y)];
  // A corner pixel gives a colour to start from; the loop below replaces it with one that is more
  // frequent. On a tie the colour already held stays.
  QRgb fundo = imagem.pixel(0, 0);
  for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
    if (it.value() > contagem.value(fundo)) fundo = it.key();
  // The grid's lines run the whole cell: a row or column with no background at all.
  const auto linha = [&](int y) {
    // One background pixel is enough to say that the row is no line; a row crossed by text still
    // has some between the letters.
    for (int x = 0; x < imagem.width(); ++x)
      if (imagem.pixel(x, y) == fundo) return false;
    return true;
  };
  int primeira = -1, ultima = -1;
  for (int x = 0; x < imagem.width(); ++x) {
    // altura counts the rows that are not horizontal lines, and tinta those of them where this
    // column differs from the background. With 18 such rows, 0 inked means a blank column and 18 a
    // vertical line; 1 to 17 is taken for text.
    int tinta = 0, altura = 0;
    for (int y = 0; y < imagem.height(); ++y) {
      if (linha(y)) continue;
      ++altura;
      if (imagem.pixel(x, y) != fundo) ++tinta;
    }
    if (tinta == 0 || tinta == altura) continue;  // blank, or the grid's line
    // primeira is set once while ultima moves on, so they end as the first and last columns with
    // text. -1 means that none has been found yet.
    if (primeira < 0) primeira = x;
    ultima = x;
  }
  ASSERT_GE(primeira, 0) << "the text is drawn";
  EXPECT_GT(ultima - primeira, 40) << "the whole text, not a dot";
  // Leaves at least two columns free after the text: in an image 79 pixels wide the last inked
  // column may be 76 at most, with 77 and 78 clear.
  EXPECT_LE(ultima, imagem.width() - 3) << "clear of the cell's right edge: nothing cut";
}

// ---- Nothing found -------------------------------------------------------------------------------------

// Both attempts empty: the page says so under the list, and that names are stored in capitals
// when the name typed has lower-case letters; a search that finds takes the words away.
struct NadaEncontrado {
  const char* name;
  // A case with a search made first checks that the sentence goes away again when the next search
  // finds somebody.
  const char* antes;  // a search made first; null: none
  const char* nome;
  QString aviso;      // empty: nothing is said
};
void PrintTo(const NadaEncontrado& c, std::ostream* os) { *os << c.name; }

class Nada : public Consulta, public ::testing::WithParamInterface<NadaEncontrado> {};

const QString kNada = QStringLiteral("Nenhum servidor encontrado.");
// Expected when the name typed has at least one lower-case letter. An accented one counts too, as
// in JOãO, where the other three are capitals.
const QString kNadaMinusculas =
    QStringLiteral("Nenhum servidor encontrado. Os nomes são gravados em letras maiúsculas.");

TEST_P(Nada, under_the_list_the_page_says_nothing_was_found) {
  const NadaEncontrado& c = GetParam();
  // LIKE compares case, so silva and JOãO miss this name, while SILVA ends it and SIL is found
  // inside it by the second attempt.
  gravar({.nome = QStringLiteral("JOÃO DA SILVA"), .efetivo = QStringLiteral("S")});
  conceder();
  abrirConsulta();
  if (c.antes) {
    escrever(con()->EditNome, QString::fromUtf8(c.antes));
    enter();
    ASSERT_TRUE(con()->lbNadaEncontrado->isVisible()) << "precondition: the first search found nothing";
  }
  // The table keeps accented letters in plain C strings, so they are read as UTF-8; as Latin-1 the
  // ã would become two characters.
  escrever(con()->EditNome, QString::fromUtf8(c.nome));
  enter();
  const int linhasAchadas = con()->DBGrid1->model()->rowCount();
  // Ties the table to the list: a sentence is expected exactly when there are no rows, so a case
  // that contradicts its own data fails here.
  EXPECT_EQ(linhasAchadas == 0, !c.aviso.isEmpty());
  EXPECT_EQ(con()->lbNadaEncontrado->isVisible(), !c.aviso.isEmpty());
  if (c.aviso.isEmpty()) return;
  EXPECT_EQ(con()->lbNadaEncontrado->text(), c.aviso);
  EXPECT_EQ(padroes().size(), 2u) << "both attempts ran";
  // List and label are both mapped to the page, so that their edges can be compared and the label
  // checked against the page's own rectangle.
  const QRect lista(con()->DBGrid1->mapTo(con(), QPoint()), con()->DBGrid1->size());
  const QRect aviso(con()->lbNadaEncontrado->mapTo(con(), QPoint()), con()->lbNadaEncontrado->size());
  EXPECT_GE(aviso.top(), lista.bottom()) << "under the list";
  EXPECT_TRUE(con()->rect().contains(aviso)) << "inside the page";
  EXPECT_LE(con()->lbNadaEncontrado->sizeHint().width(), aviso.width()) << "the whole sentence shows";
  EXPECT_TRUE(avisos().isEmpty()) << "no box to close";
}

INSTANTIATE_TEST_SUITE_P(
    Staff, Nada,
    ::testing::Values(NadaEncontrado{"found_says_nothing", nullptr, "SILVA", {}},
                      NadaEncontrado{"found_by_the_second_attempt_says_nothing", nullptr, "SIL", {}},
                      NadaEncontrado{"nothing_found", nullptr, "PEREIRA", kNada},
                      NadaEncontrado{"lower_case_name_not_found", nullptr, "silva", kNadaMinusculas},
                      NadaEncontrado{"lower_case_accented_letter", nullptr, "JOãO", kNadaMinusculas},
                      NadaEncontrado{"a_search_that_finds_takes_the_words_away", "silva", "SILVA", {}}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- Exporting the list --------------------------------------------------------------------------------

// Ctrl+E on the list found, behind the right "relatorio" of the staff screen: without it
// "Sem Acesso." and no file; with it the list as the grid shows it, its name proposed.
struct Exportacao {
  const char* name;
  bool relatorio;
};
void PrintTo(const Exportacao& c, std::ostream* os) { *os << c.name; }

class Exporta : public Consulta, public ::testing::WithParamInterface<Exportacao> {};

TEST_P(Exporta, ctrl_e_on_the_list_takes_the_right_relatorio) {
  const Exportacao& c = GetParam();
  gravar({.nome = QStringLiteral("JOAO DA SILVA"), .efetivo = QStringLiteral("S")});
  gravar({.nome = QStringLiteral("MARIA SILVA"), .efetivo = QStringLiteral("N")});
  QStringList direitos = todas();
  // Removed first and put back only where the case asks for it, so the two runs differ in this one
  // right whatever todas() holds, and it is not listed twice.
  direitos.removeAll(QStringLiteral("relatorio"));
  if (c.relatorio) direitos << QStringLiteral("relatorio");
  conceder(direitos);
  abrirConsulta();
  escrever(con()->EditNome, QStringLiteral("SILVA"));
  enter();
  ASSERT_EQ(con()->DBGrid1->model()->rowCount(), 2) << "precondition: a list to export";
  QTemporaryDir destino;
  const QString arquivo = destino.filePath(QStringLiteral("servidores.csv"));
  // The answer is queued before the key press, because the save dialog comes up while the key is
  // being handled. Without the right nothing is queued, as no dialog is expected.
  if (c.relatorio) prompts.answerFile(arquivo);
  // The keys go to the name box and not to the grid, so the shortcut has to work with the focus
  // outside the list.
  QTest::keyClick(con()->EditNome, Qt::Key_E, Qt::ControlModifier);

  if (!c.relatorio) {
    EXPECT_EQ(textosMensagens(), QStringList{test::kSemAcesso});
    EXPECT_TRUE(prompts.prompts().empty()) << "no save dialog";
    // Looks at the folder and not at the one file name, so a file left there under another name
    // would fail too.
    EXPECT_TRUE(QDir(destino.path()).isEmpty());
    return;
  }
  EXPECT_TRUE(textosMensagens().isEmpty());
  ASSERT_EQ(avisos().size(), 2);
  // Only the text of the second notice is compared. It names the file with the separators of the
  // platform, hence the conversion.
  EXPECT_EQ(avisos()[1], QStringLiteral("Lista exportada para %1.").arg(QDir::toNativeSeparators(arquivo)));
  const std::vector<QStringList> linhasDoArquivo = test::csvRows(arquivo);
  // The captions and one line for each of the two servants.
  ASSERT_EQ(linhasDoArquivo.size(), 3u);
  EXPECT_EQ(linhasDoArquivo[0], (QStringList{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Apelido"),
                                             QStringLiteral("Quadro")}));
  // SILVA ends both names, so the file has the labels of the first attempt, "Efetivo" and "Não
  // Efetivo", just as the list shows them.
  EXPECT_EQ(linhasDoArquivo[1].value(1), QStringLiteral("JOAO DA SILVA"));
  EXPECT_EQ(linhasDoArquivo[1].value(3), QStringLiteral("Efetivo"));
  EXPECT_EQ(linhasDoArquivo[2].value(1), QStringLiteral("MARIA SILVA"));
  EXPECT_EQ(linhasDoArquivo[2].value(3), QStringLiteral("Não Efetivo"));
  // Recorded as a reading of both servants, with what was typed.
  EXPECT_EQ(scalar(QStringLiteral("select cardinality(servidores) || ' ' || (detalhes->'filtros'->>'EditNome')"
                                  " from auditoria.trilha where acao = 'relatorio_exportado'"))
                .toString(),
            QStringLiteral("2 SILVA"));
}

INSTANTIATE_TEST_SUITE_P(Staff, Exporta,
                         ::testing::Values(Exportacao{"without_relatorio", false}, Exportacao{"with_relatorio", true}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Consulta, a_server_lost_during_a_search_is_reported_and_the_list_stays_closed) {
  conceder();
  gravar({.nome = QStringLiteral("JOAO DA SILVA"), .efetivo = QStringLiteral("S")});
  abrirConsulta();
  escrever(con()->EditNome, QStringLiteral("SILVA"));
  enter();
  ASSERT_EQ(linhas().size(), 1);
  // The connection ends between two searches, with a list already on the screen, so the next Enter
  // has old rows to take away as well as an error to report.
  perderConexao();
  enter();
  // One prompt and not two: the failure ends the search and is not told again by a second attempt.
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, test::RecordedPrompt::Kind::Error);
  EXPECT_FALSE(prompts.prompts()[0].text.isEmpty());
  // Closed, not open and empty: this is how a search that failed differs from one that found
  // nobody.
  EXPECT_FALSE(con()->sqlconServ->isOpen());
  EXPECT_TRUE(linhas().isEmpty());
  EXPECT_TRUE(frm->PageControl->isCurrent(con()));
  QTest::keyClick(con()->EditNome, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), con()->EditNome) << "no list to go to";

  // Nothing is reopened by hand: the same Enter is enough to reach the server again, and the
  // number of prompts stays at one.
  enter();
  EXPECT_EQ(linhas(), QStringList{QStringLiteral("JOAO DA SILVA | Efetivo")}) << "the next search works";
  EXPECT_EQ(prompts.prompts().size(), 1u);
}

}  // namespace
