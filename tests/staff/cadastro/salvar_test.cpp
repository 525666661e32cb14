// Saving, deleting and the tax number of the staff record screen, through its widgets against a
// real database: every column as typed, the stamps, the name rule and the user name, the code box,
// refusals, two screens on one servant, a server lost in the middle of a save, bad input.
#include "staff/servidor_fixture.h"

#include "platform/ui/fieldform.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/radiogroup.h"
#include "platform/ui/tabpages.h"
#include "registries/Ucargo.h"
#include "staff/cadastro/UservidorLogin.h"
#include "support/modal_helper.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace velorin;
using db::Param;
using test::RecordedPrompt;
using test::ServidorTest;

const QString kCodigoInvalido = QStringLiteral("Código Inválido, Informe Somente Números.");

// Grants the rights but leaves abrir() to each test, so that lookup rows and servants can be put
// in the database before the screen is opened.
class Salvar : public ServidorTest {
 public:
  void SetUp() override {
    ServidorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    conceder();
  }
  // Clicks four pixels from the left edge, on the button's indicator, because the middle of a wide
  // button can lie beyond its label, where a click does nothing. The index counts from 0.
  void clicarOpcao(const char* coluna, int indice) {
    QRadioButton* b = controle<ui::RadioGroup>(QString::fromLatin1(coluna))->buttons().at(indice);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
  }
  // In the lookup lists index 0 stands before the first row: with SAUDE and EDUCACAO inserted in
  // that order, 1 picks SAUDE and 2 picks EDUCACAO.
  void escolher(const char* coluna, int indice) {
    test::pickInPopup(controle<QComboBox>(QString::fromLatin1(coluna)), indice);
  }
  void clicarInativar() {
    QTest::mouseClick(frm->DBCheckInativo, Qt::LeftButton, {}, QPoint(4, frm->DBCheckInativo->height() / 2));
  }
  // max() over no rows is null, which toInt() turns into 0, so a result above 0 means the name was
  // found. If several rows share the name, the highest code is returned.
  int codigoDe(const QString& nome) {
    return scalar(QStringLiteral("select max(codigo) from servidores where nome=:n"), {{"n", Param::text(nome)}}).toInt();
  }
  // Tells one row from two, which codigoDe cannot do because it returns a single code either way.
  int contarNome(const QString& nome) {
    return scalar(QStringLiteral("select count(*) from servidores where nome=:n"), {{"n", Param::text(nome)}}).toInt();
  }
  // Returns the row as JSON text without the columns in menos, so that two calls show whether
  // anything else changed. For numero and inativo the query selects (to_jsonb(s) - 'numero' -
  // 'inativo')::text. Removing a key that does not exist is no error in jsonb, so a misspelled
  // name simply leaves its column in the comparison.
  QString linha(int codigo, const QStringList& menos = {}) {
    QString sqlMenos;
    for (const QString& c : menos) sqlMenos += QStringLiteral(" - '%1'").arg(c);
    return scalar(QStringLiteral("select (to_jsonb(s)%1)::text from servidores s where codigo=:c").arg(sqlMenos),
                  {{"c", Param::integer(codigo)}})
        .toString();
  }
  db::Dataset::State estado() const { return frm->Dados->sqlServidores->state(); }
};

// ---- A new servant, field by field ------------------------------------------------------------------

TEST_F(Salvar, a_new_servant_typed_field_by_field_is_stored_as_typed_with_its_stamps) {
  // Two departments with different names, because idsecr and idsecr_atuacao read the same table
  // and a mix-up between them would otherwise go unseen.
  const int saude = inserir(QStringLiteral("secretaria"), QStringLiteral("SAUDE"));
  const int educacao = inserir(QStringLiteral("secretaria"), QStringLiteral("EDUCACAO"));
  const int motorista = inserir(QStringLiteral("cargo"), QStringLiteral("MOTORISTA"));
  const int transporte = inserir(QStringLiteral("setor"), QStringLiteral("TRANSPORTE"));
  abrir();
  clicar(cad()->btNovo);
  EXPECT_FALSE(cad()->btSalvar->isEnabled()) << "the empty result is not being edited yet";

  // Several entries are typed in one form and stored in another: 01022020 becomes 2020-02-01,
  // 3456,7 becomes 3456.70, and 52998224725 becomes 529.982.247-25. The date datademissao is left
  // out on purpose and must come back empty.
  const std::vector<std::pair<const char*, const char*>> textos = {
      {"nome", "MARIA DA SILVA"},   {"dataadmissao", "01022020"}, {"datanasc", "15071985"},
      {"admatricula", "M-123"},     {"adportaria", "P 45/2020"},  {"deportaria", "D 1/2021"},
      {"adcontrato", "C-9"},        {"salario", "3456,7"},        {"endereco", "RUA DAS FLORES"},
      {"numero", "10"},             {"cep", "01001-000"},         {"bairro", "CENTRO"},
      {"cidade", "SÃO PAULO"},      {"uf", "SP"},                 {"rgie", "12.345.678-9"},
      {"cnpjcpf", "52998224725"},   {"ctps", "CT 1"},             {"cnh", "CNH 2"},
      {"pispasep", "PIS 3"},        {"fone1", "(11) 1111-1111"},  {"email1", "maria@x.br"},
      {"fone2", "(11) 2222-2222"},  {"email2", "m@trab.br"},      {"pai", "JOSE"},
      {"mae", "ANA"},               {"naturalde", "SANTOS"},      {"titulo_elei", "T 1"},
      {"zona_vota", "Z 2"},         {"seção_vota", "S 3"},        {"conta_agencia", "0001"},
      {"conta_numero", "123-4"},    {"banco", "BANCO X"},         {"apelido", "MARIA"},
      {"venci", "31122026"},
  };
  // Decoded as UTF-8 because a column name (seção_vota) and a value (SÃO PAULO) hold accents.
  for (const auto& [coluna, texto] : textos) digitar(QString::fromUtf8(coluna), QString::fromUtf8(texto));
  EXPECT_TRUE(cad()->btSalvar->isEnabled());
  escolher("estadocivil", 1);
  escolher("idsecr", 1);
  escolher("idsecr_atuacao", 2);
  escolher("idcargo", 1);
  escolher("idsetor", 1);
  // The stored value is not the index: position 1 of efetivo_simnao stores N, and position 1 of
  // idtipo_servidor stores 2.
  clicarOpcao("efetivo_simnao", 1);
  clicarOpcao("idtipo_servidor", 1);
  clicarInativar();
  tecla(Qt::Key_F2);
  ASSERT_EQ(avisos(), QStringList{test::kSalvo});

  const int codigo = codigoDe(QStringLiteral("MARIA DA SILVA"));
  ASSERT_GT(codigo, 0);
  EXPECT_EQ(cad()->DBEditCodigo->text(), QString::number(codigo)) << "the key the database assigned";
  EXPECT_FALSE(cad()->btSalvar->isEnabled());
  EXPECT_EQ(estado(), db::Dataset::State::Browsing);
  // Compared as text against the row itself, so the screen cannot hide a wrong conversion. A new
  // column with a control on the screen needs an entry both here and in the typed or chosen values
  // above.
  const std::vector<std::pair<const char*, QString>> esperado = {
      {"nome", "MARIA DA SILVA"},
      {"estadocivil", "Casado(a)"},
      {"dataadmissao", "2020-02-01 00:00:00"},
      {"datademissao", ""},
      {"datanasc", "1985-07-15"},
      {"admatricula", "M-123"},
      {"adportaria", "P 45/2020"},
      {"deportaria", "D 1/2021"},
      {"adcontrato", "C-9"},
      {"salario", "3456.70"},
      {"idsecr", QString::number(saude)},
      {"endereco", "RUA DAS FLORES"},
      {"idsecr_atuacao", QString::number(educacao)},
      {"numero", "10"},
      {"cep", "01001-000"},
      {"bairro", "CENTRO"},
      {"idcargo", QString::number(motorista)},
      {"cidade", "SÃO PAULO"},
      {"uf", "SP"},
      {"efetivo_simnao", "N"},
      {"idsetor", QString::number(transporte)},
      {"idtipo_servidor", "2"},
      {"inativo", "1"},
      {"rgie", "12.345.678-9"},
      {"cnpjcpf", "529.982.247-25"},
      {"ctps", "CT 1"},
      {"cnh", "CNH 2"},
      {"pispasep", "PIS 3"},
      {"fone1", "(11) 1111-1111"},
      {"email1", "maria@x.br"},
      {"fone2", "(11) 2222-2222"},
      {"email2", "m@trab.br"},
      {"pai", "JOSE"},
      {"mae", "ANA"},
      {"naturalde", "SANTOS"},
      {"titulo_elei", "T 1"},
      {"zona_vota", "Z 2"},
      {"seção_vota", "S 3"},
      {"conta_agencia", "0001"},
      {"conta_numero", "123-4"},
      {"banco", "BANCO X"},
      {"apelido", "MARIA"},
      {"venci", "2026-12-31"},
      {"data_cad", "2026-03-10"},
      {"dth_alter", "2026-03-10 14:35:07"},  // the server's day, the workstation's time
  };
  // EXPECT rather than ASSERT, so one run reports each wrong column by name.
  for (const auto& [coluna, valor] : esperado) EXPECT_EQ(gravado(codigo, QString::fromUtf8(coluna)), valor) << coluna;
  EXPECT_EQ(cad()->TabLogin->DBEditDataCad->text(), QStringLiteral("10/03/2026"));
  EXPECT_EQ(cad()->TabLogin->DBEditDthAlter->text(), QStringLiteral("10/03/2026 14:35:07"));

  // A second save, a day later on the server: only the change and dth_alter.
  const QString antes = linha(codigo, {QStringLiteral("numero"), QStringLiteral("inativo"), QStringLiteral("dth_alter")});
  // The two clocks move by different amounts to show which one supplies what: the server's day
  // goes from 10 to 11 March, and 60 seconds take the workstation from 14:35:07 to 14:36:07.
  sessao.serverDate(test::kDataServidor.addDays(1));
  relogio.advanceSeconds(60);
  digitar(QStringLiteral("numero"), QStringLiteral("11"));
  // The second click takes the mark off again, so the stored value goes from 1 back to 0.
  clicarInativar();
  tecla(Qt::Key_F2);
  ASSERT_EQ(avisos().size(), 2);
  EXPECT_EQ(avisos().back(), test::kSalvo);
  EXPECT_EQ(gravado(codigo, QStringLiteral("numero")), QStringLiteral("11"));
  EXPECT_EQ(gravado(codigo, QStringLiteral("inativo")), QStringLiteral("0"));
  EXPECT_EQ(gravado(codigo, QStringLiteral("dth_alter")), QStringLiteral("2026-03-11 14:36:07"));
  EXPECT_EQ(linha(codigo, {QStringLiteral("numero"), QStringLiteral("inativo"), QStringLiteral("dth_alter")}), antes)
      << "data_cad and every other column as they were";
  // The database already holds one servant when a test begins, so the saved one makes two. The
  // other tests expect 1 when nothing was stored.
  EXPECT_EQ(servidores(), 2);
}

TEST_F(Salvar, the_name_is_required_and_nothing_is_written_without_it) {
  abrir();
  clicar(cad()->btNovo);
  digitar(QStringLiteral("rgie"), QStringLiteral("123"));
  // The first round leaves the name untouched and the second types three blanks, and both must be
  // refused alike. The prompts are cleared in each round so that the list holds just that round's
  // notice.
  for (const QString& nome : {QString(), QStringLiteral("   ")}) {
    if (!nome.isEmpty()) digitar(QStringLiteral("nome"), nome);
    prompts.clear();
    tecla(Qt::Key_F2);
    EXPECT_EQ(avisos(), QStringList{QStringLiteral("Informe o Nome")});
    EXPECT_EQ(servidores(), 1);
    EXPECT_TRUE(cad()->btSalvar->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), cad()->DBEditNome);
    // The refusal leaves the insert open, which is why the rgie typed before both refusals is
    // still there to be stored with JOANA.
    EXPECT_EQ(estado(), db::Dataset::State::Inserting);
  }
  digitar(QStringLiteral("nome"), QStringLiteral("JOANA"));
  tecla(Qt::Key_F2);
  EXPECT_EQ(avisos().back(), test::kSalvo);
  EXPECT_EQ(gravado(codigoDe(QStringLiteral("JOANA")), QStringLiteral("rgie")), QStringLiteral("123"));
}

struct ApelidoCaso {
  const char* name;
  QString nome;
  // Null and blank are different cases: a null value skips the typing, while two blanks are really
  // typed and must then count as empty.
  QString digitado;  // typed into "Apelido / Usuário *"; null: left alone
  QString gravado;
};
void PrintTo(const ApelidoCaso& c, std::ostream* os) { *os << c.name; }

class Apelido : public Salvar, public ::testing::WithParamInterface<ApelidoCaso> {};

// Checks the table and the login tab, since a user name filled in during the save has to appear on
// the screen as well.
TEST_P(Apelido, an_empty_user_name_is_the_first_fifteen_characters_of_the_name) {
  abrir();
  clicar(cad()->btNovo);
  digitar(QStringLiteral("nome"), GetParam().nome);
  if (!GetParam().digitado.isNull()) digitar(QStringLiteral("apelido"), GetParam().digitado);
  tecla(Qt::Key_F2);
  ASSERT_EQ(avisos(), QStringList{test::kSalvo});
  EXPECT_EQ(gravado(codigoDe(GetParam().nome), QStringLiteral("apelido")), GetParam().gravado);
  EXPECT_EQ(cad()->TabLogin->DBEditApelido->text(), GetParam().gravado);
}

// MARIA (5), a blank and APARECIDA (9) make exactly fifteen, and PEDRO ALVARES C is fifteen with
// its two blanks. The emoji is the fifteenth character after fourteen letters but takes two UTF-16
// units, so a cut at fifteen units would leave half of it. There is no name generator here, so
// PrintTo is what identifies a case in the output.
INSTANTIATE_TEST_SUITE_P(
    Staff, Apelido,
    ::testing::Values(
        ApelidoCaso{"a_name_of_ten_is_copied_whole", QStringLiteral("ANA SOUZA1"), {}, QStringLiteral("ANA SOUZA1")},
        ApelidoCaso{"a_name_of_forty_gives_fifteen", QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA LIMA"), {},
                    QStringLiteral("MARIA APARECIDA")},
        ApelidoCaso{"an_emoji_at_the_fifteenth_place_stays_whole", QStringLiteral("ABCDEFGHIJKLMN😀XYZ"), {},
                    QStringLiteral("ABCDEFGHIJKLMN😀")},
        ApelidoCaso{"blanks_count_as_empty", QStringLiteral("PEDRO ALVARES CABRAL"), QStringLiteral("  "),
                    QStringLiteral("PEDRO ALVARES C")},
        ApelidoCaso{"a_typed_user_name_is_kept", QStringLiteral("PEDRO ALVARES CABRAL"), QStringLiteral("CABRAL"),
                    QStringLiteral("CABRAL")}));

// The pending edit is dropped silently: no notice appears, the row keeps LUIZ, and the dataset
// ends open but empty with the code box writable again.
TEST_F(Salvar, novo_drops_a_pending_change_without_asking_and_readies_a_new_servant) {
  const int codigo = servidor(QStringLiteral("LUIZ"));
  abrir();
  carregar(codigo);
  digitar(QStringLiteral("nome"), QStringLiteral("LUIZ ALTERADO"));
  // Makes sure there is a pending change to lose, as otherwise the test would prove nothing.
  ASSERT_EQ(estado(), db::Dataset::State::Editing);
  tecla(Qt::Key_F5);
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_EQ(gravado(codigo, QStringLiteral("nome")), QStringLiteral("LUIZ"));
  EXPECT_TRUE(frm->Dados->sqlServidores->isOpen() && frm->Dados->sqlServidores->isEmpty());
  EXPECT_EQ(cad()->PageDados->currentWidget(), cad()->TabLogin);
  EXPECT_EQ(QApplication::focusWidget(), cad()->DBEditNome);
  EXPECT_FALSE(cad()->DBEditCodigo->isReadOnly());
  EXPECT_NE(cad()->DBEditCodigo->palette().color(QPalette::Base), ui::kReadOnlyGrey);
  EXPECT_TRUE(cad()->DBEditNome->text().isEmpty());
}

// ---- The code box ----------------------------------------------------------------------------------------

TEST_F(Salvar, a_code_typed_after_novo_loads_that_servant_or_the_empty_result) {
  // The code box has two states. With a servant loaded it is read-only and grey, and Novo opens it
  // for a code, which is looked up when the focus leaves the box.
  const int codigo = servidor(QStringLiteral("RITA"));
  abrir();
  carregar(codigo);
  EXPECT_EQ(cad()->DBEditNome->text(), QStringLiteral("RITA"));
  EXPECT_EQ(QApplication::focusWidget(), cad()->DBEditNome);
  EXPECT_TRUE(cad()->DBEditCodigo->isReadOnly());
  EXPECT_EQ(cad()->DBEditCodigo->palette().color(QPalette::Base), ui::kReadOnlyGrey);
  EXPECT_EQ(estado(), db::Dataset::State::Browsing);

  clicar(cad()->btNovo);
  // Novo leaves the focus in the name, so the code box has to be clicked before typing.
  QTest::mouseClick(cad()->DBEditCodigo, Qt::LeftButton);
  QTest::keyClicks(cad()->DBEditCodigo, QStringLiteral("999999"));
  tecla(Qt::Key_Tab);
  EXPECT_TRUE(avisos().isEmpty());
  // An unknown code is not an error: no notice comes, the result is open and empty, and the code
  // box is cleared and locked again.
  EXPECT_TRUE(frm->Dados->sqlServidores->isOpen() && frm->Dados->sqlServidores->isEmpty());
  EXPECT_TRUE(cad()->DBEditCodigo->isReadOnly());
  EXPECT_TRUE(cad()->DBEditCodigo->text().isEmpty());
}

// The refused entries cover a letter, zero, a negative number, eleven digits that exceed a 32-bit
// integer (2147483647 at most), and a quote that must not reach the SQL.
TEST_F(Salvar, a_code_that_is_no_number_is_refused_and_never_stored) {
  abrir();
  for (const QString& typed : {QStringLiteral("12a"), QStringLiteral("0"), QStringLiteral("-5"),
                               QStringLiteral("99999999999"), QStringLiteral("'1")}) {
    SCOPED_TRACE(typed.toStdString());
    // From the second round on, Novo also has to clear the refused text that the previous round
    // left in the box.
    clicar(cad()->btNovo);
    prompts.clear();
    QTest::mouseClick(cad()->DBEditCodigo, Qt::LeftButton);
    test::typeText(cad()->DBEditCodigo, typed);
    tecla(Qt::Key_Tab);
    EXPECT_EQ(avisos(), QStringList{kCodigoInvalido});
    EXPECT_EQ(cad()->DBEditCodigo->text(), typed) << "kept for correcting";
    EXPECT_FALSE(cad()->DBEditCodigo->isReadOnly());
    EXPECT_EQ(estado(), db::Dataset::State::Browsing) << "nothing typed reached the record";
  }
  // The box still holds the last refused entry here. The save must ignore it, take the key from
  // the database and show that key instead.
  digitar(QStringLiteral("nome"), QStringLiteral("OTAVIO"));
  tecla(Qt::Key_F2);
  EXPECT_EQ(avisos().back(), test::kSalvo);
  const int codigo = codigoDe(QStringLiteral("OTAVIO"));
  EXPECT_GT(codigo, 0);
  EXPECT_EQ(cad()->DBEditCodigo->text(), QString::number(codigo)) << "the key the database assigned, shown";
  EXPECT_TRUE(cad()->DBEditCodigo->isReadOnly());
}

// ---- The tax number --------------------------------------------------------------------------------------

struct CpfCaso {
  const char* name;
  QString digitado;
  // Expected both in the box after Tab and in the column after the save; a refused number leaves
  // both empty.
  QString gravado;
  QString mensagem;  // the message dialog's text, empty for none
};
void PrintTo(const CpfCaso& c, std::ostream* os) { *os << c.name; }

// Compared character by character with the dialog's text, so the carriage return in the middle
// belongs to it.
const QString kTamanho = QStringLiteral("O CPF Tem 11 nº e CNPJ Tem 14 nº.\rInforme o Total de Caracteres Correspondente");

class Cpf : public Salvar, public ::testing::WithParamInterface<CpfCaso> {};

// The box does its work when the focus leaves it, before F2 is pressed. A refused number empties
// the box but does not hold up the servant, who is saved without one.
TEST_P(Cpf, leaving_the_box_while_editing_keeps_the_digits_punctuated_or_nothing) {
  abrir();
  clicar(cad()->btNovo);
  digitar(QStringLiteral("nome"), QStringLiteral("CIDA"));
  digitar(QStringLiteral("cnpjcpf"), GetParam().digitado);
  tecla(Qt::Key_Tab);
  EXPECT_EQ(cad()->DBEditCPFCNPJ->text(), GetParam().gravado);
  // These messages are recorded apart from the prompts that avisos() lists, so they are read
  // through textosMensagens().
  EXPECT_EQ(textosMensagens(), GetParam().mensagem.isEmpty() ? QStringList() : QStringList{GetParam().mensagem});
  tecla(Qt::Key_F2);
  EXPECT_EQ(gravado(codigoDe(QStringLiteral("CIDA")), QStringLiteral("cnpjcpf")), GetParam().gravado);
}

// Whatever is not a digit is dropped before counting: 5299822a4725 leaves the eleven digits
// 52998224725, which are then punctuated. Twelve digits fit neither length, and 52998224700 has
// the right length but ends in 00 where the check digits are 25.
INSTANTIATE_TEST_SUITE_P(
    Staff, Cpf,
    ::testing::Values(
        CpfCaso{"punctuated", QStringLiteral("529.982.247-25"), QStringLiteral("529.982.247-25"), {}},
        CpfCaso{"spaces_and_dashes", QStringLiteral(" 529 982-247 25 "), QStringLiteral("529.982.247-25"), {}},
        CpfCaso{"twelve_digits", QStringLiteral("529982247251"), QString(), kTamanho},
        CpfCaso{"a_letter_is_dropped", QStringLiteral("5299822a4725"), QStringLiteral("529.982.247-25"), {}},
        CpfCaso{"wrong_check_digits", QStringLiteral("52998224700"), QString(),
                QStringLiteral("CPF Inválido Por Favor Corrigir")},
        CpfCaso{"a_valid_cnpj", QStringLiteral("11222333000181"), QStringLiteral("11.222.333/0001-81"), {}}));

TEST_F(Salvar, the_tax_number_box_while_browsing_and_a_save_from_inside_it) {
  const int codigo = servidor(QStringLiteral("TEREZA"));
  // Written straight to the table with blanks, a form the box itself would have rewritten, so that
  // any reformatting while browsing would show.
  sql(QStringLiteral("update servidores set cnpjcpf='529 982 247 25' where codigo=:c"), {{"c", Param::integer(codigo)}});
  abrir();
  carregar(codigo);
  digitar(QStringLiteral("rgie"), QString());  // just passing through: Ctrl+A and Delete on an empty box
  // Emptying a box that is already empty must not start an edit, or the next step would not be
  // testing the browsing state.
  ASSERT_EQ(estado(), db::Dataset::State::Browsing);
  QTest::mouseClick(cad()->DBEditCPFCNPJ, Qt::LeftButton);
  tecla(Qt::Key_Tab);
  EXPECT_EQ(cad()->DBEditCPFCNPJ->text(), QStringLiteral("529 982 247 25")) << "browsing: left alone";
  EXPECT_EQ(estado(), db::Dataset::State::Browsing);
  EXPECT_TRUE(mensagens.mensagens().empty());

  // F2 with the focus still in the box: it hands its number over, cleaned, before the save.
  digitar(QStringLiteral("cnpjcpf"), QStringLiteral("11222333000181"));
  tecla(Qt::Key_F2);
  EXPECT_EQ(avisos(), QStringList{test::kSalvo});
  EXPECT_EQ(gravado(codigo, QStringLiteral("cnpjcpf")), QStringLiteral("11.222.333/0001-81"));
  EXPECT_EQ(QApplication::focusWidget(), cad()->DBEditNome);
}

// ---- Deleting -------------------------------------------------------------------------------------------

TEST_F(Salvar, deleting_asks_and_no_keeps_the_servant) {
  const int codigo = servidor(QStringLiteral("IVO"));
  abrir();
  carregar(codigo);
  // The answer is set before the click because the question is asked and answered while the click
  // is still being handled.
  prompts.answerNo();
  clicar(cad()->BtExcluir);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Confirmation);
  EXPECT_EQ(prompts.prompts()[0].title, QStringLiteral("Atenção"));
  EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("Deseja Excluir Este Registro?"));
  // No has to leave both the row and the loaded record alone, so the table and the screen are
  // checked separately.
  EXPECT_EQ(gravado(codigo, QStringLiteral("nome")), QStringLiteral("IVO"));
  EXPECT_EQ(cad()->DBEditNome->text(), QStringLiteral("IVO"));
}

// After the deletion the screen must be in the state that Novo leaves: open empty result, login
// tab in front, focus in an empty name.
TEST_F(Salvar, yes_deletes_the_servant_and_readies_a_new_one) {
  const int codigo = servidor(QStringLiteral("IVO"));
  abrir();
  carregar(codigo);
  prompts.answerYes();
  clicar(cad()->BtExcluir);
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from servidores where codigo=:c"), {{"c", Param::integer(codigo)}}).toInt(), 0);
  EXPECT_TRUE(frm->Dados->sqlServidores->isOpen() && frm->Dados->sqlServidores->isEmpty());
  EXPECT_EQ(cad()->PageDados->currentWidget(), cad()->TabLogin);
  EXPECT_EQ(QApplication::focusWidget(), cad()->DBEditNome);
  EXPECT_TRUE(cad()->DBEditNome->text().isEmpty());
  EXPECT_EQ(prompts.prompts().size(), 1u) << "no other box";
}

// Yes is answered both times, so it is the missing stored row, not the answer, that prevents a
// deletion. The record being inserted must survive with its text and stay ready to save.
TEST_F(Salvar, an_unsaved_record_or_nothing_loaded_deletes_nothing) {
  abrir();
  prompts.answerYes();
  clicar(cad()->BtExcluir);  // nothing loaded: asked, then nothing
  clicar(cad()->btNovo);
  digitar(QStringLiteral("nome"), QStringLiteral("NAO GRAVADO"));
  prompts.answerYes();
  clicar(cad()->BtExcluir);
  EXPECT_EQ(prompts.prompts().size(), 2u) << "two questions, no notice";
  EXPECT_EQ(servidores(), 1);
  EXPECT_EQ(estado(), db::Dataset::State::Inserting);
  EXPECT_EQ(cad()->DBEditNome->text(), QStringLiteral("NAO GRAVADO"));
  EXPECT_TRUE(cad()->btSalvar->isEnabled());
}

struct UsoCaso {
  const char* name;
  // Run with the servant's code bound to :c, so each statement must use that parameter once the
  // servant exists.
  QString sql;  // a row that refers to the servant :c
};
void PrintTo(const UsoCaso& c, std::ostream* os) { *os << c.name; }

class Referenciado : public Salvar, public ::testing::WithParamInterface<UsoCaso> {};

// The user agrees to the deletion and the refusal comes afterwards, with the record still loaded
// under the same code.
TEST_P(Referenciado, a_servant_still_referred_to_stays_with_the_message) {
  const int codigo = servidor(QStringLiteral("VERA"));
  sql(GetParam().sql, {{"c", Param::integer(codigo)}});
  abrir();
  carregar(codigo);
  prompts.answerYes();
  clicar(cad()->BtExcluir);
  // The confirmation is in the list too, since avisos() returns the prompts of either kind in the
  // order they appeared.
  EXPECT_EQ(avisos(), (QStringList{QStringLiteral("Deseja Excluir Este Registro?"), test::kNaoExclui}));
  EXPECT_EQ(gravado(codigo, QStringLiteral("nome")), QStringLiteral("VERA"));
  EXPECT_EQ(cad()->DBEditNome->text(), QStringLiteral("VERA"));
  EXPECT_EQ(frm->Dados->Codigo(), codigo);
}

// One case for each referring table. Each names its column differently (idsvr, idserv, idfunc), so
// a new table needs its own statement.
INSTANTIATE_TEST_SUITE_P(
    Staff, Referenciado,
    ::testing::Values(UsoCaso{"filed_documents", QStringLiteral("insert into docs (idsvr, nome, ext) values (:c, 'RG', '.pdf')")},
                      UsoCaso{"notes", QStringLiteral("insert into servidor_historico (idserv, texto) values (:c, 'nota')")},
                      UsoCaso{"rights", QStringLiteral("insert into acessos (idfunc, idform, abrir) values (:c, 'frmCargo', true)")}));

// ---- Several screens, lost servers, rows gone ---------------------------------------------------------------

TEST_F(Salvar, two_screens_on_one_servant_both_write_and_the_later_save_wins) {
  // The fixture's helpers act on whichever screen frm holds, so the two screens take turns in it.
  // Both load the servant before either saves, which makes the second screen's copy out of date by
  // the time it writes.
  const int codigo = servidor(QStringLiteral("ZECA"));
  abrir();
  auto primeira = std::move(frm);
  abrir();
  auto segunda = std::move(frm);

  frm = std::move(primeira);
  carregar(codigo);
  digitar(QStringLiteral("nome"), QStringLiteral("ZECA DA PRIMEIRA"));
  digitar(QStringLiteral("numero"), QStringLiteral("1"));
  primeira = std::move(frm);

  frm = std::move(segunda);
  carregar(codigo);
  digitar(QStringLiteral("nome"), QStringLiteral("ZECA DA SEGUNDA"));

  // The first swap puts the first screen in frm for its F2, and the second swap brings the other
  // one back for the later save.
  std::swap(frm, primeira);
  tecla(Qt::Key_F2);
  std::swap(frm, primeira);
  tecla(Qt::Key_F2);
  EXPECT_EQ(avisos(), (QStringList{test::kSalvo, test::kSalvo}));
  EXPECT_EQ(gravado(codigo, QStringLiteral("nome")), QStringLiteral("ZECA DA SEGUNDA"));
  // The second screen changed only nome, so its update leaves alone the 1 that the first screen
  // had just stored.
  EXPECT_EQ(gravado(codigo, QStringLiteral("numero")), QStringLiteral("1")) << "each writes what it changed";
  EXPECT_EQ(primeira->TabCadastro->DBEditNome->text(), QStringLiteral("ZECA DA PRIMEIRA")) << "nothing coordinates them";
}

// Covers the whole path of a lost insert: the notice, the return of the typed text and the chosen
// job, and a second save that must leave exactly one row.
TEST_F(Salvar, the_server_lost_during_a_save_keeps_every_entry_and_the_next_save_stores_one_row) {
  const int motorista = inserir(QStringLiteral("cargo"), QStringLiteral("MOTORISTA"));
  // The connection ends in the middle of the insert, before anything is stored.
  sql(QStringLiteral("create function corta() returns trigger language plpgsql as $$ begin "
                     "perform pg_terminate_backend(pg_backend_pid()); return new; end $$"));
  // Fires on inserts only, so the reads that follow the reconnection are not cut off as well.
  sql(QStringLiteral("create trigger corta before insert on servidores for each row execute function corta()"));
  abrir();
  clicar(cad()->btNovo);
  digitar(QStringLiteral("nome"), QStringLiteral("SOBREVIVENTE"));
  digitar(QStringLiteral("rgie"), QStringLiteral("RG 77"));
  escolher("idcargo", 1);
  tecla(Qt::Key_F2);
  // The connection is back at once: the clerk is told that nothing was stored, and what was typed
  // comes back with it, ready to be saved again.
  ASSERT_TRUE(test::waitFor([&] { return !avisos().isEmpty(); }));
  EXPECT_EQ(avisos(), QStringList{ui::DataSource::lostWriteText(db::LostWrite::Kind::Insert,
                                                                db::WriteOutcome::NotStored)});
  ASSERT_TRUE(test::waitFor([&] { return cad()->DBEditNome->text() == QLatin1String("SOBREVIVENTE"); }));
  EXPECT_EQ(cad()->DBEditRG->text(), QStringLiteral("RG 77"));
  // Waited for separately, because the combo can show the job's name only once its list has been
  // read again over the new connection.
  EXPECT_TRUE(test::waitFor([&] {
    return controle<QComboBox>(QStringLiteral("idcargo"))->currentText() == QLatin1String("MOTORISTA");
  }));
  EXPECT_TRUE(cad()->btSalvar->isEnabled());
  EXPECT_EQ(contarNome(QStringLiteral("SOBREVIVENTE")), 0);

  // Has to go before the second F2, which would otherwise lose its connection in the same way.
  sql(QStringLiteral("drop trigger corta on servidores"));
  tecla(Qt::Key_F2);
  EXPECT_EQ(avisos().back(), test::kSalvo);
  EXPECT_EQ(contarNome(QStringLiteral("SOBREVIVENTE")), 1);
  const int codigo = codigoDe(QStringLiteral("SOBREVIVENTE"));
  EXPECT_EQ(gravado(codigo, QStringLiteral("rgie")), QStringLiteral("RG 77"));
  EXPECT_EQ(gravado(codigo, QStringLiteral("idcargo")), QString::number(motorista));
  // Twelve characters are under the limit of fifteen, so the user name is the whole name.
  EXPECT_EQ(gravado(codigo, QStringLiteral("apelido")), QStringLiteral("SOBREVIVENTE"));
  EXPECT_EQ(cad()->DBEditCodigo->text(), QString::number(codigo));
  EXPECT_TRUE(test::waitFor([&] {
    return controle<QComboBox>(QStringLiteral("idcargo"))->currentText() == QLatin1String("MOTORISTA");
  })) << "the lists come back with the connection";
}

// The connection holds here, unlike in the tests of a lost one, where a row found missing after
// the reconnection can be saved again as a new servant. Here the update finds no row and must be
// refused, not turned into an insert.
TEST_F(Salvar, a_servant_deleted_elsewhere_and_saved_again_is_refused_with_the_entries_kept) {
  const int codigo = servidor(QStringLiteral("SUMIDO"));
  abrir();
  carregar(codigo);
  digitar(QStringLiteral("nome"), QStringLiteral("SUMIDO ALTERADO"));
  sql(QStringLiteral("delete from servidores where codigo=:c"), {{"c", Param::integer(codigo)}});
  tecla(Qt::Key_F2);
  ASSERT_EQ(avisos().size(), 1u);
  // Only the beginning is fixed, as the notice may go on after it.
  EXPECT_TRUE(avisos()[0].startsWith(test::kErroSalvar)) << avisos()[0].toStdString();
  EXPECT_EQ(cad()->DBEditNome->text(), QStringLiteral("SUMIDO ALTERADO"));
  EXPECT_TRUE(cad()->btSalvar->isEnabled());
  EXPECT_EQ(servidores(), 1) << "nothing stored in its place";
}

// ---- Bad input ----------------------------------------------------------------------------------------------

TEST_F(Salvar, text_longer_than_its_column_is_stopped_or_cut) {
  abrir();
  clicar(cad()->btNovo);
  digitar(QStringLiteral("nome"), QString(105, QLatin1Char('N')));
  EXPECT_EQ(cad()->DBEditNome->text(), QString(100, QLatin1Char('N'))) << "typing stops at the column's length";
  // The letter changes at 150, so a result of one hundred A shows that the beginning of the paste
  // was kept, not the end.
  const QString colado = QString(150, QLatin1Char('A')) + QString(150, QLatin1Char('B'));
  QApplication::clipboard()->setText(colado);
  // Confirms that the clipboard took the text, so that a failure further down points to the box.
  ASSERT_EQ(QApplication::clipboard()->text(), colado);
  // The box is already full, so the text has to be selected for the paste to replace it; with
  // nothing selected there would be no room.
  QTest::keyClick(cad()->DBEditNome, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(cad()->DBEditNome, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(cad()->DBEditNome->text(), QString(100, QLatin1Char('A'))) << "a paste is cut to fit";
  // One letter too many for a column of two, and the row must hold SP.
  digitar(QStringLiteral("uf"), QStringLiteral("SPX"));
  tecla(Qt::Key_F2);
  ASSERT_EQ(avisos(), QStringList{test::kSalvo});
  const int codigo = codigoDe(QString(100, QLatin1Char('A')));
  EXPECT_EQ(gravado(codigo, QStringLiteral("uf")), QStringLiteral("SP"));
  EXPECT_EQ(gravado(codigo, QStringLiteral("apelido")), QString(15, QLatin1Char('A')));
}

// A pasted NUL would have the name stored cut short at it, with the success message.
TEST_F(Salvar, a_pasted_nul_never_cuts_what_is_stored) {
  abrir();
  clicar(cad()->btNovo);
  // A QString carries its own length, so the NUL stays in the middle of the text and does not end
  // it. The assertion on the clipboard shows that it got that far.
  const QString colado = QStringLiteral("ANTES") + QChar(0) + QStringLiteral("DEPOIS");
  QApplication::clipboard()->setText(colado);
  ASSERT_EQ(QApplication::clipboard()->text(), colado);
  QTest::mouseClick(cad()->DBEditNome, Qt::LeftButton);
  QTest::keyClick(cad()->DBEditNome, Qt::Key_V, Qt::ControlModifier);
  // Only the NUL is dropped and the two halves join, so a text cut at it (ANTES) would be told
  // apart both here and in the table.
  EXPECT_EQ(cad()->DBEditNome->text(), QStringLiteral("ANTESDEPOIS"));
  tecla(Qt::Key_F2);
  ASSERT_EQ(avisos(), QStringList{test::kSalvo});
  EXPECT_EQ(codigoDe(QStringLiteral("ANTESDEPOIS")) > 0, true) << "stored whole";
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from servidores where nome = 'ANTES'")).toInt(), 0);
}

// Types the same awkward text into each free text column and expects it back unchanged. The dates,
// the salary and the tax number are left out because they are rewritten on entry.
TEST_F(Salvar, quotes_backslashes_accents_and_emoji_are_stored_as_typed_in_every_text_box) {
  const QString valor = QStringLiteral("O'B \"😀\" ç\\");  // ten characters
  const QStringList colunas{"nome",    "estadocivil", "admatricula", "adportaria",   "deportaria",  "adcontrato",
                            "endereco", "numero",     "cep",         "bairro",       "cidade",      "uf",
                            "rgie",    "ctps",        "cnh",         "pispasep",     "fone1",       "email1",
                            "fone2",   "email2",      "pai",         "mae",          "naturalde",   "titulo_elei",
                            "zona_vota", "seção_vota", "conta_agencia", "conta_numero", "banco",    "apelido"};
  abrir();
  clicar(cad()->btNovo);
  // Cuts a text to a number of characters, counting a surrogate pair as one, as the database
  // counts. With a limit of 6 the value ends just after the emoji: six characters in seven UTF-16
  // units. When a high surrogate is met, the inner ++i takes its other half without counting it.
  const auto cabe = [](const QString& texto, int limite) {
    QString out;
    int n = 0;
    for (qsizetype i = 0; i < texto.size() && n < limite; ++i, ++n) {
      out += texto.at(i);
      if (texto.at(i).isHighSurrogate()) out += texto.at(++i);
    }
    return out;
  };
  std::map<QString, QString> esperado;
  for (const QString& c : colunas) {
    const int limite = frm->Dados->sqlServidores->fieldLength(c);
    // Two characters of the common value would be just O and the quote, so uf gets a text of its
    // own to have an emoji at its limit.
    esperado[c] = c == QLatin1String("uf") ? QStringLiteral("'😀") : cabe(valor, limite);
    digitar(c, esperado[c]);
  }
  tecla(Qt::Key_F2);
  ASSERT_EQ(avisos(), QStringList{test::kSalvo});
  const int codigo = codigoDe(esperado[QStringLiteral("nome")]);
  ASSERT_GT(codigo, 0);
  for (const auto& [c, v] : esperado) EXPECT_EQ(gravado(codigo, c), v) << c.toStdString();
}

// ---- Columns, lookups and lists ----------------------------------------------------------------------------

TEST_F(Salvar, the_columns_no_control_shows_are_written_back_unchanged) {
  // These columns are filled directly in the table because the screen has no control for them, and
  // a save that rebuilt the row from its controls would blank them.
  const int codigo = servidor(QStringLiteral("OCULTO"));
  sql(QStringLiteral("update servidores set comissao=12.34, nascidoem='X', escolaridade='Y', observacao='Z', "
                     "sexo='F', senha='$2b$12$abc', imagem='\\x0102'::bytea where codigo=:c"),
      {{"c", Param::integer(codigo)}});
  // The columns this save may write: the typed name, the user name filled in from it when empty,
  // and the change stamp. They are left out of both snapshots.
  const QStringList escritas{QStringLiteral("nome"), QStringLiteral("apelido"), QStringLiteral("dth_alter")};
  const QString antes = linha(codigo, escritas);
  abrir();
  carregar(codigo);
  digitar(QStringLiteral("nome"), QStringLiteral("OCULTO NOVO"));
  tecla(Qt::Key_F2);
  ASSERT_EQ(avisos(), QStringList{test::kSalvo});
  EXPECT_EQ(linha(codigo, escritas), antes);
  EXPECT_EQ(gravado(codigo, QStringLiteral("data_cad")), QString()) << "not a new record: no creation date";
}

// Each lookup name must find its row through the matching key column, and must follow the record
// as it is edited, before any save.
TEST_F(Salvar, the_four_lookup_fields_read_by_name_from_the_record) {
  const int saude = inserir(QStringLiteral("secretaria"), QStringLiteral("SAUDE"));
  const int obras = inserir(QStringLiteral("secretaria"), QStringLiteral("OBRAS"));
  const int vigia = inserir(QStringLiteral("cargo"), QStringLiteral("VIGIA"));
  inserir(QStringLiteral("cargo"), QStringLiteral("PORTEIRO"));
  const int ti = inserir(QStringLiteral("setor"), QStringLiteral("TI"));
  const int codigo = servidor(QStringLiteral("LOOK"));
  sql(QStringLiteral("update servidores set idcargo=:a, idsetor=:b, idsecr=:s, idsecr_atuacao=:o where codigo=:c"),
      {{"a", Param::integer(vigia)}, {"b", Param::integer(ti)}, {"s", Param::integer(saude)},
       {"o", Param::integer(obras)}, {"c", Param::integer(codigo)}});
  abrir();
  carregar(codigo);
  const staff::TServidorDados& d = *frm->Dados;
  EXPECT_EQ(d.Campo(QStringLiteral("SelecaoCargo")).toString(), QStringLiteral("VIGIA"));
  EXPECT_EQ(d.Campo(QStringLiteral("SelecaoSetor")).toString(), QStringLiteral("TI"));
  EXPECT_EQ(d.Campo(QStringLiteral("SelecaoSecretaria")).toString(), QStringLiteral("SAUDE"));
  EXPECT_EQ(d.Campo(QStringLiteral("Selecao_Secatuacao")).toString(), QStringLiteral("OBRAS"));
  EXPECT_EQ(controle<QComboBox>(QStringLiteral("idsecr_atuacao"))->currentText(), QStringLiteral("OBRAS"));
  // PORTEIRO was inserted after VIGIA and index 0 comes before both, so it is at index 2.
  escolher("idcargo", 2);
  EXPECT_EQ(d.Campo(QStringLiteral("SelecaoCargo")).toString(), QStringLiteral("PORTEIRO")) << "as being edited";
  QTest::keyClick(controle(QStringLiteral("idsetor")), Qt::Key_Delete);
  EXPECT_TRUE(d.Campo(QStringLiteral("SelecaoSetor")).isNull());
  // A lookup with no key gives a null value, but an unknown name must give an invalid one.
  // isNull() is true for both, so isValid() is what tells them apart.
  EXPECT_FALSE(d.Campo(QStringLiteral("SelecaoNada")).isValid());
  EXPECT_EQ(d.Campo(QStringLiteral("nome")).toString(), QStringLiteral("LOOK"));
}

TEST_F(Salvar, a_job_title_added_from_the_cargo_button_is_offered_at_once) {
  // The button opens another screen, which needs rights of its own: one to open it and one to add
  // to it.
  conceder(usuario, QStringLiteral("frmCargo"), {core::Acao::Abrir, core::Acao::Alterar});
  inserir(QStringLiteral("cargo"), QStringLiteral("MOTORISTA"));
  abrir();
  clicar(cad()->btNovo);
  digitar(QStringLiteral("nome"), QStringLiteral("CARLOS"));
  test::ModalHelper modal;
  // Registered before the button is clicked, because that click does not return until the dialog
  // closes. The steps run inside the dialog's own event loop, and f->close() lets the click
  // finish.
  modal.then<registries::TfrmCargo>([](registries::TfrmCargo* f) {
    f->activateWindow();
    // Key presses and focus checks depend on the active window, so the dialog has to be active
    // before it is used.
    ASSERT_TRUE(test::waitFor([f] { return QApplication::activeWindow() == f; }));
    QTest::mouseClick(f->btNovo, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), f->DBEditNome) << "the registry's Novo puts the focus in its name";
    QTest::keyClicks(f->DBEditNome, QStringLiteral("VIGIA"));
    QTest::keyClick(f->DBEditNome, Qt::Key_F2);
    f->close();
  });
  clicar(cad()->btCargo);
  ASSERT_TRUE(modal.waitDone());
  auto* cargo = controle<QComboBox>(QStringLiteral("idcargo"));
  // The entry at index 0, MOTORISTA and the new VIGIA, which puts VIGIA at index 2.
  ASSERT_EQ(cargo->count(), 3);
  EXPECT_EQ(cargo->itemText(2), QStringLiteral("VIGIA"));
  EXPECT_EQ(cad()->DBEditNome->text(), QStringLiteral("CARLOS")) << "the record being typed is kept";
  // CARLOS has not been saved yet, so this one notice shows that opening the registry did not save
  // or discard the record in progress.
  EXPECT_EQ(avisos(), QStringList{QStringLiteral("Dados Salvos com Sucesso.")}) << "the registry's own save";
  escolher("idcargo", 2);
  tecla(Qt::Key_F2);
  EXPECT_EQ(avisos().back(), test::kSalvo);
  EXPECT_EQ(gravado(codigoDe(QStringLiteral("CARLOS")), QStringLiteral("idcargo")),
            scalar(QStringLiteral("select codigo::text from cargo where nome='VIGIA'")).toString());
}

}  // namespace
