// The birthday list: the period search, printing, the day's birthdays by the server's date, and
// the screen's two faces, used as the clerk uses them.
#include "platform/ui/datebox.h"
#include "reports/UconrelAniversa.h"
#include "telas.h"

#include "support/fake_clock.h"
#include "support/modal_helper.h"
#include "sheets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace velorin::reports {
namespace {

// Drives the birthday screen with real key and mouse events against a seeded database, then
// compares the grid's text, the recorded message boxes and the printed or exported output. The
// Tela fixture seeds the servants, builds the screen under a fixed workstation clock and captures
// print previews, and the parameterised suites for periods, date boxes and the ignored year build
// on it. A test shows the screen before it clicks, because the click helper insists on a visible,
// enabled button. The checks of the server's own date stand on a separate fixture, which runs
// against a server whose date can be set, so that the two clocks can disagree.
const QDate kHojeNaEstacao(2021, 6, 10);

// The dates sit around the fixed day: 11 is born on the day itself, 12 on the same day and month
// of 1980, 13 and 14 one day to either side, and 15 has no date. A search that drops an end of the
// period, or ignores the year when it should not, therefore changes the list.
const char* const kServidores = R"(
insert into servidores (codigo, nome, fone1, datanasc) values
 (11, 'Ana Nascida Hoje', '(38) 3221-0001', '2021-06-10'),
 (12, 'Bento do Mesmo Dia', '(38) 3221-0002', '1980-06-10'),
 (13, 'Carla da Véspera', '(38) 3221-0003', '2021-06-09'),
 (14, 'Davi do Dia Seguinte', '(38) 3221-0004', '2021-06-11'),
 (15, 'Elza Sem Data', '(38) 3221-0005', null);
)";

// Compared character for character with what the screen runs, so the leading space and the double
// space after "from" count. The name is selected twice, yet the grid and the workbook show four
// columns, which are the first four fields.
const QString kSqlPeriodo =
    QStringLiteral(" select codigo,nome,fone1,datanasc,nome from  servidores WHERE datanasc BETWEEN :DI AND :DF");

// Types a date into a date box as the user does: into the box, over what it held, and Tab.
void digitaData(ui::DateBox* campo, const QString& digitado) {
  // Focus is given with the Tab reason and the whole text selected, so that the keys replace the
  // old date instead of landing inside it.
  campo->setFocus(Qt::TabFocusReason);
  campo->selectAll();
  // An empty text sends no keys here, which leaves a bare Tab; the case that tabs through without
  // typing relies on this.
  QTest::keyClicks(campo, digitado);
  QTest::keyClick(campo, Qt::Key_Tab);
}
// Adds a check that the box took the date. A failed ASSERT ends this helper alone: the calling
// test carries on with the failure recorded.
void digitaData(ui::DateBox* campo, const QString& digitado, const QDate& esperada) {
  digitaData(campo, digitado);
  ASSERT_EQ(campo->date(), esperada) << digitado.toStdString();
}

// The grid's rows as shown, one text per row with its cells joined by '|'.
QStringList linhasDaGrade(const QTableView* grade) {
  // Reads the display text from the model, so dates compare as the clerk sees them, such as
  // 10/06/2021, and a null date gives an empty cell.
  QStringList linhas;
  const QAbstractItemModel* m = grade->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList celulas;
    for (int c = 0; c < m->columnCount(); ++c) celulas << m->index(r, c).data().toString();
    linhas << celulas.join(QLatin1Char('|'));
  }
  // Sorted as text, which puts the codes in order while they have the same number of digits: 11,
  // 13, 14. Expected lists must be written in that order. Where the screen's own order matters,
  // use nomesNaGrade.
  std::sort(linhas.begin(), linhas.end());  // the statement has no order
  return linhas;
}

// Puts the screen on top of TelaTest, which supplies the session, the recorded message boxes and
// the captured previews. The screen is built in SetUp but not shown, because the tests of the
// day's birthdays need it still hidden.
class Tela : public reports::teste::TelaTest {
 protected:
  void SetUp() override {
    TelaTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so without this line the code
    // below would go on without a usable session.
    if (IsSkipped()) return;
    session->execScript(QString::fromUtf8(kServidores));
    // Taken before the screen exists, so that a later comparison shows whether refusing or
    // printing changed the stored template row.
    versaoAntes = versaoDaLinha(3);
    frm = std::make_unique<TfrmAniversariantes>(nullptr, pastaPrograma());
    // Previews are collected in impressos.previas instead of being shown. The export test undoes
    // this, since it needs the real preview.
    impressos.instala(frm->Impressao);
  }
  void TearDown() override {
    // The screen goes first, while the session and data module that the base fixture looks after
    // are still there.
    frm.reset();
    TelaTest::TearDown();
  }
  void mostra() {
    // Page 0 is the period search and page 1 the day's birthdays; the page is chosen before
    // showing, as the two have different controls.
    frm->setPaginaAtiva(0);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  void clica(QPushButton* b) {
    // A click on a hidden or disabled button would do nothing and surface later as a wrong list;
    // this fails at once and names the button by its caption.
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void buscaPeriodo(const QString& inicio, const QString& fim) {
    // The expected date is parsed from the very text that is typed, so inicio and fim must be full
    // dd/MM/yyyy dates. Anything shorter gives an invalid date here and fails the check.
    digitaData(frm->DataInicial, inicio, QDate::fromString(inicio, QStringLiteral("dd/MM/yyyy")));
    digitaData(frm->Datafinal, fim, QDate::fromString(fim, QStringLiteral("dd/MM/yyyy")));
    clica(frm->BitBtn2);
  }
  // The names in the grid, in the order shown.
  QStringList nomesNaGrade() const {
    // Column 1 holds the name. The rows are left unsorted because the searches that ignore the
    // year are checked for order as well as content.
    QStringList nomes;
    for (int r = 0; r < frm->DBGrid1->model()->rowCount(); ++r)
      nomes << frm->DBGrid1->model()->index(r, 1).data().toString();
    return nomes;
  }

  // Being a member, the clock is already set when SetUp builds the screen, so the dates it opens
  // with are those of 10/06/2021.
  test::FakeClock relogio{QDateTime(kHojeNaEstacao, QTime(8, 30))};
  QString versaoAntes;
  std::unique_ptr<TfrmAniversariantes> frm;
};

// Nothing has been searched at this point, so the headings and widths checked here must come from
// the screen itself and not from a result set.
TEST_F(Tela, opens_on_the_period_page_with_today_in_both_dates_and_an_empty_list) {
  mostra();
  // The trailing space belongs to the title and is part of the comparison.
  EXPECT_EQ(frm->windowTitle(), QStringLiteral("Aniversariantes "));
  EXPECT_EQ(frm->PageControl1->currentWidget(), frm->PageIncial);
  EXPECT_TRUE(frm->BitBtn2->isVisible());
  EXPECT_EQ(frm->BitBtn2->text(), QStringLiteral("Buscar"));
  EXPECT_EQ(frm->BitBtn1->text(), QStringLiteral("Imprimir"));
  EXPECT_EQ(frm->DataInicial->date(), kHojeNaEstacao);
  EXPECT_EQ(frm->Datafinal->date(), kHojeNaEstacao);
  EXPECT_EQ(frm->DBGrid1->model()->rowCount(), 0);
  QStringList titulos;
  std::vector<int> larguras;
  for (int c = 0; c < frm->DBGrid1->model()->columnCount(); ++c) {
    titulos << frm->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
    larguras.push_back(frm->DBGrid1->horizontalHeader()->sectionSize(c));
  }
  EXPECT_EQ(titulos, (QStringList{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Telefone"),
                                  QStringLiteral("Data Nascimento")}));
  EXPECT_EQ(larguras, (std::vector<int>{60, 380, 150, 100}));
  EXPECT_EQ(frm->DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
  QStringList textos;
  for (QLabel* l : frm->PageIncial->findChildren<QLabel*>()) textos << l->text();
  for (const char* t : {"Período", "Data Inicial", "Data Final"})
    EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;
}

// One search and the rows it must list. The nome field becomes part of the test's name, so it has
// to be unique and made of letters, digits and underscores.
struct CasoPeriodo {
  const char* nome;
  QString inicio, fim;  // empty: the dates the screen opened with
  QStringList linhas;
};
// GoogleTest finds this by argument lookup and prints the case's name in a failure, where it would
// otherwise dump the struct's bytes.
void PrintTo(const CasoPeriodo& c, std::ostream* os) { *os << c.nome; }

class Periodo : public Tela, public ::testing::WithParamInterface<CasoPeriodo> {};

// Runs with the year box unticked and checks three things: no message appeared, the rows match,
// and the statement kept its exact text.
TEST_P(Periodo, lists_the_servants_born_within_it) {
  mostra();
  ASSERT_FALSE(frm->ckIgnorarAno->isChecked()) << "the year counts unless the clerk says otherwise";
  // An empty inicio leaves both boxes alone, which tests a search on the opening dates without any
  // typing.
  if (GetParam().inicio.isEmpty()) clica(frm->BitBtn2);
  else buscaPeriodo(GetParam().inicio, GetParam().fim);
  EXPECT_TRUE(caixas.prompts().empty()) << caixas.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(linhasDaGrade(frm->DBGrid1), GetParam().linhas);
  EXPECT_EQ(frm->sqlAniversariantes.sql(), QStringList{kSqlPeriodo}) << "the statement as it always ran";
}

// With both dates at 10/06/2021 only servant 11 fits; 12 shares the day and month but was born in
// 1980. From 09/06 to 11/06 the two neighbours come in too, so both ends count. Servant 15,
// without a date, appears in none of the lists.
INSTANTIATE_TEST_SUITE_P(
    Aniversariantes, Periodo,
    ::testing::Values(
        CasoPeriodo{"both_today_lists_only_those_born_today_year_included", {}, {},
                    {QStringLiteral("11|Ana Nascida Hoje|(38) 3221-0001|10/06/2021")}},
        CasoPeriodo{"both_ends_are_included", QStringLiteral("09/06/2021"), QStringLiteral("11/06/2021"),
                    {QStringLiteral("11|Ana Nascida Hoje|(38) 3221-0001|10/06/2021"),
                     QStringLiteral("13|Carla da Véspera|(38) 3221-0003|09/06/2021"),
                     QStringLiteral("14|Davi do Dia Seguinte|(38) 3221-0004|11/06/2021")}},
        CasoPeriodo{"the_year_of_birth_counts", QStringLiteral("10/06/1980"), QStringLiteral("10/06/1980"),
                    {QStringLiteral("12|Bento do Mesmo Dia|(38) 3221-0002|10/06/1980")}},
        CasoPeriodo{"nobody_born_in_the_period", QStringLiteral("01/01/2000"), QStringLiteral("31/12/2000"), {}}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// ---- the date boxes --------------------------------------------------------------------------

struct CasoData {
  const char* nome;
  QString digitado;
  QDate data;    // the box's date after Tab
  bool aviso;    // the date box's notice of what it takes
};
void PrintTo(const CasoData& c, std::ostream* os) { *os << c.nome; }

// Shares the Tela fixture, so the date a box falls back to is the fixed day, 10/06/2021.
class CaixaData : public Tela, public ::testing::WithParamInterface<CasoData> {};

// Types the same text into both boxes in turn, since each has its own neighbour in the tab order.
TEST_P(CaixaData, takes_the_date_as_typed_and_tab_leaves_the_box) {
  mostra();
  // Uses the overload without a check, because here the resulting date may differ from the typed
  // text.
  digitaData(frm->DataInicial, GetParam().digitado);
  EXPECT_EQ(frm->DataInicial->date(), GetParam().data);
  EXPECT_EQ(QApplication::focusWidget(), frm->Datafinal) << "Tab goes to the next box, not to the month";
  QCoreApplication::processEvents();  // the notice comes after the focus change
  // Compared before the second box is used, as a half date typed there may add a notice of its own
  // to the recorded texts.
  EXPECT_EQ(caixas.texts(), GetParam().aviso ? QStringList{QStringLiteral("Data Inválida. Informe dia, mês e ano: 31/12/1985.")}
                                             : QStringList{});
  digitaData(frm->Datafinal, GetParam().digitado);
  EXPECT_EQ(frm->Datafinal->date(), GetParam().data);
  EXPECT_NE(QApplication::focusWidget(), frm->Datafinal);
}

// "3112" has a day and a month but no year, so the box returns to 10/06/2021 and gives the notice.
// Tabbing through without typing ends on the same date with no notice, which tells an untouched
// box from a spoiled one.
INSTANTIATE_TEST_SUITE_P(
    Aniversariantes, CaixaData,
    ::testing::Values(CasoData{"eight_digits", QStringLiteral("31121985"), QDate(1985, 12, 31), false},
                      CasoData{"with_slashes", QStringLiteral("31/12/1985"), QDate(1985, 12, 31), false},
                      CasoData{"half_a_date_puts_back_the_date_it_had", QStringLiteral("3112"), kHojeNaEstacao, true},
                      CasoData{"tab_alone_keeps_the_date", QString(), kHojeNaEstacao, false}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// An emptied box stays null, unlike a half-typed date, which is replaced by the former one. The
// search has to stop at the null, name the box and put the focus back in it.
TEST_F(Tela, an_empty_date_is_asked_for_and_nothing_is_searched) {
  mostra();
  frm->Datafinal->setFocus();
  frm->Datafinal->selectAll();
  QTest::keyClick(frm->Datafinal, Qt::Key_Backspace);  // the clerk empties the box
  ASSERT_TRUE(frm->Datafinal->date().isNull());
  clica(frm->BitBtn2);
  EXPECT_EQ(caixas.texts(), QStringList{QStringLiteral("Informe a Data Final.")});
  EXPECT_EQ(QApplication::focusWidget(), frm->Datafinal);
  // The dataset was never opened, so the refusal came before any statement ran.
  EXPECT_FALSE(frm->sqlAniversariantes.isOpen());
}

TEST_F(Tela, the_titles_fit_their_columns_and_keep_one_weight_when_rows_arrive) {
  mostra();
  QHeaderView* titulos = frm->DBGrid1->horizontalHeader();
  // The size hint is the width a title needs, so a hint above the section's width would mean a
  // clipped heading.
  for (int c = 0; c < titulos->count(); ++c)
    EXPECT_LE(titulos->sectionSizeHint(c), titulos->sectionSize(c)) << titulos->model()->headerData(c, Qt::Horizontal).toString().toStdString();
  // A picture of the empty list's header, compared pixel by pixel after the search. Qt can
  // embolden the headings of selected cells, hence the need for a selected row before the second
  // picture.
  const QImage vazio = titulos->grab().toImage();
  buscaPeriodo(QStringLiteral("10/06/1980"), QStringLiteral("10/06/1980"));  // one row, selected
  ASSERT_EQ(frm->DBGrid1->model()->rowCount(), 1);
  ASSERT_TRUE(frm->DBGrid1->selectionModel()->isRowSelected(0, {}));
  EXPECT_EQ(titulos->grab().toImage(), vazio);
}

// Fills the list first, so that the refused search has something to lose; an empty grid before and
// after would prove nothing.
TEST_F(Tela, start_after_end_is_refused_and_the_list_keeps_what_it_showed) {
  mostra();
  buscaPeriodo(QStringLiteral("09/06/2021"), QStringLiteral("11/06/2021"));
  const QStringList antes = linhasDaGrade(frm->DBGrid1);
  ASSERT_EQ(antes.size(), 3);
  ASSERT_TRUE(caixas.prompts().empty());

  buscaPeriodo(QStringLiteral("10/06/2021"), QStringLiteral("09/06/2021"));
  // ASSERT, because the lines below index the first prompt and would read past the end of an empty
  // list.
  ASSERT_EQ(caixas.prompts().size(), 1u);
  EXPECT_EQ(caixas.prompts()[0].kind, test::RecordedPrompt::Kind::Information);
  EXPECT_EQ(caixas.prompts()[0].text, QStringLiteral("Data Inicial não pode ser maior que a data final"));
  EXPECT_EQ(caixas.prompts()[0].buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(linhasDaGrade(frm->DBGrid1), antes);
  EXPECT_EQ(frm->DataInicial->date(), QDate(2021, 6, 10));  // the dates stay as typed
}

// Covers the two ways of having nothing to print: a dataset never opened, and one opened with no
// rows. Both must give the same notice, which is why two equal texts are expected.
TEST_F(Tela, printing_an_empty_list_is_refused_and_touches_no_template) {
  mostra();
  clica(frm->BitBtn1);  // before any search
  buscaPeriodo(QStringLiteral("01/01/2000"), QStringLiteral("31/12/2000"));
  ASSERT_TRUE(frm->sqlAniversariantes.isOpen());
  ASSERT_EQ(frm->DBGrid1->model()->rowCount(), 0);
  clica(frm->BitBtn1);

  QStringList avisos;
  for (const auto& p : caixas.prompts()) {
    EXPECT_EQ(p.kind, test::RecordedPrompt::Kind::Notice);
    avisos << p.text;
  }
  EXPECT_EQ(avisos, QStringList(2, QStringLiteral("Nenhum Registro para Impressão!")));
  EXPECT_TRUE(impressos.previas.empty());
  // The template is copied to the workstation on a first print, so a missing file shows that the
  // refusal came before that step.
  EXPECT_FALSE(QFile::exists(modeloLocal("RelNiver.lrf")));
  EXPECT_EQ(versaoDaLinha(3), versaoAntes);
}

// Checks the text drawn in the captured PDF, not the dataset, so a field left out of the template
// would be noticed. Bento, born in 1980, is outside the period and must be absent.
TEST_F(Tela, printing_shows_the_listed_birthdays) {
  mostra();
  buscaPeriodo(QStringLiteral("09/06/2021"), QStringLiteral("11/06/2021"));
  clica(frm->BitBtn1);
  EXPECT_TRUE(caixas.prompts().empty()) << caixas.texts().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(impressos.previas.size(), 1u);
  const QString texto = reports::teste::textoPdf(impressos.previas[0]);
  for (const char* visto : {"Relatório de Servidores", "Ana Nascida Hoje", "(38) 3221-0001", "10/06/2021",
                            "Carla da Véspera", "09/06/2021", "Davi do Dia Seguinte", "11/06/2021",
                            "Aniversariantes listados: 3"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
  EXPECT_FALSE(texto.contains(QStringLiteral("Bento do Mesmo Dia")));
  // The first print on this workstation takes the stored template and leaves the row alone.
  EXPECT_TRUE(QFile::exists(modeloLocal("RelNiver.lrf")));
  EXPECT_EQ(versaoDaLinha(3), versaoAntes);
}

// "Exportar Dados" in the preview: the four fields the list shows, as a workbook, each cell equal to
// the listed row's.
TEST_F(Tela, exportar_dados_writes_the_listed_birthdays_as_a_workbook) {
  // The exporting test signs in servant 11 and grants "relatorio" before the screen is used; the
  // tests that merely print run without either.
  sessao.logIn(11, QStringLiteral("ANA"));
  conceder(11, QStringLiteral("frmServidor"), {QStringLiteral("relatorio")});
  // Clears the capture installed by SetUp, so that the real preview, with its export button, opens
  // on the click.
  frm->Impressao.setVisualizador({});
  mostra();
  buscaPeriodo(QStringLiteral("09/06/2021"), QStringLiteral("11/06/2021"));
  ASSERT_EQ(frm->sqlAniversariantes.rowCount(), 3);
  QTemporaryDir destino;
  // The answer is queued before the click, as the file dialog is asked while the preview is open.
  // The name has no extension; the file read below ends in .xlsx.
  caixas.answerFile(destino.filePath(QStringLiteral("aniversariantes")));
  {
    // Must exist before the click that opens the preview, and its scope ends before the workbook
    // is read.
    reports::teste::ExportaNaPrevia previa;
    clica(frm->BitBtn1);
    ASSERT_TRUE(previa.botao());
  }
  const QString planilha = destino.filePath(QStringLiteral("aniversariantes.xlsx"));
  // The second recorded message. value() gives an empty text when there is none, so a missing
  // message fails the comparison instead of crashing.
  EXPECT_EQ(caixas.texts().value(1), QStringLiteral("Lista exportada para %1.").arg(QDir::toNativeSeparators(planilha)));
  ASSERT_EQ(caixas.propostas.size(), 1);
  // The proposed name carries the workstation's date, 10-06-2021, with hyphens, since slashes
  // cannot stand in a file name.
  EXPECT_TRUE(caixas.propostas[0].endsWith(QStringLiteral("/Aniversariantes 10-06-2021.xlsx"))) << caixas.propostas[0].toStdString();
  const QJsonArray linhas = test::readSheet("xlsx", planilha)[QStringLiteral("rows")].toArray();
  // One row of headings and three of servants.
  ASSERT_EQ(linhas.size(), 4);
  QStringList titulos;
  for (const QJsonValue& t : linhas[0].toArray()) titulos << t.toObject()[QStringLiteral("v")].toString();
  EXPECT_EQ(titulos, (QStringList{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Telefone"),
                                  QStringLiteral("Data Nascimento")}));
  using exporting::ColumnKind;
  const ColumnKind tipos[] = {ColumnKind::Integer, ColumnKind::Text, ColumnKind::Text, ColumnKind::Date};
  const db::Dataset& ds = frm->sqlAniversariantes;
  // Sheet row r + 1 faces dataset row r because of the headings. The order is compared too, as
  // neither side is sorted.
  for (int r = 0; r < ds.rowCount(); ++r) {
    const QJsonArray celulas = linhas[r + 1].toArray();
    ASSERT_EQ(celulas.size(), 4);
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(test::sameCell(celulas[c], ds.value(r, c), tipos[c])) << "row " << r;
  }
}

TEST_F(Tela, esc_closes_the_screen) {
  test::ModalHelper modal;
  bool visivel = false;
  // Registered before exec(), which blocks until the dialog closes, so the key has to be sent from
  // inside this callback.
  modal.then<TfrmAniversariantes>([&](TfrmAniversariantes* d) {
    visivel = d->isVisible();
    // The key goes to the control that has the focus, as a real one would, and to the dialog
    // itself when none has.
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : d;
    QTest::keyClick(alvo, Qt::Key_Escape);
  });
  EXPECT_EQ(frm->exec(), QDialog::Rejected);
  EXPECT_TRUE(modal.waitDone());
  EXPECT_TRUE(visivel);
  EXPECT_FALSE(frm->isVisible());
}

// ---- the year ignored ------------------------------------------------------------------------

const char* const kAniversarios = R"(
delete from servidores;
insert into servidores (codigo, nome, fone1, datanasc) values
 (31, 'Dora de 20 de dezembro', '1', '1970-12-20'),
 (32, 'Ciro de 31 de dezembro', '2', '1985-12-31'),
 (33, 'Bia do primeiro de janeiro', '3', '1990-01-01'),
 (34, 'Abel de 10 de janeiro', '4', '2000-01-10'),
 (35, 'Eva de 11 de janeiro', '5', '1975-01-11'),
 (36, 'Gil de 28 de fevereiro', '6', '1980-02-28'),
 (37, 'Fábio de 29 de fevereiro', '7', '1984-02-29'),
 (38, 'Hugo do primeiro de março', '8', '1982-03-01'),
 (39, 'Ivo sem data', '9', null);
)";

// Like CasoPeriodo, but with names only and in a fixed order, because the order is part of the
// expectation.
struct CasoSemAno {
  const char* nome;
  QString inicio, fim;
  QStringList nomes;  // in the order shown
};
void PrintTo(const CasoSemAno& c, std::ostream* os) { *os << c.nome; }

class IgnorarAno : public Tela, public ::testing::WithParamInterface<CasoSemAno> {};

// Replaces the seeded servants with birthdays around the new year and the end of February before
// anything is searched.
TEST_P(IgnorarAno, lists_the_birthdays_of_the_period_by_month_and_day) {
  session->execScript(QString::fromUtf8(kAniversarios));
  mostra();
  ASSERT_FALSE(frm->ckIgnorarAno->isChecked());
  EXPECT_EQ(frm->ckIgnorarAno->text(), QStringLiteral("Ignorar o ano"));
  QTest::mouseClick(frm->ckIgnorarAno, Qt::LeftButton);
  ASSERT_TRUE(frm->ckIgnorarAno->isChecked());
  buscaPeriodo(GetParam().inicio, GetParam().fim);
  EXPECT_TRUE(caixas.prompts().empty()) << caixas.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(nomesNaGrade(), GetParam().nomes);
}

// From 20/12/2025 to 10/01/2026 the order follows the period: December comes before January, and
// 11 January is out. On 28/02/2025 Fábio, born on the 29th, shares the day with Gil and comes
// first by name, although his code is higher. On 28/02/2024 he is absent, having a day of his own.
// The period from 15/12/2024 to 15/06/2026 meets 20 December twice, yet Dora is listed once, at
// the first.
INSTANTIATE_TEST_SUITE_P(
    Aniversariantes, IgnorarAno,
    ::testing::Values(
        CasoSemAno{"december_to_january_across_the_new_year", QStringLiteral("20/12/2025"), QStringLiteral("10/01/2026"),
                   {QStringLiteral("Dora de 20 de dezembro"), QStringLiteral("Ciro de 31 de dezembro"),
                    QStringLiteral("Bia do primeiro de janeiro"), QStringLiteral("Abel de 10 de janeiro")}},
        CasoSemAno{"a_month_in_another_year_than_the_births", QStringLiteral("01/01/2031"), QStringLiteral("31/01/2031"),
                   {QStringLiteral("Bia do primeiro de janeiro"), QStringLiteral("Abel de 10 de janeiro"),
                    QStringLiteral("Eva de 11 de janeiro")}},
        CasoSemAno{"29_february_falls_on_28_february_in_a_common_year", QStringLiteral("28/02/2025"),
                   QStringLiteral("28/02/2025"),
                   {QStringLiteral("Fábio de 29 de fevereiro"), QStringLiteral("Gil de 28 de fevereiro")}},
        CasoSemAno{"so_february_of_a_common_year_lists_it", QStringLiteral("01/02/2025"), QStringLiteral("28/02/2025"),
                   {QStringLiteral("Fábio de 29 de fevereiro"), QStringLiteral("Gil de 28 de fevereiro")}},
        CasoSemAno{"and_march_of_a_common_year_does_not", QStringLiteral("01/03/2025"), QStringLiteral("31/03/2025"),
                   {QStringLiteral("Hugo do primeiro de março")}},
        CasoSemAno{"in_a_leap_year_29_february_is_its_own_day", QStringLiteral("28/02/2024"), QStringLiteral("28/02/2024"),
                   {QStringLiteral("Gil de 28 de fevereiro")}},
        CasoSemAno{"29_february_of_a_leap_year", QStringLiteral("29/02/2024"), QStringLiteral("01/03/2024"),
                   {QStringLiteral("Fábio de 29 de fevereiro"), QStringLiteral("Hugo do primeiro de março")}},
        CasoSemAno{"more_than_a_year_lists_everyone_once_from_the_start", QStringLiteral("15/12/2024"),
                   QStringLiteral("15/06/2026"),
                   {QStringLiteral("Dora de 20 de dezembro"), QStringLiteral("Ciro de 31 de dezembro"),
                    QStringLiteral("Bia do primeiro de janeiro"), QStringLiteral("Abel de 10 de janeiro"),
                    QStringLiteral("Eva de 11 de janeiro"), QStringLiteral("Fábio de 29 de fevereiro"),
                    QStringLiteral("Gil de 28 de fevereiro"), QStringLiteral("Hugo do primeiro de março")}}),
    [](const auto& caso) { return std::string(caso.param.nome); });

TEST_F(Tela, the_year_ignored_prints_with_the_same_template_in_the_order_listed) {
  session->execScript(QString::fromUtf8(kAniversarios));
  mostra();
  QTest::mouseClick(frm->ckIgnorarAno, Qt::LeftButton);
  buscaPeriodo(QStringLiteral("20/12/2025"), QStringLiteral("10/01/2026"));
  ASSERT_EQ(nomesNaGrade().size(), 4);
  clica(frm->BitBtn1);
  ASSERT_EQ(impressos.previas.size(), 1u);
  const QString texto = reports::teste::textoPdf(impressos.previas[0]);
  // Starts below any valid position. A name that is not found also gives -1, so it fails the same
  // comparison as a name out of order.
  qsizetype antes = -1;
  for (const QString& nome : nomesNaGrade()) {
    const qsizetype onde = texto.indexOf(nome);
    EXPECT_GT(onde, antes) << nome.toStdString() << "\n" << texto.toStdString();
    antes = onde;
  }
  EXPECT_TRUE(texto.contains(QStringLiteral("Aniversariantes listados: 4"))) << texto.toStdString();

  // Unticked again, the year counts again.
  QTest::mouseClick(frm->ckIgnorarAno, Qt::LeftButton);
  // Searches the same typed period with the year counted. None of these servants was born between
  // 20/12/2025 and 10/01/2026, so the list is empty and the statement is the usual one again.
  clica(frm->BitBtn2);
  EXPECT_EQ(frm->sqlAniversariantes.sql(), QStringList{kSqlPeriodo});
  EXPECT_TRUE(nomesNaGrade().isEmpty());
}

// ---- the day's birthdays ---------------------------------------------------------------------

TEST_F(Tela, nobody_born_on_the_servers_day_means_no_screen) {
  // Clears the fixture's servants, so that the two neighbours of the server's day are the whole
  // table.
  session->exec(QStringLiteral("delete from servidores"));
  session->exec(QStringLiteral(
      "insert into servidores (nome, datanasc) values ('Véspera', current_date - interval '1 day' - interval '30 years'),"
      " ('Amanhã', current_date + interval '1 day' - interval '30 years')"));
  // The result tells the caller whether there is anybody to show; the method itself must neither
  // open the screen nor give a message.
  EXPECT_FALSE(frm->AniversariantesDoDia());
  EXPECT_EQ(frm->DBGrid1->model()->rowCount(), 0);
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(caixas.prompts().empty());
}

TEST_F(Tela, the_days_birthdays_show_on_their_own_page) {
  session->exec(QStringLiteral(
      "insert into servidores (codigo, nome, fone1, datanasc) values (21, 'Aniversariante de Hoje', '(38) 9999-0000',"
      " current_date - interval '40 years')"));
  // The expected text is worked out by the same server that supplied the birth date, so the
  // workstation's fixed clock plays no part.
  const QString nascimento =
      scalar(QStringLiteral("select to_char(current_date - interval '40 years', 'DD/MM/YYYY')")).toString();
  // Fills the grid before the screen is shown; the page is then chosen and the dialog run, in that
  // order.
  ASSERT_TRUE(frm->AniversariantesDoDia());
  frm->setPaginaAtiva(1);

  test::ModalHelper modal;
  QStringList linhas;
  // Both start at the value that fails the test, so a callback that never ran cannot pass for a
  // correct screen.
  bool cabecalho = false, botoes = true;
  modal.then<TfrmAniversariantes>([&](TfrmAniversariantes* d) {
    linhas = linhasDaGrade(d->DBGrid1);
    // Read while the dialog is open, since isVisible() is false for the label and the buttons
    // alike once it has closed.
    cabecalho = d->PageControl1->currentWidget() == d->PageAniver &&
                d->PageAniver->findChild<QLabel*>()->text() == QStringLiteral("ANIVERSARIANTES DO DIA") &&
                d->PageAniver->findChild<QLabel*>()->isVisible();
    botoes = d->BitBtn1->isVisible() || d->BitBtn2->isVisible();
    d->reject();
  });
  frm->exec();
  ASSERT_TRUE(modal.waitDone());
  EXPECT_EQ(linhas, QStringList{QStringLiteral("21|Aniversariante de Hoje|(38) 9999-0000|") + nascimento});
  EXPECT_TRUE(cabecalho);
  EXPECT_FALSE(botoes);
}

TEST_F(Tela, a_lost_database_in_the_days_check_is_reported_and_counts_as_none) {
  // Ends the connection from the server's side while the screen still holds its session, so the
  // check meets the failure in its own query.
  test::endBackend(*session, dados->DataBase);
  EXPECT_FALSE(frm->AniversariantesDoDia());
  ASSERT_EQ(caixas.prompts().size(), 1u);
  EXPECT_EQ(caixas.prompts()[0].kind, test::RecordedPrompt::Kind::Error);
  EXPECT_FALSE(frm->isVisible());
}

// The server's own date decides, whatever the workstation's clock says.
struct CasoDia {
  const char* nome;
  QDate servidor;
  QStringList nomes;
};
void PrintTo(const CasoDia& c, std::ostream* os) { *os << c.nome; }

// Does not build on Tela, because it needs a server that can be told its date. The workstation
// stays at 10/06/2021 throughout, and a servant born on 10 June is seeded, so a check that used
// the wrong clock would list that person.
class DiaDoServidor : public ::testing::TestWithParam<CasoDia> {
 protected:
  // One server serves all cases of the suite and is removed after the last; each case sets its own
  // date on it.
  static void SetUpTestSuite() { servidor = new reports::teste::ServidorComData; }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }
  void SetUp() override {
    if (!servidor->disponivel()) GTEST_SKIP() << servidor->motivo().toStdString();
    ASSERT_TRUE(pasta.isValid());
    // The date is set before the data module connects, and the query below confirms that the
    // session sees it.
    servidor->defineData(GetParam().servidor);
    dm = test::dataModule(servidor->params());
    ASSERT_TRUE(dm->DataBase.isOpen());
    ASSERT_EQ(dm->DataBase.exec(QStringLiteral("select current_date")).value(0, 0).toDate(), GetParam().servidor);
    // Replaces what the previous case left, as the server and its table outlive a single case.
    dm->DataBase.execScript(QStringLiteral(
        "delete from servidores;\n"
        "insert into servidores (nome, datanasc) values ('Nascida em 29 de fevereiro', '1980-02-29'),\n"
        " ('Nascido em 28 de fevereiro', '1980-02-28'), ('Nascida em 1º de março', '1980-03-01'),\n"
        " ('Nascido no dia da estação', '1980-06-10');"));
  }
  // Drops the connection after each case, before the next one changes the date or the suite
  // deletes the server.
  void TearDown() override { dm.reset(); }

  static reports::teste::ServidorComData* servidor;
  test::DataHome pasta;
  test::FakeClock relogio{QDateTime(kHojeNaEstacao, QTime(8, 30))};
  test::PromptRecorder caixas;
  std::unique_ptr<core::TDmdados> dm;
};
reports::teste::ServidorComData* DiaDoServidor::servidor = nullptr;

TEST_P(DiaDoServidor, lists_who_has_a_birthday_on_the_servers_day) {
  TfrmAniversariantes frm(nullptr, pasta.path());
  // The return value and the list must agree: true exactly when the case expects names.
  EXPECT_EQ(frm.AniversariantesDoDia(), !GetParam().nomes.isEmpty());
  QStringList nomes;
  for (int r = 0; r < frm.DBGrid1->model()->rowCount(); ++r)
    nomes << frm.DBGrid1->model()->index(r, 1).data().toString();
  EXPECT_EQ(nomes, GetParam().nomes);
  EXPECT_TRUE(caixas.prompts().empty());
}

// Here 29 February is matched as it stands: in 2025 that servant is listed neither on 28 February
// nor on 1 March. The period search with the year ignored differs, placing the birthday on the
// 28th in a common year.
INSTANTIATE_TEST_SUITE_P(
    Aniversariantes, DiaDoServidor,
    ::testing::Values(
        CasoDia{"leap_day_lists_the_29_february_birthday", QDate(2024, 2, 29),
                {QStringLiteral("Nascida em 29 de fevereiro")}},
        CasoDia{"28_february_of_a_common_year_leaves_it_out", QDate(2025, 2, 28),
                {QStringLiteral("Nascido em 28 de fevereiro")}},
        CasoDia{"1_march_of_a_common_year_leaves_it_out", QDate(2025, 3, 1),
                {QStringLiteral("Nascida em 1º de março")}},
        CasoDia{"nobody_on_the_servers_day", QDate(2025, 8, 15), {}}),
    [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
}  // namespace velorin::reports
