// The CEP's fields without a window, against the staff table of a real database.
#include "staff/cadastro/UservidorCepRegras.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {

namespace staff = velorin::staff;

// The record's CEP fields have the lengths of the columns behind them.
class CamposCepTest : public velorin::test::DbTest {};

TEST_F(CamposCepTest, lengths_are_those_of_the_staff_table) {
  VELORIN_REQUIRE_CLUSTER();
  for (const staff::TCampoCep& campo : staff::CamposCep())
    EXPECT_EQ(scalar(QStringLiteral("select character_maximum_length from information_schema.columns\n"
                                    "where table_name='servidores' and column_name=:c"),
                     {{QStringLiteral("c"), velorin::db::Param::text(campo.coluna)}})
                  .toInt(),
              campo.tamanho)
        << campo.coluna.toStdString();
}

}  // namespace
