// The staff list report: the statement each filter combination builds, what it finds in the
// database, and the screen as the clerk uses it, down to the printed PDF's text.
#include "reports/Urelservidores.h"
#include "telas.h"

#include "platform/ui/prompts.h"
#include "sheets.h"
#include "support/fake_clock.h"
#include "support/mensagem_recorder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace velorin::reports {
namespace {

using db::Param;

// The builder's first line is compared character for character, so the doubled blanks and the
// trailing one count. The inner count has no condition of its own: `total` stays the same whatever
// the filters, and count(nome) leaves out rows whose name is null.
const QString kLinha1 = QStringLiteral(
    "select codigo,nome,ctps,rgie,data_cad,(select  count(nome) from servidores) as total from servidores  where codigo >0 ");

// Shows kind and value together, so that text '7' and integer '7' do not compare equal. The kind's
// number is the index into the names, which must therefore stand in the order of the enumerators.
QString descreve(const Param& p) {
  static const char* const kinds[] = {"null", "integer", "boolean", "double", "numeric", "date",
                                      "time", "timestamp", "text",    "bytes"};
  return QStringLiteral("%1 '%2'").arg(QLatin1String(kinds[static_cast<int>(p.kind())]), p.value().toString());
}

// Flattens a statement into one list, the SQL lines first and then the parameters in the order
// they were added. One comparison thus checks wording, order, names and kinds: sector 7 ends up as
// "P6 = integer '7'".
QStringList descreve(const SqlRelServidor& s) {
  QStringList out = s.linhas;
  for (const auto& [nome, valor] : s.parametros) out << QStringLiteral("%1 = %2").arg(nome, descreve(valor));
  return out;
}

// ---- the statement, without a window --------------------------------------------------------

struct CasoSql {
  const char* nome;
  FiltroRelServidor filtro;
  QStringList esperado;  // lines, then "name = kind 'value'" per parameter in order
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const CasoSql& c, std::ostream* os) { *os << c.nome; }

// The type is the position in the drop-down list, not the value stored in the table: 4 becomes the
// parameter T = text '2'.
FiltroRelServidor contratadoSetor7PorNome() {
  FiltroRelServidor f;
  f.tipo = 4;
  f.setor = 7;
  f.ordemNome = true;
  return f;
}
// A single blank is not an empty text, so it has to reach the statement as a filter. Trimming the
// field before testing it for emptiness would drop the condition.
FiltroRelServidor matriculaUmBranco() {
  FiltroRelServidor f;
  f.matricula = QStringLiteral(" ");
  return f;
}
// The blanks around 12/2020 must survive into P2. Type 1 turns into a fixed condition on
// efetivo_simnao, so this case has no parameter T although every filter is set.
FiltroRelServidor todosOsFiltros() {
  FiltroRelServidor f;
  f.tipo = 1;
  f.portariaNomeacao = QStringLiteral("045/2005");
  f.portariaExoneracao = QStringLiteral(" 12/2020 ");
  f.contrato = QStringLiteral("C-1");
  f.matricula = QStringLiteral("2005");
  f.secretaria = 2;
  f.setor = 3;
  return f;
}

class Sql : public ::testing::TestWithParam<CasoSql> {};

TEST_P(Sql, lines_in_order_with_named_parameters) {
  EXPECT_EQ(descreve(MontaSqlRelServidor(GetParam().filtro)), GetParam().esperado);
}

// The name of each case becomes part of the test's name, so it may hold only letters, digits and
// underscores. The expected lists also fix the order: the conditions follow the first line, the
// order by closes the statement, and the parameters come after it, numbered by filter, not by how
// many are in use.
INSTANTIATE_TEST_SUITE_P(
    RelServidor, Sql,
    ::testing::Values(
        CasoSql{"no_filter_orders_by_code", {}, {kLinha1, QStringLiteral(" order by codigo")}},
        CasoSql{"contracted_in_sector_7_by_name",
                contratadoSetor7PorNome(),
                {kLinha1, QStringLiteral(" and idtipo_servidor=:T "), QStringLiteral(" and idsetor =:P6 "),
                 QStringLiteral(" order by nome"), QStringLiteral("T = text '2'"), QStringLiteral("P6 = integer '7'")}},
        CasoSql{"one_blank_registration_number_still_filters",
                matriculaUmBranco(),
                {kLinha1, QStringLiteral(" and admatricula=:P4 "), QStringLiteral(" order by codigo"),
                 QStringLiteral("P4 = text ' '")}},
        CasoSql{"every_filter_in_its_place_texts_as_typed",
                todosOsFiltros(),
                {kLinha1, QStringLiteral(" and efetivo_simnao  ='S' "), QStringLiteral(" and adportaria =:P1 "),
                 QStringLiteral(" and deportaria =:P2 "), QStringLiteral(" and adcontrato =:P3 "),
                 QStringLiteral(" and admatricula=:P4 "), QStringLiteral(" and idsecr =:P5 "),
                 QStringLiteral(" and idsetor =:P6 "), QStringLiteral(" order by codigo"),
                 QStringLiteral("P1 = text '045/2005'"), QStringLiteral("P2 = text ' 12/2020 '"),
                 QStringLiteral("P3 = text 'C-1'"), QStringLiteral("P4 = text '2005'"),
                 QStringLiteral("P5 = integer '2'"), QStringLiteral("P6 = integer '3'")}}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// ---- what the statement finds ---------------------------------------------------------------

// Servants 1-6 (6 without a name) and 0, which is never listed but has a name: `total` is 6.
const char* const kServidores = R"(
insert into secretaria (codigo, nome) values (1, 'Educação'), (2, 'Saúde');
insert into setor (codigo, nome) values (3, 'Almoxarifado'), (7, 'Protocolo');
insert into servidores (codigo, nome, efetivo_simnao, idtipo_servidor, adportaria, deportaria, adcontrato,
                        admatricula, idsecr, idsetor, ctps, rgie, data_cad) values
 (0, 'Servidor Zero', 'S', '1', null, null, null, null, null, null, null, null, null),
 (1, 'Zilda Moreira', 'S', '1', '045/2005', null, null, '20050118', 1, 7, '0012345/0010-MG', 'MG-12.345.678', '2005-03-01'),
 (2, 'Antônio Carlos Prado', 'N', '2', null, null, 'C-2019/07', ' ', 2, 7, '0023456/0020-MG', 'MG-23.456.789', '2019-07-15'),
 (3, 'Bruna Teixeira', 'N', '2', null, null, null, null, 2, 3, null, null, '2020-01-02'),
 (4, 'Mário Quintana Lopes', 'S', '3', null, '12/2020', null, null, 1, 7, null, null, '2012-11-30'),
 (5, 'Célia Rocha', 'N', '2', 'Port. O''Brien'' or ''1''=''1''; --%', null, null, null, 1, 7, null, null, '2021-09-09'),
 (6, null, 'N', null, null, null, null, null, null, null, null, null, null);
)";
constexpr qint64 kTotal = 6;
// Exactly 30 characters, the limit of the typed fields, so the screen test can type it whole. It
// equals the act of servant 5, where the quotes are doubled only because the text stands inside an
// SQL literal. Pasted into a statement instead of bound, its quotes and comment dashes would
// change the condition.
const QString kPortariaEstranha = QStringLiteral("Port. O'Brien' or '1'='1'; --%");

struct CasoBusca {
  const char* nome;
  // Called in the test body, so the filter is built when the case runs and not when the table of
  // cases is set up.
  std::function<FiltroRelServidor()> filtro;
  std::vector<int> codigos;  // listed, in order
};
void PrintTo(const CasoBusca& c, std::ostream* os) { *os << c.nome; }

// Starts from a default filter and lets the caller change it, so a case states only the fields
// that differ from "no filter".
FiltroRelServidor com(std::function<void(FiltroRelServidor&)> muda) {
  FiltroRelServidor f;
  muda(f);
  return f;
}

// The database fixture is already a GoogleTest class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class Busca : public test::DbTest, public ::testing::WithParamInterface<CasoBusca> {};

// Runs the built statement against real rows: its lines and parameters are handed to a dataset
// just as the builder returned them. This catches what the text comparison above cannot, such as a
// misspelt column or a parameter whose kind does not fit its column.
TEST_P(Busca, lists_the_servants_of_the_filters_with_the_same_total) {
  session->execScript(QString::fromUtf8(kServidores));
  const SqlRelServidor s = MontaSqlRelServidor(GetParam().filtro());
  db::Dataset ds(*session);
  for (const QString& l : s.linhas) ds.sql().append(l);
  for (const auto& [nome, valor] : s.parametros) ds.setParam(nome, valor);
  ASSERT_NO_THROW(ds.open());
  std::vector<int> codigos;
  for (int r = 0; r < ds.rowCount(); ++r) {
    codigos.push_back(ds.value(r, ds.fieldIndex(QStringLiteral("codigo"))).toInt());
    EXPECT_EQ(ds.value(r, ds.fieldIndex(QStringLiteral("total"))).toLongLong(), kTotal);
  }
  EXPECT_EQ(codigos, GetParam().codigos);
  // Checked outside the loop, so the case that finds nobody still proves that the statement
  // returns the six columns in this order.
  EXPECT_EQ(ds.fieldNames(), (QStringList{QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("ctps"),
                                          QStringLiteral("rgie"), QStringLiteral("data_cad"), QStringLiteral("total")}));
}

// The expected codes follow from the rows inserted above. Type 3 looks for idtipo_servidor '1',
// which servants 0 and 1 both have, but "codigo >0" leaves only 1. Type 4 finds 2, 3 and 5; adding
// sector 7 drops 3, who is in sector 3. A lone percent sign finds nobody because the columns are
// compared with "=" and not with "like".
INSTANTIATE_TEST_SUITE_P(
    RelServidor, Busca,
    ::testing::Values(
        CasoBusca{"no_filter_every_code_above_0", [] { return FiltroRelServidor{}; }, {1, 2, 3, 4, 5, 6}},
        CasoBusca{"contracted_in_sector_7_by_name", contratadoSetor7PorNome, {2, 5}},
        CasoBusca{"effective", [] { return com([](auto& f) { f.tipo = 1; }); }, {1, 4}},
        CasoBusca{"not_effective", [] { return com([](auto& f) { f.tipo = 2; }); }, {2, 3, 5, 6}},
        CasoBusca{"commissioned", [] { return com([](auto& f) { f.tipo = 3; }); }, {1}},
        CasoBusca{"contracted", [] { return com([](auto& f) { f.tipo = 4; }); }, {2, 3, 5}},
        CasoBusca{"cooperative", [] { return com([](auto& f) { f.tipo = 5; }); }, {4}},
        CasoBusca{"one_blank_registration_number", matriculaUmBranco, {2}},
        CasoBusca{"appointment_act", [] { return com([](auto& f) { f.portariaNomeacao = QStringLiteral("045/2005"); }); }, {1}},
        CasoBusca{"dismissal_act", [] { return com([](auto& f) { f.portariaExoneracao = QStringLiteral("12/2020"); }); }, {4}},
        CasoBusca{"contract", [] { return com([](auto& f) { f.contrato = QStringLiteral("C-2019/07"); }); }, {2}},
        CasoBusca{"quotes_and_percent_are_plain_text", [] { return com([](auto& f) { f.portariaNomeacao = kPortariaEstranha; }); }, {5}},
        CasoBusca{"percent_alone_matches_nobody", [] { return com([](auto& f) { f.portariaNomeacao = QStringLiteral("%"); }); }, {}},
        CasoBusca{"secretariat_by_name",
                  [] { return com([](auto& f) { f.secretaria = 2; f.ordemNome = true; }); }, {2, 3}},
        CasoBusca{"effective_secretariat_and_sector", [] { return com([](auto& f) { f.tipo = 1; f.secretaria = 1; f.setor = 7; }); }, {1, 4}}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// ---- the screen -----------------------------------------------------------------------------

class Tela : public reports::teste::TelaTest {
 protected:
  // The rows go in before the window is built, because the secretariat and sector lists are
  // already filled when it opens. The recorder is installed before any click, so no preview or
  // designer window opens during a test.
  void SetUp() override {
    TelaTest::SetUp();
    // A skip in the base class only ends the base's own SetUp; without this check the lines below
    // would go on without a database.
    if (IsSkipped()) return;
    session->execScript(QString::fromUtf8(kServidores));
    frm = std::make_unique<TfrmRelServidor>(nullptr, pastaPrograma());
    impressos.instala(frm->Impressao);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  // The window is destroyed first, while everything the base class set up for it still stands.
  // After a skipped SetUp the pointer is null and the reset does nothing.
  void TearDown() override {
    frm.reset();
    TelaTest::TearDown();
  }
  // Refuses a hidden or disabled button, which a user could not press, and names it in the
  // failure. The assertion leaves only this helper, not the calling test, so tests check the
  // effect of the click themselves.
  void clica(QAbstractButton* b) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Moves a drop-down list down `vezes` items with the keyboard.
  static void desce(QComboBox* c, int vezes) {
    c->setFocus();
    // Each key press moves one item from the current one. From the first item the count equals the
    // index reached: four presses on ComboTipo select item 4, "Somente Contratado".
    for (int i = 0; i < vezes; ++i) QTest::keyClick(c, Qt::Key_Down);
  }
  // The printed staff list's text.
  QString impresso() {
    // Takes the newest preview, since a test may print more than once. With nothing printed it
    // returns an empty text, so callers first assert how many previews there are.
    if (impressos.previas.empty()) return {};
    return reports::teste::textoPdf(impressos.previas.back());
  }
  std::unique_ptr<TfrmRelServidor> frm;
};

TEST_F(Tela, opens_with_every_filter_empty_and_the_lists_loaded) {
  EXPECT_EQ(frm->windowTitle(), QStringLiteral("Relatório de Servidores"));
  QStringList itens;
  for (int i = 0; i < frm->ComboTipo->count(); ++i) itens << frm->ComboTipo->itemText(i);
  EXPECT_EQ(itens, (QStringList{QStringLiteral("Todos"), QStringLiteral("Somente Efetivos"),
                                QStringLiteral("Somente Não Efetivo"), QStringLiteral("Somente Comissionado"),
                                QStringLiteral("Somente Contratado"), QStringLiteral("Somente Cooperados")}));
  EXPECT_EQ(frm->ComboTipo->currentText(), QStringLiteral("Todos"));
  EXPECT_FALSE(frm->ComboTipo->isEditable());
  // The limit of 30 is what the typing test further down relies on when it expects surplus
  // characters to be cut off.
  for (QLineEdit* e : {frm->EditPortNomea, frm->EditPortExonera, frm->EditContrato, frm->EditMatricula}) {
    EXPECT_TRUE(e->text().isEmpty());
    EXPECT_EQ(e->maxLength(), 30);
  }
  auto itensDe = [](QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
  };
  // The first entry of each list is blank and stands for "no filter"; the names start at index 1.
  // The tests that move through these lists with the keyboard count on that.
  EXPECT_EQ(itensDe(frm->DBLookupSecretaria), (QStringList{QString(), QStringLiteral("Educação"), QStringLiteral("Saúde")}));
  EXPECT_EQ(itensDe(frm->DBLookupSetor), (QStringList{QString(), QStringLiteral("Almoxarifado"), QStringLiteral("Protocolo")}));
  EXPECT_EQ(frm->DBLookupSecretaria->currentIndex(), 0);
  EXPECT_EQ(frm->DBLookupSetor->currentIndex(), 0);
  EXPECT_TRUE(frm->OrdemCodigo->isChecked());
  EXPECT_TRUE(frm->ModoNormal->isChecked());
  EXPECT_EQ(frm->Ordem->title(), QStringLiteral("Ordenar Por"));
  EXPECT_EQ(frm->Modo->title(), QStringLiteral("Modo"));
  EXPECT_EQ(frm->ModoDesingner->text(), QStringLiteral("Desingner"));
  QStringList rotulos;
  // Searches the window's whole tree of children, so the labels may sit inside any panel. Only
  // their presence is checked, not their order or number.
  for (QLabel* l : frm->findChildren<QLabel*>()) rotulos << l->text();
  for (const char* r : {"Mostrar", "Portaria Nomeação", "Portaria Exoneração", "Contrato", "Matricula", "Secretaria", "Setor"})
    EXPECT_TRUE(rotulos.contains(QString::fromUtf8(r))) << r;
}

TEST_F(Tela, contracted_in_sector_7_by_name_prints_those_servants_in_name_order) {
  desce(frm->ComboTipo, 4);
  ASSERT_EQ(frm->ComboTipo->currentText(), QStringLiteral("Somente Contratado"));
  // The entries are blank, "Almoxarifado" and "Protocolo", so two steps reach sector 7.
  desce(frm->DBLookupSetor, 2);
  ASSERT_EQ(frm->DBLookupSetor->currentText(), QStringLiteral("Protocolo"));
  clica(frm->OrdemNome);
  clica(frm->BitBtn1);

  EXPECT_TRUE(caixas.prompts().empty()) << caixas.texts().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(impressos.previas.size(), 1u);
  const QString texto = impresso();
  // indexOf gives -1 for a missing name. Once Antônio is known to be at 0 or later, a larger
  // position for Célia proves both that she is printed and that she comes after him.
  const qsizetype antonio = texto.indexOf(QStringLiteral("Antônio Carlos Prado"));
  const qsizetype celia = texto.indexOf(QStringLiteral("Célia Rocha"));
  ASSERT_GE(antonio, 0) << texto.toStdString();
  EXPECT_GT(celia, antonio) << texto.toStdString();
  // Each of these fails a different condition: Zilda and Mário are in sector 7 but of another
  // type, Bruna is contracted but in sector 3, and servant 0 is shut out by the code.
  for (const char* fora : {"Zilda Moreira", "Bruna Teixeira", "Mário Quintana", "Servidor Zero"})
    EXPECT_FALSE(texto.contains(QString::fromUtf8(fora))) << fora;
  // The two counts differ on purpose of the report: 2 is the number of rows found, 6 is the
  // unfiltered `total`. Dates are printed day first, so 2019-07-15 must appear as 15/07/2019.
  for (const char* visto : {"Relatório de Servidores", "Código", "Nome", "CTPS", "RG", "Data Cadastro",
                            "0023456/0020-MG", "MG-23.456.789", "15/07/2019", "09/09/2021", "Página 1 de 1",
                            "Servidores listados: 2", "Total de servidores cadastrados: 6"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
  // The template came from the database into the program folder.
  EXPECT_TRUE(QFile::exists(modeloLocal("Relservidores.lrf")));
}

// Educação has servants 1, 4 and 5, hence three listed. Taking the choice back must bring all six
// again.
TEST_F(Tela, a_pick_list_choice_can_be_taken_back) {
  desce(frm->DBLookupSecretaria, 1);
  ASSERT_EQ(frm->DBLookupSecretaria->currentText(), QStringLiteral("Educação"));
  clica(frm->BitBtn1);
  ASSERT_EQ(impressos.previas.size(), 1u);
  EXPECT_TRUE(impresso().contains(QStringLiteral("Servidores listados: 3")));

  QTest::keyClick(frm->DBLookupSecretaria, Qt::Key_Delete);
  EXPECT_EQ(frm->DBLookupSecretaria->currentText(), QString());
  // A cleared list must give no value at all. A 0 in its place would become a condition on idsecr
  // and match nobody.
  EXPECT_FALSE(frm->Filtro().secretaria.has_value());
  clica(frm->BitBtn1);
  ASSERT_EQ(impressos.previas.size(), 2u);
  EXPECT_TRUE(impresso().contains(QStringLiteral("Servidores listados: 6")));
}

TEST_F(Tela, typed_filters_stop_at_30_characters_and_match_as_plain_text) {
  frm->EditPortNomea->setFocus();
  // Types 35 characters; the field keeps the first 30, which are exactly the act stored for
  // servant 5, so one servant is found.
  QTest::keyClicks(frm->EditPortNomea, kPortariaEstranha + QStringLiteral("EXTRA"));
  ASSERT_EQ(kPortariaEstranha.size(), 30);
  EXPECT_EQ(frm->EditPortNomea->text(), kPortariaEstranha);
  clica(frm->BitBtn1);
  ASSERT_EQ(impressos.previas.size(), 1u);
  const QString texto = impresso();
  EXPECT_TRUE(texto.contains(QStringLiteral("Célia Rocha")));
  EXPECT_TRUE(texto.contains(QStringLiteral("Servidores listados: 1")));
  // All seven inserted rows, servant 0 included, are still there after the search with quotes and
  // a semicolon in the text.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from servidores")).toInt(), 7);
}

// No contract equals "%", so the list is empty. That is not treated as an error: no message
// appears, and one page is printed with a count of 0.
TEST_F(Tela, an_empty_result_is_printed_too) {
  frm->EditContrato->setFocus();
  QTest::keyClicks(frm->EditContrato, QStringLiteral("%"));
  clica(frm->BitBtn1);
  EXPECT_TRUE(caixas.prompts().empty());
  ASSERT_EQ(impressos.previas.size(), 1u);
  EXPECT_EQ(impressos.previas[0].pageCount(), 1);
  EXPECT_TRUE(impresso().contains(QStringLiteral("Servidores listados: 0")));
}

// No registration number matches, yet the query must be open, because the designer is started
// after it has run. The template is put into the program folder as for printing, and the designer
// gets that local path.
TEST_F(Tela, designer_mode_opens_the_template_even_without_rows) {
  frm->EditMatricula->setFocus();
  QTest::keyClicks(frm->EditMatricula, QStringLiteral("nenhuma"));
  clica(frm->ModoDesingner);
  clica(frm->BitBtn1);
  EXPECT_TRUE(frm->sqlServidores.isOpen());
  EXPECT_TRUE(frm->sqlServidores.isEmpty());
  EXPECT_EQ(impressos.designer, QStringList{modeloLocal("Relservidores.lrf")});
  EXPECT_TRUE(impressos.previas.empty());
  EXPECT_TRUE(QFile::exists(modeloLocal("Relservidores.lrf")));
}

TEST_F(Tela, a_lost_database_shows_the_general_error_and_keeps_the_filters) {
  desce(frm->ComboTipo, 2);
  frm->EditPortExonera->setFocus();
  QTest::keyClicks(frm->EditPortExonera, QStringLiteral("12/2020"));
  desce(frm->DBLookupSetor, 2);
  clica(frm->OrdemNome);
  // The filters are chosen while the connection still works and it is cut just before the click,
  // so the error can only come from printing.
  test::endBackend(*session, dados->DataBase);

  clica(frm->BitBtn1);
  ASSERT_EQ(caixas.prompts().size(), 1u);
  const test::RecordedPrompt& erro = caixas.prompts()[0];
  EXPECT_EQ(erro.kind, test::RecordedPrompt::Kind::Error);
  EXPECT_EQ(erro.title, ui::applicationTitle());
  EXPECT_FALSE(erro.text.isEmpty());
  EXPECT_TRUE(impressos.previas.empty());
  // The failed attempt must stop before the template is fetched, so no file is left in the program
  // folder.
  EXPECT_FALSE(QFile::exists(modeloLocal("Relservidores.lrf")));
  EXPECT_TRUE(frm->isVisible());
  EXPECT_EQ(frm->ComboTipo->currentText(), QStringLiteral("Somente Não Efetivo"));
  EXPECT_EQ(frm->EditPortExonera->text(), QStringLiteral("12/2020"));
  EXPECT_EQ(frm->DBLookupSetor->currentText(), QStringLiteral("Protocolo"));
  EXPECT_TRUE(frm->OrdemNome->isChecked());

  // The next "Imprimir" reconnects and prints with the same filters: nobody matches them.
  caixas.clear();
  // Type 2 asks for servants who are not effective, while the act 12/2020 belongs to servant 4,
  // who is effective. The empty list therefore shows that both filters survived the error.
  clica(frm->BitBtn1);
  EXPECT_TRUE(caixas.prompts().empty()) << caixas.texts().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(impressos.previas.size(), 1u);
  EXPECT_TRUE(impresso().contains(QStringLiteral("Servidores listados: 0")));
}

// Esc goes to a field first and then to the window itself, since a key that a field ignores is
// passed up to its parent.
TEST_F(Tela, esc_does_not_close_the_screen) {
  frm->EditContrato->setFocus();
  QTest::keyClick(frm->EditContrato, Qt::Key_Escape);
  QTest::keyClick(frm.get(), Qt::Key_Escape);
  EXPECT_TRUE(frm->isVisible());
}

// ---- "Exportar Dados" in the preview -----------------------------------------------------------

using exporting::ColumnKind;
// Indexed by column, so the order must match the five fields that `esperados` selects. `total` is
// not among them because it is not exported as a column.
const ColumnKind kTiposRelacao[] = {ColumnKind::Integer, ColumnKind::Text, ColumnKind::Text, ColumnKind::Text,
                                    ColumnKind::Date};

class Exportacao : public Tela {
 protected:
  void SetUp() override {
    Tela::SetUp();
    if (IsSkipped()) return;
    // Replaces the recorder that Tela::SetUp installed, so in these tests the real dialog opens
    // and impressos.previas stays empty.
    frm->Impressao.setVisualizador({});  // the engine's own preview, with its tool bar
    sessao.logIn(1, QStringLiteral("ZILDA"));
    ASSERT_TRUE(destino.isValid());
  }
  // The servants the filters list, as the database holds them, in the statement's order.
  std::unique_ptr<db::Dataset> esperados(const QString& condicoes, const QString& ordem) {
    auto ds = std::make_unique<db::Dataset>(*session);
    ds->setSql(QStringLiteral("select codigo, nome, ctps, rgie, data_cad from servidores where codigo > 0 ") + condicoes +
               QStringLiteral(" order by ") + ordem);
    ds->open();
    return ds;
  }
  // The CSV's rows equal to those servants: the fields the report prints, with its titles.
  void confere(const QString& csv, const db::Dataset& ds) {
    const std::vector<QStringList> linhas = test::csvRows(csv);
    // The extra row is the header. This has to be fatal, because the loop below reads row r + 1 of
    // the file for every row r of the dataset.
    ASSERT_EQ(static_cast<int>(linhas.size()), ds.rowCount() + 1);
    EXPECT_EQ(linhas[0], (QStringList{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("CTPS"),
                                      QStringLiteral("RG"), QStringLiteral("Data Cadastro")}));
    for (int r = 0; r < ds.rowCount(); ++r) {
      QStringList esperado;
      for (int c = 0; c < 5; ++c) esperado << test::csvField(ds.value(r, c), kTiposRelacao[c]);
      ASSERT_EQ(linhas[static_cast<size_t>(r) + 1], esperado) << "row " << r;
    }
  }
  QTemporaryDir destino;
  // A fixed date, because the proposed file name contains the day: 21-12-2026.
  test::FakeClock relogio{QDateTime(QDate(2026, 12, 21), QTime(9, 0))};
};

TEST_F(Exportacao, exportar_dados_writes_exactly_the_filtered_rows) {
  conceder(1, QStringLiteral("frmServidor"), {QStringLiteral("relatorio")});
  desce(frm->ComboTipo, 4);
  desce(frm->DBLookupSetor, 2);
  ASSERT_EQ(frm->DBLookupSetor->currentText(), QStringLiteral("Protocolo"));
  clica(frm->OrdemNome);
  const QString csv = destino.filePath(QStringLiteral("relacao.csv"));
  // The answer is set before the click, since the preview and the save dialog both run inside it.
  caixas.answerFile(csv);
  {
    // The helper must exist before the click: the preview is modal, and the click returns only
    // once the helper has pressed the export button and closed it.
    reports::teste::ExportaNaPrevia previa;
    clica(frm->BitBtn1);
    ASSERT_TRUE(previa.botao());
  }
  ASSERT_EQ(caixas.texts().size(), 2);
  EXPECT_EQ(caixas.texts()[1], QStringLiteral("Lista exportada para %1.").arg(QDir::toNativeSeparators(csv)));
  // The proposal ends in .xlsx, but the answer given above ends in .csv, and the file is read back
  // as CSV.
  ASSERT_EQ(caixas.propostas.size(), 1);
  EXPECT_TRUE(caixas.propostas[0].endsWith(QStringLiteral("/Relação de Servidores 21-12-2026.xlsx")))
      << caixas.propostas[0].toStdString();
  const auto ds = esperados(QStringLiteral("and idtipo_servidor = '2' and idsetor = 7"), QStringLiteral("nome"));
  ASSERT_EQ(ds->rowCount(), 2) << "precondition: Antônio and Célia";
  confere(csv, *ds);
  // The preview and the export are each recorded as a read of the servants listed, with the filters.
  const QString codigos = QStringLiteral("{%1,%2}").arg(std::min(ds->value(0, 0).toInt(), ds->value(1, 0).toInt()))
                              .arg(std::max(ds->value(0, 0).toInt(), ds->value(1, 0).toInt()));
  // Ordered by id, the printing comes before the export. The recorded sector is its code, 7, and
  // not the name shown in the list.
  const db::Result lidas = sql(QStringLiteral("select acao, servidores::text, detalhes->>'lista', detalhes->>'linhas',\n"
                                              "detalhes->'filtros'->>'setor', detalhes->'filtros'->>'ordem'\n"
                                              "from auditoria.trilha where acao like 'relatorio%' order by id"));
  ASSERT_EQ(lidas.rowCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(lidas.value(i, 0).toString(), i == 0 ? QStringLiteral("relatorio_impresso") : QStringLiteral("relatorio_exportado"));
    EXPECT_EQ(lidas.value(i, 1).toString(), codigos);
    EXPECT_EQ(lidas.value(i, 2).toString(), QStringLiteral("Relação de Servidores"));
    EXPECT_EQ(lidas.value(i, 3).toString(), QStringLiteral("2"));
    EXPECT_EQ(lidas.value(i, 4).toString(), QStringLiteral("7"));
    EXPECT_EQ(lidas.value(i, 5).toString(), QStringLiteral("nome"));
  }
}

// A list longer than a page is read again from the server page by page, with the same filters
// bound: still exactly the filtered rows, in the report's order.
TEST_F(Exportacao, a_long_filtered_list_is_read_page_by_page_with_its_filters) {
  // Codes 101 to 6600, all in secretariat 2. Every seventh servant is not effective, every third
  // has no CTPS, and each RG begins with an equals sign, so nulls and formula-like texts pass
  // through the export as well.
  sql(QStringLiteral("insert into servidores (codigo, nome, efetivo_simnao, idsecr, ctps, rgie, data_cad)\n"
                     "select 100 + i, 'Servidora ' || i || ' da Saúde', case when i % 7 = 0 then 'N' else 'S' end, 2,\n"
                     "  case when i % 3 = 0 then null else 'CTPS ' || i end, '=RG ' || i, date '2000-01-01' + i\n"
                     "from generate_series(1, 6500) i"));
  conceder(1, QStringLiteral("frmServidor"), {QStringLiteral("relatorio")});
  desce(frm->ComboTipo, 1);
  desce(frm->DBLookupSecretaria, 2);
  ASSERT_EQ(frm->DBLookupSecretaria->currentText(), QStringLiteral("Saúde"));
  const QString csv = destino.filePath(QStringLiteral("relacao.csv"));
  caixas.answerFile(csv);
  {
    reports::teste::ExportaNaPrevia previa;
    clica(frm->BitBtn1);
    ASSERT_TRUE(previa.botao());
  }
  // 6500 / 7 is 928 in whole numbers, which leaves 5572 effective servants. Servants 2 and 3 are
  // also in Saúde but are not effective, so they add nothing.
  ASSERT_EQ(frm->sqlServidores.rowCount(), 6500 - 6500 / 7);
  const auto ds = esperados(QStringLiteral("and efetivo_simnao = 'S' and idsecr = 2"), QStringLiteral("codigo"));
  ASSERT_EQ(ds->rowCount(), frm->sqlServidores.rowCount());
  confere(csv, *ds);
}

TEST_F(Exportacao, without_the_right_says_sem_acesso_and_writes_nothing) {
  // The user may open and consult but lacks "relatorio". The preview and its button still appear;
  // the right is checked when the button is pressed.
  conceder(1, QStringLiteral("frmServidor"), {core::Acao::Abrir, core::Acao::Consulta});
  test::MensagemRecorder mensagens;
  // Set before the click, because the message appears while the preview is still open and has to
  // be answered there.
  mensagens.responder(test::MensagemRecorder::Resposta::BotaoPrincipal);
  {
    reports::teste::ExportaNaPrevia previa;
    clica(frm->BitBtn1);
    ASSERT_TRUE(previa.botao());
  }
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  EXPECT_EQ(mensagens.mensagens()[0].titulo, QStringLiteral("Atenção"));
  EXPECT_EQ(mensagens.mensagens()[0].texto, QStringLiteral("Sem Acesso."));
  EXPECT_EQ(mensagens.mensagens()[0].botao, QStringLiteral("Ok"));
  EXPECT_TRUE(caixas.prompts().empty()) << "no save dialog";
  EXPECT_TRUE(QDir(destino.path()).isEmpty());
  // All recorded actions are joined into one text, so a second entry of any report kind would also
  // make this comparison fail.
  EXPECT_EQ(scalar(QStringLiteral("select string_agg(acao, ',') from auditoria.trilha where acao like 'relatorio%'")).toString(),
            QStringLiteral("relatorio_impresso"))
      << "the preview was seen; nothing was exported";
}

}  // namespace
}  // namespace velorin::reports
