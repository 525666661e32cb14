/*
 * Pins down password hashing and the rule for which passwords are acceptable. The direct tests
 * hash with bcrypt and check the outcome by verifying, because a fresh salt makes two hashes of
 * one password differ. The table-driven test hands each password to passwordProblem and compares
 * the message that comes back, an empty one meaning accepted. The bcrypt cost is a setting outside
 * the tests, so a test that hashes sets it first.
 */
#include "access/passwords.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace velorin::access;

TEST(Passwords, hash_verifies_only_the_same_password) {
  // Cost 4 is the lowest bcrypt allows and keeps the hashing quick; it is the 04 in the prefix
  // checked below.
  setBcryptCost(4);
  const QString h = hashPassword(QStringLiteral("SENHA123"));
  EXPECT_EQ(h.size(), 60);
  EXPECT_TRUE(h.startsWith(QStringLiteral("$2b$04$")));
  EXPECT_TRUE(isPasswordHash(h));
  EXPECT_TRUE(verifyPassword(QStringLiteral("SENHA123"), h));
  EXPECT_FALSE(verifyPassword(QStringLiteral("SENHA124"), h));
  EXPECT_FALSE(verifyPassword(QStringLiteral("senha123"), h));
  EXPECT_NE(hashPassword(QStringLiteral("SENHA123")), h);  // salted
  // The hashing library reads up to a NUL: what follows one must not pass for nothing.
  EXPECT_FALSE(verifyPassword(QStringLiteral("SENHA123") + QChar(0) + QStringLiteral("X"), h));
}

TEST(Passwords, bcrypt_limit_and_legacy_values) {
  setBcryptCost(4);
  // bcrypt takes at most 72 bytes, so the bound counts UTF-8 bytes and not characters: 72 letters
  // A just fit and 73 throw.
  EXPECT_NO_THROW(hashPassword(QString(72, QLatin1Char('A'))));
  EXPECT_THROW(hashPassword(QString(73, QLatin1Char('A'))), std::invalid_argument);
  EXPECT_THROW(hashPassword(QString(37, QChar(0x00C7))), std::invalid_argument);  // 74 bytes in UTF-8
  // Scrambled legacy values and failure markers are never taken for hashes.
  EXPECT_FALSE(isPasswordHash(QStringLiteral("ABC")));
  EXPECT_FALSE(isPasswordHash(QStringLiteral("*0")));
  // The two texts are equal, so a plain comparison would pass; verification has to refuse because
  // the stored side is not a hash.
  EXPECT_FALSE(verifyPassword(QStringLiteral("ABC"), QStringLiteral("ABC")));
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "ab"));
}

// Exactly what the login box takes: 30 characters, no control character, and what fits the hash.
struct Limite {
  const char* name;
  QString senha;
  QString problema;  // empty: accepted
};
// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Limite& l, std::ostream* os) { *os << l.name; }

class LimiteDaSenha : public ::testing::TestWithParam<Limite> {};

TEST_P(LimiteDaSenha, a_password_is_accepted_exactly_as_the_login_box_takes_it) {
  EXPECT_EQ(passwordProblem(GetParam().senha), GetParam().problema);
}

const QString kMaximo = QStringLiteral("A senha pode ter no máximo 30 caracteres.");
const QString kControle =
    QStringLiteral("A senha não pode ter caracteres de controle, como tabulação ou quebra de linha.");

// Both limits are tried separately. 72 letters A would fit the hash but break the 30-character
// rule, while 25 euro signs keep to that rule but take 3 bytes each, 75 in all, and so exceed 72.
INSTANTIATE_TEST_SUITE_P(
    Casos, LimiteDaSenha,
    ::testing::Values(Limite{"thirty_characters", QString(30, QLatin1Char('A')), QString()},
                      Limite{"thirty_one_characters", QString(31, QLatin1Char('A')), kMaximo},
                      Limite{"seventy_two_characters", QString(72, QLatin1Char('A')), kMaximo},
                      Limite{"a_nul", QStringLiteral("ABC") + QChar(0) + QStringLiteral("DEF"), kControle},
                      Limite{"a_line_break", QStringLiteral("ABC\nDEF"), kControle},
                      Limite{"a_paragraph_separator", QStringLiteral("ABC") + QChar(0x2029), kControle},
                      Limite{"accented_capitals", QStringLiteral("AÇÃO É SÓ"), QString()},
                      Limite{"over_72_bytes_in_30_characters", QString(25, QChar(0x20AC)),
                             QStringLiteral("A senha é longa demais para ser guardada: use menos letras acentuadas ou "
                                            "símbolos.")}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
