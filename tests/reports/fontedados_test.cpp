// The report's data source reads the dataset's rows as the dataset holds them: every field of
// every row by name (in any letter case), rows posted since it opened, the row being edited or
// inserted with its entries, and a lookup field's name through its list.
#include "platform/db/dataset.h"
#include "reports/fontedados.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace velorin::reports {
namespace {

class FonteDados : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    sql(QStringLiteral("insert into cargo (nome) values ('Vigia'), ('Motorista')"));
    sql(QStringLiteral("insert into servidores (nome, idcargo, data_cad, salario)\n"
                       "select 'Servidor ' || i, (select min(codigo) from cargo) + i % 2, date '2020-01-01' + i, i * 100.5\n"
                       "from generate_series(1, 5) i"));
    sqlCargo = std::make_unique<db::Dataset>(*session);
    sqlCargo->setSql(QStringLiteral("select codigo,nome from cargo order by codigo"));
    sqlCargo->open();
    ds = std::make_unique<db::Dataset>(*session);
    ds->setSql(QStringLiteral("select codigo, nome, idcargo, data_cad, salario from servidores order by codigo"));
    ds->open();
  }
  void TearDown() override {
    ds.reset();
    sqlCargo.reset();
    DbTest::TearDown();
  }
  // Every row through the source, each field by the name given, against the dataset's values.
  void expectRows(TFonteDados& fonte, const QStringList& asked) {
    ASSERT_EQ(fonte.open(), ds->rowCount() > 0);
    int row = 0;
    do {
      SCOPED_TRACE(row);
      for (const QString& name : asked) {
        const int col = ds->fieldIndex(name);
        const bool typed = ds->state() == db::Dataset::State::Editing ? row == ds->currentRow()
                           : ds->state() == db::Dataset::State::Inserting ? row == ds->rowCount()
                                                                          : false;
        const QVariant expected = typed ? ds->value(col) : ds->value(row, col);
        EXPECT_EQ(fonte.value(name), expected) << name.toStdString();
      }
      ++row;
    } while (fonte.next());
    EXPECT_EQ(row, fonte.rowCount());
  }
  std::unique_ptr<db::Dataset> sqlCargo, ds;
};

TEST_F(FonteDados, reads_the_rows_as_the_dataset_holds_them) {
  TFonteDados fonte(*ds);
  fonte.addLookup(QStringLiteral("SelecaoCargo"), QStringLiteral("idcargo"), *sqlCargo);
  const QStringList asked{QStringLiteral("codigo"), QStringLiteral("NOME"), QStringLiteral("Data_Cad"),
                          QStringLiteral("salario"), QStringLiteral("idcargo")};
  expectRows(fonte, asked);
  EXPECT_FALSE(fonte.value(QStringLiteral("nao_existe")).isValid());

  // A row changed and one added by the screen since the source opened, without opening it again.
  ds->seek(2);
  ds->setValue(QStringLiteral("nome"), QStringLiteral("Servidor Três"));
  ds->post();
  ds->insert();
  ds->setValue(QStringLiteral("nome"), QStringLiteral("Servidor Novo"));
  ds->post();
  ASSERT_TRUE(fonte.seek(2));
  EXPECT_EQ(fonte.value(QStringLiteral("nome")).toString(), QStringLiteral("Servidor Três"));
  expectRows(fonte, asked);
  EXPECT_EQ(fonte.rowCount(), 6);

  // The row being edited, and a row being inserted, with what was typed.
  ds->seek(0);
  ds->setValue(QStringLiteral("nome"), QStringLiteral("Ainda Não Salvo"));
  expectRows(fonte, asked);
  ds->cancel();
  ds->insert();
  ds->setValue(QStringLiteral("nome"), QStringLiteral("Sendo Incluído"));
  expectRows(fonte, asked);
  ASSERT_TRUE(fonte.seek(6));
  EXPECT_EQ(fonte.value(QStringLiteral("nome")).toString(), QStringLiteral("Sendo Incluído"));
  ds->cancel();

  // The lookup field: the job title of each row's idcargo.
  ASSERT_TRUE(fonte.open());
  do {
    const QVariant idcargo = fonte.value(QStringLiteral("idcargo"));
    const QVariant nome = scalar(QStringLiteral("select nome from cargo where codigo=:c"), {{"c", db::Param::fromVariant(idcargo)}});
    EXPECT_EQ(fonte.value(QStringLiteral("selecaocargo")).toString(), nome.toString());
  } while (fonte.next());
}

}  // namespace
}  // namespace velorin::reports
