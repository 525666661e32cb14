// What the pages share without a window: the user-name rule, the stamps, the tax number's
// clean-up and the file dialogs' filters.
#include "staff/cpfcnpj_casos.h"
#include "staff/UservidorDadosRegras.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace velorin;

// A blank user name is filled from the person's name, cut to 15 characters: MARIA (5), a space and
// APARECIDA (9) make 15, so DOS SANTOS is dropped. Characters are counted whole, so 14 letters and
// one emoji fit, though the emoji takes two QChars. A user name already present gives nullopt,
// which tells the caller to leave it alone.
TEST(RegrasServidor, the_user_name_from_the_name) {
  const struct {
    QVariant apelido, nome;
    std::optional<QString> esperado;
  } casos[] = {
      {QVariant(), QStringLiteral("ANA SOUZA1"), QStringLiteral("ANA SOUZA1")},
      {QString(), QStringLiteral("MARIA APARECIDA DOS SANTOS"), QStringLiteral("MARIA APARECIDA")},
      {QStringLiteral(" \t"), QStringLiteral("JOSÉ DE ASSUNÇÃO"), QStringLiteral("JOSÉ DE ASSUNÇÃ")},
      {QVariant(), QStringLiteral("ABCDEFGHIJKLMN😀Z"), QStringLiteral("ABCDEFGHIJKLMN😀")},
      {QVariant(), QVariant(), QString()},
      {QStringLiteral("ZÉ"), QStringLiteral("JOSÉ"), std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome.toString().toStdString());
    EXPECT_EQ(staff::ApelidoAoSalvar(c.apelido, c.nome), c.esperado);
  }
}

// A code that is null, zero or negative means a first save, which also sets the creation date.
TEST(RegrasServidor, the_stamps_of_a_first_and_a_later_save) {
  const QDate servidor(2026, 3, 10);
  const QTime agora(23, 59, 58);
  for (const QVariant& novo : {QVariant(), QVariant(0), QVariant(-1)}) {
    const staff::TCarimboServidor c = staff::CarimbosAoSalvar(novo, servidor, agora);
    EXPECT_EQ(c.data_cad, servidor);
    EXPECT_EQ(c.dth_alter, QDateTime(servidor, agora));
  }
  const staff::TCarimboServidor c = staff::CarimbosAoSalvar(7, servidor, agora);
  EXPECT_FALSE(c.data_cad.has_value()) << "a stored record keeps its creation date";
  EXPECT_EQ(c.dth_alter, QDateTime(servidor, agora));
}

// The Arabic-Indic digits pass QChar::isDigit, so a clean-up built on it would keep them.
TEST(RegrasServidor, the_digits_of_a_tax_number) {
  EXPECT_EQ(staff::DigitosCPFCNPJ(QStringLiteral(" 529.982-247/25 ")), QStringLiteral("52998224725"));
  EXPECT_EQ(staff::DigitosCPFCNPJ(QStringLiteral("5a2b9")), QStringLiteral("529"));
  EXPECT_EQ(staff::DigitosCPFCNPJ(QStringLiteral("١٢٣")), QString()) << "only 0 to 9";
  EXPECT_EQ(staff::DigitosCPFCNPJ(QString()), QString());
}

// The same case table also drives the screen's version in dados_test.cpp, so a case added there
// must hold for both.
TEST(RegrasServidor, a_tax_number_cleaned_is_punctuated_or_nothing_with_its_warning) {
  for (const test::CasoCPFCNPJ& c : test::casosCPFCNPJ()) {
    SCOPED_TRACE(c.digitado);
    const core::TVerificacaoCPFCNPJ limpo = staff::LimpaCPFCNPJ(QString::fromUtf8(c.digitado));
    EXPECT_EQ(limpo.formatado, QString::fromUtf8(c.limpo));
    EXPECT_EQ(limpo.aviso, c.aviso);
  }
}

// Text and patterns come in pairs split by a bar. The space before the bar in the first case is
// kept, hence two spaces in its result.
TEST(RegrasServidor, a_file_dialogs_filter_in_the_form_qt_takes) {
  EXPECT_EQ(staff::FiltroDialogo(QStringLiteral("Files | *.jpg;*.Jpeg")), QStringLiteral("Files  (*.jpg *.Jpeg)"));
  EXPECT_EQ(staff::FiltroDialogo(QStringLiteral("Aquivos|*.pdf")), QStringLiteral("Aquivos (*.pdf)"));
  EXPECT_EQ(staff::FiltroDialogo(QStringLiteral("PDF|*.pdf|Todos|*.*")), QStringLiteral("PDF (*.pdf);;Todos (*.*)"));
}

}  // namespace
