// The print operation against a real database: template sync between the program folder and
// `relatorios`, loading, the data source, preview and designer mode.
#include "platform/report/preview/preview.h"
#include "platform/report/engine/reporterror.h"
#include "reports/fontedados.h"
#include "reports/impressao.h"
#include "platform/report/designer/designer.h"

#include <QListWidget>
#include "support/files.h"
#include "support/modal_helper.h"
#include "support/prompt_recorder.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velorin::reports {
namespace {

using db::Param;

using test::readFile;
using test::writeFile;

// The one date fills both datanasc and data_cad. The parameter keys are upper case and the
// placeholders lower case, so the insert relies on names being matched without regard to case.
void addServant(test::DbTest&, db::Session& s, const QString& nome, const QDate& nascimento) {
  s.exec(QStringLiteral("insert into servidores (nome, fone1, datanasc, ctps, rgie, data_cad) values (:n, :f, :d, 'C1', 'R1', :d)"),
         {{QStringLiteral("N"), Param::text(nome)}, {QStringLiteral("F"), Param::text(QStringLiteral("(38) 3221-0000"))},
          {QStringLiteral("D"), Param::date(nascimento)}});
}

// Runs TImpressao on a temporary program folder and collects what it would preview, so a print
// finishes without a window. Tests that need the real dialogs build a TImpressao of their own with
// no callback set.
class Impressao : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked about here
    // before the session is used.
    if (IsSkipped()) return;
    ASSERT_TRUE(pasta.isValid());
    impressao = std::make_unique<TImpressao>(*session, pasta.path());
    impressao->setVisualizador([this](const report::PreparedReport& pages, const QString& titulo, QWidget*) {
      shown.push_back(pages);
      titles << titulo;
    });
  }
  // Puts the row of one template into a known state, replacing what was there. An invalid variant
  // leaves no row, a null one would leave a row with a NULL arquivo, and anything else is stored
  // as bytes.
  void storeRow(int codigo, const QVariant& bytes) {
    // Deleting first lets the insert work whether or not the code already had a row, and is the
    // whole job when the variant is invalid.
    sql(QStringLiteral("delete from relatorios where codigo=:c"), {{QStringLiteral("c"), Param::integer(codigo)}});
    if (bytes.isValid())
      sql(QStringLiteral("insert into relatorios (codigo, arquivo) values (:c, :a)"),
          {{QStringLiteral("c"), Param::integer(codigo)},
           {QStringLiteral("a"), bytes.isNull() ? Param::null() : Param::bytes(bytes.toByteArray())}});
  }
  // Tells a missing row from a row whose arquivo is NULL: the first gives a marker text, the
  // second the null value read from the column.
  QVariant storedRow(int codigo) {
    const db::Result r = sql(QStringLiteral("select arquivo from relatorios where codigo=:c"),
                             {{QStringLiteral("c"), Param::integer(codigo)}});
    if (r.rowCount() == 0) return QStringLiteral("<sem linha>");
    return r.value(0, 0);
  }
  // PostgreSQL's xmin is the transaction that wrote the current version of the row. It changes
  // even when an update stores identical bytes, which comparing arquivo would not reveal.
  QString rowVersion(int codigo) {
    return scalar(QStringLiteral("select xmin::text from relatorios where codigo=:c"),
                  {{QStringLiteral("c"), Param::integer(codigo)}}).toString();
  }
  QString file(const char* name) const { return pasta.filePath(QString::fromLatin1(name)); }

  QTemporaryDir pasta;
  // Records the messages shown to the user, so tests can check both their wording and that a quiet
  // path stayed quiet.
  test::PromptRecorder prompts;
  std::unique_ptr<TImpressao> impressao;
  // One entry per print that reached the preview, in order. Its size tells whether a print got
  // that far, and titles runs parallel to it.
  std::vector<report::PreparedReport> shown;
  QStringList titles;
};

// ---- SincronizaModelo ------------------------------------------------------------------------

enum class Row { Stored, Null, Missing };
// What a file or a row holds in the end: the local template, the stored bytes, or nothing.
enum class Holds { Local, Stored, Empty, Null, NoRow };
// A starting state of file and row with the state expected after the sync. rowWritten says whether
// an existing row gets a new version; it isn't compared when the row was missing, as there is no
// earlier version to compare with.
struct SyncCase {
  const char* name;
  bool filePresent;
  Row row;
  Holds fileAfter;
  Holds rowAfter;
  bool rowWritten;
};
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

// A template that loads, other than the shipped one.
QByteArray localTemplate() {
  // Only a label changes, so the template still loads but its bytes differ from the shipped ones.
  // A comparison can then tell which of the two was used.
  QByteArray t = ModeloPadrao(3);
  t.replace("Aniversariantes listados", "Total no período");
  return t;
}

class Sincroniza : public Impressao, public ::testing::WithParamInterface<SyncCase> {};

// Sets up the file and the row, syncs once, then compares both with the table. The starting
// versions must be read after the setup, because the setup itself writes to the row.
TEST_P(Sincroniza, local_file_first) {
  const SyncCase& c = GetParam();
  // This is not a loadable template, yet the case without a local file expects exactly these bytes
  // on disk. The sync copies the stored content as it is; loading comes later, in Imprimir.
  const QByteArray stored("armazenado");
  if (c.row != Row::Missing) storeRow(3, c.row == Row::Stored ? QVariant(stored) : QVariant(QByteArray()));
  // The variant passed above holds an empty QByteArray, which Qt 6 does not count as null, so
  // storeRow wrote empty bytes. This update makes the column truly NULL.
  if (c.row == Row::Null) sql(QStringLiteral("update relatorios set arquivo=null where codigo=3"));
  if (c.row == Row::Missing) storeRow(3, QVariant());
  if (c.filePresent) writeFile(file("RelNiver.lrf"), localTemplate());
  const QString before = c.row == Row::Missing ? QString() : rowVersion(3);
  // The row of another code stands as a witness: a write that forgot its codigo condition would
  // change this version too.
  const QString otherBefore = rowVersion(1);

  // The sync returns the full path in the program folder, not the bare name it was given.
  EXPECT_EQ(impressao->SincronizaModelo(3, QStringLiteral("RelNiver.lrf")), file("RelNiver.lrf"));

  // Turns a table entry into the value to compare. NoRow uses the same marker text as storedRow,
  // so a missing row matches only a missing row.
  auto expected = [&](Holds h) -> QVariant {
    switch (h) {
      case Holds::Local: return localTemplate();
      case Holds::Stored: return stored;
      case Holds::Empty: return QByteArray("");
      case Holds::Null: return QVariant();
      case Holds::NoRow: return QStringLiteral("<sem linha>");
    }
    return {};
  };
  EXPECT_EQ(readFile(file("RelNiver.lrf")), expected(c.fileAfter).toByteArray());
  // Makes both sides comparable and readable in a failure message. Null is asked first, so a NULL
  // column gives <null> while empty bytes give an empty text; other bytes are shown as hex.
  auto describe = [](const QVariant& v) {
    if (v.isNull()) return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QString) return v.toString();
    return QString::fromLatin1(v.toByteArray().toHex());
  };
  EXPECT_EQ(describe(storedRow(3)), describe(expected(c.rowAfter)));
  // A row created by the sync has no earlier version, so only its content was checked above.
  if (c.row != Row::Missing) {
    EXPECT_EQ(rowVersion(3) != before, c.rowWritten);
  }
  // The other codes are never touched.
  EXPECT_EQ(rowVersion(1), otherBefore);
  EXPECT_TRUE(prompts.prompts().empty());
}

// The order of preference shows in the cases: a local file wins and goes into the row, without one
// the row fills the file, and with neither an empty file is made and the table is left alone.
INSTANTIATE_TEST_SUITE_P(
    Impressao, Sincroniza,
    ::testing::Values(
        SyncCase{"file_present_row_updated_with_its_bytes", true, Row::Stored, Holds::Local, Holds::Local, true},
        SyncCase{"no_file_created_from_the_row_row_untouched", false, Row::Stored, Holds::Stored, Holds::Stored,
                 false},
        SyncCase{"file_present_row_missing_row_stored_with_its_code", true, Row::Missing, Holds::Local, Holds::Local,
                 true},
        SyncCase{"neither_gives_an_empty_file", false, Row::Null, Holds::Empty, Holds::Null, false},
        SyncCase{"no_file_no_row_gives_an_empty_file_and_no_row", false, Row::Missing, Holds::Empty, Holds::NoRow,
                 false}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A local template that does not load is never shared: the stored one stays and is printed, and
// the damaged file is kept aside, not lost.
struct Danificado {
  const char* name;
  // A function rather than the bytes themselves, so ModeloPadrao is called when the test runs and
  // not while the parameters are being built.
  std::function<QByteArray()> bytes;
};
void PrintTo(const Danificado& d, std::ostream* os) { *os << d.name; }

class ModeloDanificado : public Impressao, public ::testing::WithParamInterface<Danificado> {};

// Follows one print with a bad local file and a good stored template. The row must keep its
// version, the local file must be replaced by the stored bytes, and the report must still come
// out.
TEST_P(ModeloDanificado, is_kept_aside_and_the_stored_template_is_printed) {
  storeRow(3, ModeloPadrao(3));
  const QByteArray damaged = GetParam().bytes();
  writeFile(file("RelNiver.lrf"), damaged);
  // The usual name for a kept file is already taken, so this print has to choose the next one,
  // ending in -2, instead of overwriting it.
  writeFile(file("RelNiver.lrf.danificado"), "de uma vez anterior");
  const QString before = rowVersion(3);
  addServant(*this, *session, QStringLiteral("Benedito Souza"), QDate(1975, 6, 10));
  db::Dataset dados(*session);
  dados.setSql(QStringLiteral(" select codigo,nome,fone1,datanasc,nome from  servidores"));
  dados.open();

  impressao->Imprimir(3, QStringLiteral("RelNiver.lrf"), dados, ModoImpressao::Visualizar);

  EXPECT_EQ(rowVersion(3), before) << "the stored template is untouched";
  EXPECT_EQ(storedRow(3).toByteArray(), ModeloPadrao(3));
  EXPECT_EQ(readFile(file("RelNiver.lrf")), ModeloPadrao(3));
  EXPECT_EQ(readFile(file("RelNiver.lrf.danificado")), "de uma vez anterior") << "a file kept earlier stays";
  ASSERT_EQ(shown.size(), 1u) << "printed with the stored template";
  EXPECT_TRUE(shown[0].find(QStringLiteral("Benedito Souza")).valid());
  // An empty local file is simply replaced by the stored template: no copy is kept and the user is
  // told nothing. The checks below apply only to files with content.
  if (damaged.isEmpty()) {
    EXPECT_FALSE(QFileInfo::exists(file("RelNiver.lrf.danificado-2"))) << "an empty file holds nothing to keep";
    EXPECT_TRUE(prompts.prompts().empty());
    return;
  }
  EXPECT_EQ(readFile(file("RelNiver.lrf.danificado-2")), damaged) << "kept under a name of its own";
  ASSERT_EQ(prompts.prompts().size(), 1u);
  // The message is checked at both ends. The reason between the parentheses varies with the kind
  // of damage and is left out.
  const QString aviso = prompts.prompts()[0].text;
  EXPECT_TRUE(aviso.startsWith(QStringLiteral("O modelo de relatório ") + QDir::toNativeSeparators(file("RelNiver.lrf")) +
                               QStringLiteral(" está danificado e não foi gravado no banco de dados (")))
      << aviso.toStdString();
  EXPECT_TRUE(aviso.endsWith(QStringLiteral(
      "Ele foi guardado como RelNiver.lrf.danificado-2, e a impressão usa o modelo armazenado.")))
      << aviso.toStdString();
}

// The last case gives its length because it contains a zero byte: five letters, the zero and one
// more byte make 7. Without the length, QByteArray would stop at the zero and keep only 5.
INSTANTIATE_TEST_SUITE_P(
    Impressao, ModeloDanificado,
    ::testing::Values(Danificado{"truncated", [] { return ModeloPadrao(3).left(ModeloPadrao(3).size() / 2); }},
                      Danificado{"empty", [] { return QByteArray(); }},
                      Danificado{"not_json", [] { return QByteArray("local\x00\xff", 7); }}),
    [](const auto& tc) { return std::string(tc.param.name); });

// With no local file and a NULL arquivo, the sync leaves an empty file. Imprimir then fails while
// loading it, before the preview, and the error text must carry the full path.
TEST_F(Impressao, empty_template_fails_the_load_naming_the_file_and_prints_nothing) {
  sql(QStringLiteral("update relatorios set arquivo=null where codigo=3"));
  db::Dataset dados(*session);
  dados.setSql(QStringLiteral("select codigo,nome,fone1,datanasc from servidores"));
  dados.open();
  try {
    impressao->Imprimir(3, QStringLiteral("RelNiver.lrf"), dados, ModoImpressao::Visualizar);
    // Reached only if Imprimir returns normally. Only ReportError is caught, so an exception of
    // another type also fails the test.
    FAIL() << "imprimiu um modelo vazio";
  } catch (const report::ReportError& e) {
    EXPECT_TRUE(e.text().contains(file("RelNiver.lrf"))) << e.text().toStdString();
  }
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(QFile::exists(file("RelNiver.lrf")));
}

// With nothing stored, a damaged local template gives way to an empty file that fails too; the
// prints after it never lose the file kept aside.
TEST_F(Impressao, a_damaged_template_kept_aside_survives_the_prints_after_it) {
  // With NULL stored there is no good template to fall back on, so each print in the loop ends in
  // an error.
  sql(QStringLiteral("update relatorios set arquivo=null where codigo=3"));
  const QByteArray meu = ModeloPadrao(3).left(ModeloPadrao(3).size() / 2);
  writeFile(file("RelNiver.lrf"), meu);
  db::Dataset dados(*session);
  dados.setSql(QStringLiteral("select codigo,nome,fone1,datanasc from servidores"));
  dados.open();
  // The first round moves the half template aside, warns and leaves an empty file. The second and
  // third find that empty file, which has nothing worth keeping, so there is neither a -2 copy nor
  // another message.
  for (int vez = 0; vez < 3; ++vez)
    EXPECT_THROW(impressao->Imprimir(3, QStringLiteral("RelNiver.lrf"), dados, ModoImpressao::Visualizar),
                 report::ReportError);
  EXPECT_EQ(readFile(file("RelNiver.lrf.danificado")), meu);
  EXPECT_FALSE(QFileInfo::exists(file("RelNiver.lrf.danificado-2")));
  EXPECT_EQ(prompts.prompts().size(), 1u) << "told once, when it was kept aside";
  EXPECT_TRUE(storedRow(3).isNull());
  EXPECT_TRUE(shown.empty());
}

TEST_F(Impressao, unusable_program_folder_is_an_error_and_nothing_is_printed) {
  // A "folder" that is a plain file cannot hold a template, even for root.
  writeFile(file("naopasta"), "x");
  TImpressao emArquivo(*session, file("naopasta"));
  bool printed = false;
  emArquivo.setVisualizador([&](const report::PreparedReport&, const QString&, QWidget*) { printed = true; });
  // Taken before the print to show that a failure on the folder side does not write to the stored
  // template.
  const QString before = rowVersion(1);
  db::Dataset dados(*session);
  dados.setSql(QStringLiteral("select * from servidores"));
  dados.open();
  EXPECT_THROW(emArquivo.Imprimir(1, QStringLiteral("Relservidores.lrf"), dados, ModoImpressao::Visualizar),
               report::ReportError);
  EXPECT_FALSE(printed);
  EXPECT_EQ(rowVersion(1), before);
}

TEST_F(Impressao, database_failure_ends_the_print_with_the_database_error) {
  // Makes the sync's own query fail. The error must arrive as DbError, and no file may be left
  // behind, since a later sync would take it for the local template.
  sql(QStringLiteral("drop table relatorios"));
  EXPECT_THROW(impressao->SincronizaModelo(1, QStringLiteral("Relservidores.lrf")), db::DbError);
  EXPECT_FALSE(QFile::exists(file("Relservidores.lrf")));
}

// ---- printing --------------------------------------------------------------------------------

TEST_F(Impressao, first_print_takes_the_stored_template_then_pushes_the_local_file) {
  // Stored row but no local file: the first print must create the file from the row and leave the
  // row's version alone.
  storeRow(3, ModeloPadrao(3));
  addServant(*this, *session, QStringLiteral("Conceição Aparecida"), QDate(1980, 6, 9));
  addServant(*this, *session, QStringLiteral("Benedito Souza"), QDate(1975, 6, 10));
  db::Dataset dados(*session);
  dados.setSql(QStringLiteral(" select codigo,nome,fone1,datanasc,nome from  servidores WHERE datanasc BETWEEN :DI AND :DF"));
  // Both birth dates, in 1980 and 1975, lie between 1970 and 1990, so the report is expected to
  // count 2.
  dados.setParam(QStringLiteral("DI"), Param::date(QDate(1970, 1, 1)));
  dados.setParam(QStringLiteral("DF"), Param::date(QDate(1990, 1, 1)));
  dados.open();
  const QString before = rowVersion(3);

  impressao->Imprimir(3, QStringLiteral("RelNiver.lrf"), dados, ModoImpressao::Visualizar);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(titles.value(0), QStringLiteral("Relatório de Servidores"));
  EXPECT_TRUE(shown[0].find(QStringLiteral("Conceição Aparecida")).valid());
  EXPECT_TRUE(shown[0].find(QStringLiteral("Aniversariantes listados: 2")).valid());
  EXPECT_EQ(readFile(file("RelNiver.lrf")), ModeloPadrao(3));
  EXPECT_EQ(rowVersion(3), before);

  // Second print on the same workstation: the local file goes into the row.
  QByteArray edited = ModeloPadrao(3);
  // The changed label shows which template was printed: "Total no período: 2" can only come from
  // the local file, as the row still held the shipped text when this print began.
  edited.replace("Aniversariantes listados", "Total no período");
  writeFile(file("RelNiver.lrf"), edited);
  impressao->Imprimir(3, QStringLiteral("RelNiver.lrf"), dados, ModoImpressao::Visualizar);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[1].find(QStringLiteral("Total no período: 2")).valid());
  EXPECT_EQ(storedRow(3).toByteArray(), edited);
  EXPECT_TRUE(dados.isOpen());
  EXPECT_EQ(dados.currentRow(), 0);  // the screen's rows are where they were
}

// Uses a TImpressao without a callback, so the print opens the real PreviewDialog.
TEST_F(Impressao, preview_window_opens_modally_with_the_report) {
  storeRow(1, ModeloPadrao(1));
  // 70 rows are enough to spill onto a second page, and the same number comes back through the
  // total column, which the query counts itself.
  for (int i = 0; i < 70; ++i) addServant(*this, *session, QStringLiteral("Servidor %1").arg(i + 1), QDate(1990, 1, 1));
  db::Dataset dados(*session);
  dados.setSql(QStringLiteral("select codigo,nome,ctps,rgie,data_cad,(select  count(nome) from servidores) as total from servidores  where codigo >0 \n order by codigo"));
  dados.open();
  TImpressao real(*session, pasta.path());
  test::ModalHelper modal;
  int pages = 0;
  QString title;
  // The handler is set before Imprimir because the dialog is modal and holds that call until it
  // closes. It reads what the checks need and then rejects the dialog; otherwise the print would
  // not return.
  modal.then<report::PreviewDialog>([&](report::PreviewDialog* d) {
    pages = d->pageCount();
    title = d->windowTitle();
    d->reject();
  });
  real.Imprimir(1, QStringLiteral("Relservidores.lrf"), dados, ModoImpressao::Visualizar);
  EXPECT_TRUE(modal.waitDone());
  EXPECT_EQ(title, QStringLiteral("Relatório de Servidores"));
  EXPECT_EQ(pages, 2);
  // The prepared report can still be read from frReport1 after the window has closed.
  EXPECT_TRUE(real.frReport1().prepared().find(QStringLiteral("Total de servidores cadastrados: 70")).valid());
}

// Designer mode opens the designer on the synced file, with the screen's fields, also when no
// template is stored yet; nothing is previewed.
TEST_F(Impressao, designer_mode_opens_the_designer_with_the_fields_of_the_rows) {
  // The first round has the shipped template stored, the second a row with empty bytes. Both must
  // open the designer, although printing an empty template is an error.
  for (const QByteArray& stored : {ModeloPadrao(1), QByteArray()}) {
    storeRow(1, stored);
    // Removes the file left by the previous round. Otherwise it would win over the row, and the
    // second round would open the shipped template again.
    QFile::remove(file("Relservidores.lrf"));
    db::Dataset dados(*session);
    dados.setSql(QStringLiteral("select codigo,nome,ctps,rgie,data_cad,(select  count(nome) from servidores) as total from servidores  where codigo >0 "));
    dados.open();
    ASSERT_TRUE(dados.isEmpty());  // an empty result still opens the designer
    TImpressao real(*session, pasta.path());
    test::ModalHelper modal;
    QString title, problem;
    QStringList fields;
    modal.then<report::DesignerDialog>([&](report::DesignerDialog* d) {
      title = d->windowTitle();
      problem = d->loadProblem();
      // The dataset has no rows here, so these names must come from the columns of its query.
      for (int i = 0; i < d->fieldList()->count(); ++i) fields << d->fieldList()->item(i)->text();
      d->reject();
    });
    real.Imprimir(1, QStringLiteral("Relservidores.lrf"), dados, ModoImpressao::Designer);
    EXPECT_TRUE(modal.waitDone());
    EXPECT_TRUE(title.startsWith(QStringLiteral("Relservidores.lrf"))) << title.toStdString();
    // Holds in the empty round too: the designer starts from an empty file without reporting a
    // load problem.
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(fields.contains(QStringLiteral("nome"))) << fields.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(QFile::exists(file("Relservidores.lrf")));
    EXPECT_EQ(readFile(file("Relservidores.lrf")), stored);  // closed without saving: untouched
  }
}

// No rows is not an error, unlike an empty template: one page still comes out, with its count at
// 0.
TEST_F(Impressao, empty_staff_list_prints_one_page) {
  storeRow(1, ModeloPadrao(1));
  db::Dataset dados(*session);
  dados.setSql(QStringLiteral("select codigo,nome,ctps,rgie,data_cad,(select  count(nome) from servidores) as total from servidores  where codigo >0 "));
  dados.open();
  impressao->Imprimir(1, QStringLiteral("Relservidores.lrf"), dados, ModoImpressao::Visualizar);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].pageCount(), 1);
  EXPECT_TRUE(shown[0].find(QStringLiteral("Servidores listados: 0")).valid());
}

// ---- the registration sheet's data source ----------------------------------------------------

class Ficha : public Impressao {
 protected:
  // Builds the lists and one employee record as the registration screen would hold them.
  // sqlServidores is left without a query, because each test chooses its own record.
  void SetUp() override {
    Impressao::SetUp();
    if (IsSkipped()) return;
    storeRow(2, ModeloPadrao(2));
    sql(QStringLiteral("insert into cargo (nome) values ('Auxiliar Administrativo')"));
    sql(QStringLiteral("insert into setor (nome) values ('Protocolo')"));
    // Two entries, so that idsecr and idsecr_atuacao can point to different names. If the two
    // lookups were mixed up, one of the names would be missing from the sheet.
    sql(QStringLiteral("insert into secretaria (nome) values ('Educação'), ('Saúde')"));
    // The senha value is there to be looked for later: the query selects all columns, but the
    // sheet must not print this one.
    sql(QStringLiteral("insert into servidores (nome, idcargo, idsetor, idsecr, idsecr_atuacao, salario, \"seção_vota\", senha)\n"
                       "select 'Jurema Bastos', c.codigo, s.codigo, e.codigo, a.codigo, 2500.75, '0042', 'SEGREDO'\n"
                       "from cargo c, setor s, secretaria e, secretaria a where e.nome='Educação' and a.nome='Saúde'"));
    sqlCargo = list(QStringLiteral("select codigo,nome from cargo order by codigo"));
    sqlSetor = list(QStringLiteral("select * from setor order by codigo"));
    sqlsecretaria = list(QStringLiteral("select * from secretaria order by codigo"));
    sqlServidores = std::make_unique<db::Dataset>(*session);
  }
  std::unique_ptr<db::Dataset> list(const QString& text) {
    auto ds = std::make_unique<db::Dataset>(*session);
    ds->setSql(text);
    ds->open();
    return ds;
  }
  // Each lookup joins a name used by the template to a key field and a list. Selecao_Secatuacao
  // reads idsecr_atuacao and finds "Saúde" in the same dataset that gives "Educação" for idsecr.
  std::unique_ptr<TFonteDados> fonte() {
    auto f = std::make_unique<TFonteDados>(*sqlServidores);
    f->addLookup(QStringLiteral("SelecaoCargo"), QStringLiteral("idcargo"), *sqlCargo);
    f->addLookup(QStringLiteral("SelecaoSetor"), QStringLiteral("idsetor"), *sqlSetor);
    f->addLookup(QStringLiteral("SelecaoSecretaria"), QStringLiteral("idsecr"), *sqlsecretaria);
    f->addLookup(QStringLiteral("Selecao_Secatuacao"), QStringLiteral("idsecr_atuacao"), *sqlsecretaria);
    return f;
  }
  // Prints through a new data source and returns the text of the latest preview. The separator
  // keeps neighbouring items apart, so a search can't match across two of them.
  QString printed() {
    auto f = fonte();
    impressao->Imprimir(2, QStringLiteral("FichaCad.lrf"), *f, ModoImpressao::Visualizar);
    if (shown.empty()) return {};
    QStringList texts;
    for (const auto& page : shown.back().pages)
      for (const auto& item : page.items) texts << item.text;
    return texts.join(QLatin1Char('|'));
  }
  std::unique_ptr<db::Dataset> sqlCargo, sqlSetor, sqlsecretaria, sqlServidores;
};

TEST_F(Ficha, shows_the_record_with_its_lookup_names_and_unsaved_changes) {
  sqlServidores->setSql(QStringLiteral("select * from servidores where codigo =:cd"));
  sqlServidores->setParam(QStringLiteral("cd"), scalar(QStringLiteral("select max(codigo) from servidores")));
  sqlServidores->open();
  ASSERT_EQ(sqlServidores->rowCount(), 1);
  // Setting a value without post leaves the dataset in its editing state, so the sheet has to take
  // this field from the pending edit and not from the table.
  sqlServidores->setValue(QStringLiteral("bairro"), QStringLiteral("Vila Nova"));  // not saved
  const QString all = printed();
  // The salary is stored as 2500.75 and expected in Brazilian format, 2.500,75. The four names
  // come through the lookups, as the record itself holds only their codes.
  for (const char* text : {"Jurema Bastos", "Auxiliar Administrativo", "Protocolo", "Educação", "Saúde",
                           "2.500,75", "0042", "Vila Nova"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
  EXPECT_FALSE(all.contains(QStringLiteral("SEGREDO")));
  EXPECT_TRUE(sqlServidores->isEditing());  // the screen's edit goes on
  // The typed value reached the paper but not the table, so printing did not post the edit.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from servidores where bairro='Vila Nova'")).toInt(), 0);
}

TEST_F(Ficha, new_unsaved_record_is_printed_and_no_record_prints_an_empty_sheet) {
  // A condition that matches no record gives an open dataset with zero rows, the state of a screen
  // before anything is typed.
  sqlServidores->setSql(QStringLiteral("select * from servidores where codigo=-1"));
  sqlServidores->open();
  EXPECT_TRUE(printed().contains(QStringLiteral("Ficha Cadastral do Servidor")));
  EXPECT_FALSE(printed().contains(QStringLiteral("Nome Completo")));  // no record, no data band
  sqlServidores->setValue(QStringLiteral("nome"), QStringLiteral("Novo Servidor Ainda Não Salvo"));
  // Setting a field with no record present starts an insert, as this check confirms. The unsaved
  // row then counts as a record, and the sheet prints it.
  ASSERT_EQ(sqlServidores->state(), db::Dataset::State::Inserting);
  EXPECT_TRUE(printed().contains(QStringLiteral("Novo Servidor Ainda Não Salvo")));
}

}  // namespace
}  // namespace velorin::reports
