// What a printed report says about itself: "Emitido em … às …" is the moment it was prepared,
// read from the program's clock, not the moment its screen was opened.
#include "platform/report/engine/datasource.h"
#include "reports/impressao.h"
#include "support/fake_clock.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace velorin::reports {
namespace {

// One list report to try. The name ends up in the generated test name, where GoogleTest accepts
// only letters, digits and underscores, and campos are the columns the in-memory data source
// offers to the template.
struct Listagem {
  const char* name;
  ModeloRelatorio modelo;
  QStringList campos;
};
void PrintTo(const Listagem& l, std::ostream* os) { *os << l.name; }

class Emissao : public test::DbTest, public ::testing::WithParamInterface<Listagem> {
 protected:
  // Every text of every page the preview was given.
  QStringList textos() const {
    QStringList out;
    for (const report::PreparedPage& page : impresso.pages)
      for (const report::DisplayItem& item : page.items) out << item.text;
    return out;
  }
  QTemporaryDir pasta;
  // Holds only the latest preview, since the callback assigns over it. The check after the second
  // print therefore can't be met by text left from the first.
  report::PreparedReport impresso;
};

TEST_P(Emissao, issued_at_the_moment_the_report_is_prepared) {
  VELORIN_REQUIRE_CLUSTER();
  const Listagem& l = GetParam();
  test::FakeClock relogio(QDateTime(QDate(2024, 5, 6), QTime(8, 0)));
  TImpressao impressao(*session, pasta.path());  // the screen opens at 08:00
  impressao.setVisualizador([this](const report::PreparedReport& paginas, const QString&, QWidget*) { impresso = paginas; });
  QFile modelo(pasta.filePath(QString::fromLatin1(l.modelo.arquivo)));
  ASSERT_TRUE(modelo.open(QIODevice::WriteOnly));
  modelo.write(ModeloPadrao(l.modelo.codigo));
  // Closing flushes QFile's buffer. Without it, Imprimir could find a template on disk that is
  // still empty or cut short.
  modelo.close();
  report::TableDataSource dados(l.campos);
  // Four values serve both lists. birthday_list names four fields, while staff_list names six, so
  // rgie and total get no value here.
  dados.addRow({7, QStringLiteral("ANA"), {}, QDate(1980, 5, 6)});

  // The clock moves on after TImpressao was built, so a time taken in its constructor would print
  // 08:00. The 20 seconds are dropped: 14:35:20 is expected as 14:35.
  relogio.set(QDateTime(QDate(2024, 5, 6), QTime(14, 35, 20)));
  impressao.Imprimir(l.modelo.codigo, QString::fromLatin1(l.modelo.arquivo), dados, ModoImpressao::Visualizar);
  ASSERT_FALSE(impresso.pages.empty());
  EXPECT_TRUE(textos().contains(QStringLiteral("Emitido em 06/05/2024 às 14:35"))) << textos().join(QLatin1Char('|')).toStdString();

  // The same object prints again on the next day. A time cached by the first print would show
  // here, and 9:05 must come out with its leading zero.
  relogio.set(QDateTime(QDate(2024, 5, 7), QTime(9, 5)));
  impressao.Imprimir(l.modelo.codigo, QString::fromLatin1(l.modelo.arquivo), dados, ModoImpressao::Visualizar);
  EXPECT_TRUE(textos().contains(QStringLiteral("Emitido em 07/05/2024 às 09:05"))) << textos().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Reports, Emissao,
    ::testing::Values(Listagem{"staff_list", kRelServidores,
                               {QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("ctps"),
                                QStringLiteral("data_cad"), QStringLiteral("rgie"), QStringLiteral("total")}},
                      Listagem{"birthday_list", kRelNiver,
                               {QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("fone1"),
                                QStringLiteral("datanasc")}}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace velorin::reports
