// The birthday list: the period search, printing, the day's birthdays by the server's date, and
// the screen's two faces, used as the clerk uses them.
#include "reports/UconrelAniversa.h"
#include "telas.h"

#include "support/fake_clock.h"
#include "support/modal_helper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace velorin::reports {
namespace {

const QDate kHojeNaEstacao(2021, 6, 10);

const char* const kServidores = R"(
insert into servidores (codigo, nome, fone1, datanasc) values
 (11, 'Ana Nascida Hoje', '(38) 3221-0001', '2021-06-10'),
 (12, 'Bento do Mesmo Dia', '(38) 3221-0002', '1980-06-10'),
 (13, 'Carla da Véspera', '(38) 3221-0003', '2021-06-09'),
 (14, 'Davi do Dia Seguinte', '(38) 3221-0004', '2021-06-11'),
 (15, 'Elza Sem Data', '(38) 3221-0005', null);
)";

// Types a date into a date box as the user does, section by section (year first, so that the
// day typed always exists in its month).
void digitaData(QDateEdit* campo, const QString& ddmmaaaa) {
  campo->setFocus();
  campo->setSelectedSection(QDateTimeEdit::YearSection);
  QTest::keyClicks(campo, ddmmaaaa.mid(6, 4));
  campo->setSelectedSection(QDateTimeEdit::MonthSection);
  QTest::keyClicks(campo, ddmmaaaa.mid(3, 2));
  campo->setSelectedSection(QDateTimeEdit::DaySection);
  QTest::keyClicks(campo, ddmmaaaa.mid(0, 2));
  ASSERT_EQ(campo->date().toString(QStringLiteral("dd/MM/yyyy")), ddmmaaaa);
}

// The grid's rows as shown, one text per row with its cells joined by '|'.
QStringList linhasDaGrade(const QTableView* grade) {
  QStringList linhas;
  const QAbstractItemModel* m = grade->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList celulas;
    for (int c = 0; c < m->columnCount(); ++c) celulas << m->index(r, c).data().toString();
    linhas << celulas.join(QLatin1Char('|'));
  }
  std::sort(linhas.begin(), linhas.end());  // the statement has no order
  return linhas;
}

class Tela : public reports::teste::TelaTest {
 protected:
  void SetUp() override {
    TelaTest::SetUp();
    if (IsSkipped()) return;
    session->execScript(QString::fromUtf8(kServidores));
    versaoAntes = versaoDaLinha(3);
    frm = std::make_unique<TfrmAniversariantes>(nullptr, pastaPrograma());
    impressos.instala(frm->Impressao);
  }
  void TearDown() override {
    frm.reset();
    TelaTest::TearDown();
  }
  void mostra() {
    frm->setPaginaAtiva(0);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  void clica(QPushButton* b) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void buscaPeriodo(const QString& inicio, const QString& fim) {
    digitaData(frm->DataInicial, inicio);
    digitaData(frm->Datafinal, fim);
    clica(frm->BitBtn2);
  }

  test::FakeClock relogio{QDateTime(kHojeNaEstacao, QTime(8, 30))};
  QString versaoAntes;
  std::unique_ptr<TfrmAniversariantes> frm;
};

TEST_F(Tela, opens_on_the_period_page_with_today_in_both_dates_and_an_empty_list) {
  mostra();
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

struct CasoPeriodo {
  const char* nome;
  QString inicio, fim;  // empty: the dates the screen opened with
  QStringList linhas;
};
void PrintTo(const CasoPeriodo& c, std::ostream* os) { *os << c.nome; }

class Periodo : public Tela, public ::testing::WithParamInterface<CasoPeriodo> {};

TEST_P(Periodo, lists_the_servants_born_within_it) {
  mostra();
  if (!GetParam().inicio.isEmpty()) {
    digitaData(frm->DataInicial, GetParam().inicio);
    digitaData(frm->Datafinal, GetParam().fim);
  }
  clica(frm->BitBtn2);
  EXPECT_TRUE(caixas.prompts().empty()) << caixas.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(linhasDaGrade(frm->DBGrid1), GetParam().linhas);
}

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

TEST_F(Tela, start_after_end_is_refused_and_the_list_keeps_what_it_showed) {
  mostra();
  buscaPeriodo(QStringLiteral("09/06/2021"), QStringLiteral("11/06/2021"));
  const QStringList antes = linhasDaGrade(frm->DBGrid1);
  ASSERT_EQ(antes.size(), 3);
  ASSERT_TRUE(caixas.prompts().empty());

  buscaPeriodo(QStringLiteral("10/06/2021"), QStringLiteral("09/06/2021"));
  ASSERT_EQ(caixas.prompts().size(), 1u);
  EXPECT_EQ(caixas.prompts()[0].kind, test::RecordedPrompt::Kind::Information);
  EXPECT_EQ(caixas.prompts()[0].text, QStringLiteral("Data Inicial não pode ser maior que a data final"));
  EXPECT_EQ(caixas.prompts()[0].buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(linhasDaGrade(frm->DBGrid1), antes);
  EXPECT_EQ(frm->DataInicial->date(), QDate(2021, 6, 10));  // the dates stay as typed
}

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
  EXPECT_FALSE(QFile::exists(modeloLocal("RelNiver.lrf")));
  EXPECT_EQ(versaoDaLinha(3), versaoAntes);
}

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

TEST_F(Tela, esc_closes_the_screen) {
  test::ModalHelper modal;
  bool visivel = false;
  modal.then<TfrmAniversariantes>([&](TfrmAniversariantes* d) {
    visivel = d->isVisible();
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : d;
    QTest::keyClick(alvo, Qt::Key_Escape);
  });
  EXPECT_EQ(frm->exec(), QDialog::Rejected);
  EXPECT_TRUE(modal.waitDone());
  EXPECT_TRUE(visivel);
  EXPECT_FALSE(frm->isVisible());
}

// ---- the day's birthdays ---------------------------------------------------------------------

TEST_F(Tela, nobody_born_on_the_servers_day_means_no_screen) {
  session->exec(QStringLiteral("delete from servidores"));
  session->exec(QStringLiteral(
      "insert into servidores (nome, datanasc) values ('Véspera', current_date - interval '1 day' - interval '30 years'),"
      " ('Amanhã', current_date + interval '1 day' - interval '30 years')"));
  EXPECT_FALSE(frm->AniversariantesDoDia());
  EXPECT_EQ(frm->DBGrid1->model()->rowCount(), 0);
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(caixas.prompts().empty());
}

TEST_F(Tela, the_days_birthdays_show_on_their_own_page) {
  session->exec(QStringLiteral(
      "insert into servidores (codigo, nome, fone1, datanasc) values (21, 'Aniversariante de Hoje', '(38) 9999-0000',"
      " current_date - interval '40 years')"));
  const QString nascimento =
      scalar(QStringLiteral("select to_char(current_date - interval '40 years', 'DD/MM/YYYY')")).toString();
  ASSERT_TRUE(frm->AniversariantesDoDia());
  frm->setPaginaAtiva(1);

  test::ModalHelper modal;
  QStringList linhas;
  bool cabecalho = false, botoes = true;
  modal.then<TfrmAniversariantes>([&](TfrmAniversariantes* d) {
    linhas = linhasDaGrade(d->DBGrid1);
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

class DiaDoServidor : public ::testing::TestWithParam<CasoDia> {
 protected:
  static void SetUpTestSuite() { servidor = new reports::teste::ServidorComData; }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }
  void SetUp() override {
    if (!servidor->disponivel()) GTEST_SKIP() << servidor->motivo().toStdString();
    ASSERT_TRUE(pasta.isValid());
    servidor->defineData(GetParam().servidor);
    dm = test::dataModule(servidor->params());
    ASSERT_TRUE(dm->DataBase.isOpen());
    ASSERT_EQ(dm->DataBase.exec(QStringLiteral("select current_date")).value(0, 0).toDate(), GetParam().servidor);
    dm->DataBase.execScript(QStringLiteral(
        "delete from servidores;\n"
        "insert into servidores (nome, datanasc) values ('Nascida em 29 de fevereiro', '1980-02-29'),\n"
        " ('Nascido em 28 de fevereiro', '1980-02-28'), ('Nascida em 1º de março', '1980-03-01'),\n"
        " ('Nascido no dia da estação', '1980-06-10');"));
  }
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
  EXPECT_EQ(frm.AniversariantesDoDia(), !GetParam().nomes.isEmpty());
  QStringList nomes;
  for (int r = 0; r < frm.DBGrid1->model()->rowCount(); ++r)
    nomes << frm.DBGrid1->model()->index(r, 1).data().toString();
  EXPECT_EQ(nomes, GetParam().nomes);
  EXPECT_TRUE(caixas.prompts().empty());
}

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
