/*
 * Tests two groups of string routines: the password mask Embaralha, which has to undo itself, and
 * the CPF and CNPJ checks. The checks are reached through FormataCPFCNPJ, which formats a number
 * or refuses it, and directly through ValidaCPF and ValidaCNPJ. The formatting cases sit in a
 * table run by one parameterised body, where MensagemRecorder answers the message a refusal may
 * bring. Lengths in the mask tests are counted in UTF-8 bytes, not in characters, because the
 * limit under test is 255 bytes.
 */
#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "support/mensagem_recorder.h"

#include <gtest/gtest.h>

using velorin::core::TDmControle;
using velorin::core::TDmdados;
using velorin::test::MensagemRecorder;
using velorin::test::MensagemVista;

namespace {

// Adds whole copies of the unit while they fit, so the result may be shorter than n: "Ç" takes two
// bytes, and n = 5 gives two copies, 4 bytes. The unit must not be empty, or the loop would not
// end.
QString bytesOf(int n, const QString& unit) {
  QString s;
  while (s.toUtf8().size() + unit.toUtf8().size() <= n) s += unit;
  return s;
}

TEST(EmbaralhaTest, twice_gives_the_text_back_for_0_to_255_bytes) {
  for (const QString& unit : {QStringLiteral("A"), QStringLiteral("Ç"), QStringLiteral("9#b!")}) {
    for (int n = 0; n <= 255; ++n) {
      const QString text = bytesOf(n, unit);
      const QString once = TDmdados::Embaralha(text);
      ASSERT_EQ(once.toUtf8().size(), text.toUtf8().size()) << n;
      // A four-byte unit does not fit in n = 0 to 3, and an empty text has nothing to mask, so a
      // difference is asked only of a text with content.
      if (!text.isEmpty()) {
        ASSERT_NE(once, text) << n;
      }
      ASSERT_EQ(TDmdados::Embaralha(once), text) << "unit " << unit.toStdString() << ", " << n << " bytes";
    }
  }
}

TEST(EmbaralhaTest, cuts_to_255_bytes_without_splitting_a_character) {
  const QString ascii(300, QLatin1Char('x'));
  EXPECT_EQ(TDmdados::Embaralha(ascii).toUtf8().size(), 255);
  EXPECT_EQ(TDmdados::Embaralha(TDmdados::Embaralha(ascii)), ascii.left(255));

  const QString accented = QString(200, QChar(0xE7));  // 400 bytes of "ç": 255 would split one
  const QString back = TDmdados::Embaralha(TDmdados::Embaralha(accented));
  // 127 characters take 254 bytes; the next would need bytes 255 and 256, so the cut falls one
  // byte short of the limit.
  EXPECT_EQ(back, accented.left(127));
}

// Stored passwords go into an INI line and a text column compared with upper(): a printable
// character must never become a line break, a NUL or a lower-case letter.
TEST(EmbaralhaTest, the_build_mask_keeps_typed_passwords_storable) {
  for (char16_t c = 0x20; c < 0x7F; ++c) {
    const QString out = TDmdados::Embaralha(QString(QChar(c)));
    ASSERT_EQ(out.size(), 1);
    const char16_t o = out.at(0).unicode();
    EXPECT_GE(o, 0x20) << "character " << int(c) << " becomes a control character";
    // Only capitals and digits are held to the lower-case rule; other characters may still land
    // between a and z.
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
      EXPECT_FALSE(o >= u'a' && o <= u'z') << "character " << int(c) << " becomes lower case";
    }
  }
}

struct CasoNumero {
  const char* name;
  const char* entrada;
  const char* saida;
  const char* mensagem;  // nullptr: no message
};

class FormataCPFCNPJTest : public ::testing::TestWithParam<CasoNumero> {
 protected:
  TDmControle controle;
};

// An empty result does not imply a message: "12345a78909" is refused silently, while a letter in
// the check digits of a CNPJ brings the CNPJ message.
TEST_P(FormataCPFCNPJTest, formats_valid_numbers_and_warns_about_wrong_ones) {
  const CasoNumero& caso = GetParam();
  MensagemRecorder mensagens;
  if (caso.mensagem) mensagens.responder(MensagemRecorder::Resposta::BotaoPrincipal);
  const QString entrada = QString::fromUtf8(caso.entrada);
  EXPECT_EQ(controle.FormataCPFCNPJ(entrada), QString::fromUtf8(caso.saida));
  if (caso.mensagem) {
    // Fatal on purpose: front() on an empty list would be undefined.
    ASSERT_EQ(mensagens.mensagens().size(), 1u);
    const MensagemVista& m = mensagens.mensagens().front();
    EXPECT_EQ(m.titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(m.texto, QString::fromUtf8(caso.mensagem));
    EXPECT_EQ(m.botao, QStringLiteral("Ok"));
  } else {
    EXPECT_TRUE(mensagens.mensagens().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FormataCPFCNPJTest,
    ::testing::Values(
        CasoNumero{"cpf_valid", "12345678909", "123.456.789-09", nullptr},
        CasoNumero{"cpf_wrong_check_digits", "12345678900", "", "CPF Inválido Por Favor Corrigir"},
        CasoNumero{"cpf_eleven_ones", "11111111111", "111.111.111-11", nullptr},
        CasoNumero{"cpf_eleven_zeros", "00000000000", "000.000.000-00", nullptr},
        CasoNumero{"cpf_second_digit_zero_rule", "52998224725", "529.982.247-25", nullptr},
        CasoNumero{"cnpj_valid", "11222333000181", "11.222.333/0001-81", nullptr},
        CasoNumero{"cnpj_wrong_check_digit", "11222333000180", "", "CNPJ Inválido Por Favor Corrigir"},
        CasoNumero{"cnpj_letter_in_check_digits", "1122233300018X", "", "CNPJ Inválido Por Favor Corrigir"},
        CasoNumero{"twelve_digits", "123456789012", "",
                   "O CPF Tem 11 nº e CNPJ Tem 14 nº.\rInforme o Total de Caracteres Correspondente"},
        CasoNumero{"letter_among_first_nine", "12345a78909", "", nullptr},
        CasoNumero{"empty", "", "", nullptr}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ValidaTest, non_digits_in_the_number_raise_and_short_texts_are_not_valid) {
  EXPECT_THROW(TDmdados::ValidaCPF(QStringLiteral("1234-678909")), velorin::core::ErroConversao);
  EXPECT_THROW(TDmdados::ValidaCNPJ(QStringLiteral("11.222333000181")), velorin::core::ErroConversao);
  EXPECT_FALSE(TDmdados::ValidaCPF(QStringLiteral("123456789")));
  // The first eleven characters decide; the text after them is ignored, even though it holds no
  // digits.
  EXPECT_TRUE(TDmdados::ValidaCPF(QStringLiteral("12345678909 e mais")));
}

}  // namespace
