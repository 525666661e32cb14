// What the register page decides without a window: a code typed into "Código".
#include "staff/cadastro/UservidorCadastroRegras.h"

#include <gtest/gtest.h>

namespace {

using namespace velorin;

TEST(RegrasCadastro, a_code_typed_into_the_code_box) {
  const struct {
    const char* digitado;
    std::optional<int> codigo;
  } casos[] = {
      {"12", 12}, {" 7 ", 7}, {"007", 7}, {"2147483647", 2147483647}, {"0", std::nullopt},
      {"-5", std::nullopt}, {"12a", std::nullopt}, {"1 2", std::nullopt}, {"2147483648", std::nullopt},
      {"", std::nullopt}, {"１２", std::nullopt}, {"+3", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(staff::CodigoDigitado(QString::fromUtf8(c.digitado)), c.codigo) << c.digitado;
}

}  // namespace
