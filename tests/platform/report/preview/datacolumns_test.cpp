// The fields of a report's data that "Exportar Dados" writes, found in its template: those its
// data band prints, in the order a reader meets them, titled by the page header over them.
#include "platform/report/engine/template.h"
#include "platform/report/preview/datacolumns.h"

#include <gtest/gtest.h>

#include <QFile>

namespace velorin::report {
namespace {

// Feeds templates to dataColumns and checks which fields it reports for one data source, with
// their titles, widths and order. The first test builds its template in memory from texto and
// faixa, the second parses template files from the source tree. Both flatten the result through
// descreve, so a single list comparison covers all four properties and a failure prints readable
// text.
ReportObject texto(double x, double largura, const QString& t, double y = 0) {
  ReportObject o;
  o.kind = ReportObject::Kind::Text;
  o.x = x;
  o.y = y;
  o.width = largura;
  o.height = 5;
  o.text = t;
  return o;
}

Band faixa(BandKind tipo, std::vector<ReportObject> objetos, const QString& fonte = {}) {
  Band b;
  b.kind = tipo;
  b.dataSource = fonte;
  b.objects = std::move(objetos);
  return b;
}

QStringList descreve(const std::vector<DataColumn>& colunas) {
  QStringList out;
  // The two-string arg fills %1 and %2 in one pass and leaves %3 for the width, which prints
  // without a trailing fraction when whole: 16.0 gives 16.
  for (const DataColumn& c : colunas) out << QStringLiteral("%1 \"%2\" %3").arg(c.field, c.title).arg(c.width);
  return out;
}

TEST(DataColumns, fields_of_the_data_band_left_to_right_titled_by_the_header_over_them) {
  ReportObject foto;
  // A picture names a field as well, but the expected list has no column for it.
  foto.kind = ReportObject::Kind::Picture;
  foto.field = QStringLiteral("imagem");
  Template t;
  // The objects stand out of reading order: a result that followed the declarations would begin
  // with fone1 instead of codigo.
  t.bands = {
      faixa(BandKind::ReportTitle, {texto(0, 180, QStringLiteral("Lista de [count()]"))}),
      faixa(BandKind::PageHeader, {texto(0, 16, QStringLiteral("Código")), texto(18, 82, QStringLiteral("Nome")),
                                   texto(150, 30, QStringLiteral("Página [page]")),
                                   texto(101, 40, QStringLiteral("Telefones"))}),
      faixa(BandKind::MasterData,
            {texto(101, 40, QStringLiteral("[fone1] / [fone2|(00) 0000-0000]")), foto,
             texto(18, 82, QStringLiteral("[nome]")), texto(0, 16, QStringLiteral("[codigo]")),
             texto(150, 30, QStringLiteral("[row]. [page]")), texto(18, 82, QStringLiteral("[apelido]"), 5),
             texto(0, 16, QStringLiteral("[CODIGO]"), 5), texto(160, 20, QStringLiteral("[sum(salario)]"))},
            QStringLiteral("frDBDataSet1")),
      faixa(BandKind::MasterData, {texto(0, 40, QStringLiteral("[outra]"))}, QStringLiteral("outraFonte")),
      faixa(BandKind::ReportSummary, {texto(0, 80, QStringLiteral("Total: [total]"))}),
  };
  // Columns go by x, then y: apelido (18, 5) follows nome (18, 0) and precedes fone1 at 101.
  // [CODIGO] repeats codigo in other case and adds nothing; row, page and the sum give no column.
  // A heading serves one column, so apelido and fone2, coming second under theirs, are titled by
  // their own names.
  EXPECT_EQ(descreve(dataColumns(t, QStringLiteral("frDBDataSet1"))),
            (QStringList{QStringLiteral("codigo \"Código\" 16"), QStringLiteral("nome \"Nome\" 82"),
                         QStringLiteral("apelido \"apelido\" 82"), QStringLiteral("fone1 \"Telefones\" 40"),
                         QStringLiteral("fone2 \"fone2\" 40")}));
  // A source that no band uses gives an empty list, not an error.
  EXPECT_TRUE(dataColumns(t, QStringLiteral("nenhuma")).empty());
}

// The shipped templates: the staff list's fields without `total`, which only its summary prints,
// and the birthday list's four.
TEST(DataColumns, shipped_templates) {
  struct Caso {
    const char* arquivo;
    QStringList colunas;
  };
  const Caso casos[] = {
      {"Relservidores.lrf",
       {QStringLiteral("codigo \"Código\" 16"), QStringLiteral("nome \"Nome\" 82"), QStringLiteral("ctps \"CTPS\" 27"),
        QStringLiteral("rgie \"RG\" 27"), QStringLiteral("data_cad \"Data Cadastro\" 24")}},
      {"RelNiver.lrf",
       {QStringLiteral("codigo \"Código\" 16"), QStringLiteral("nome \"Nome\" 88"),
        QStringLiteral("fone1 \"Telefone\" 38"), QStringLiteral("datanasc \"Data Nascimento\" 32")}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    // The variable must hold the source tree's root; when unset it reads as empty, and the path
    // then starts at /src.
    QFile f(qEnvironmentVariable("VELORIN_SOURCE_DIR") + QStringLiteral("/src/reports/templates/") +
            QLatin1String(c.arquivo));
    // Leaves the whole test, so the templates after one that cannot be opened go unchecked.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Template t = parseTemplate(f.readAll(), QLatin1String(c.arquivo));
    EXPECT_EQ(descreve(dataColumns(t, QStringLiteral("frDBDataSet1"))), c.colunas);
  }
}

}  // namespace
}  // namespace velorin::report
