#include "access/passwords.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace velorin::access;

TEST(Passwords, hash_verifies_only_the_same_password) {
  setBcryptCost(4);
  const QString h = hashPassword(QStringLiteral("SENHA123"));
  EXPECT_EQ(h.size(), 60);
  EXPECT_TRUE(h.startsWith(QStringLiteral("$2b$04$")));
  EXPECT_TRUE(isPasswordHash(h));
  EXPECT_TRUE(verifyPassword(QStringLiteral("SENHA123"), h));
  EXPECT_FALSE(verifyPassword(QStringLiteral("SENHA124"), h));
  EXPECT_FALSE(verifyPassword(QStringLiteral("senha123"), h));
  EXPECT_NE(hashPassword(QStringLiteral("SENHA123")), h);  // salted
}

TEST(Passwords, bcrypt_limit_and_legacy_values) {
  setBcryptCost(4);
  EXPECT_NO_THROW(hashPassword(QString(72, QLatin1Char('A'))));
  EXPECT_THROW(hashPassword(QString(73, QLatin1Char('A'))), std::invalid_argument);
  EXPECT_THROW(hashPassword(QString(37, QChar(0x00C7))), std::invalid_argument);  // 74 bytes in UTF-8
  // Scrambled legacy values and failure markers are never taken for hashes.
  EXPECT_FALSE(isPasswordHash(QStringLiteral("ABC")));
  EXPECT_FALSE(isPasswordHash(QStringLiteral("*0")));
  EXPECT_FALSE(verifyPassword(QStringLiteral("ABC"), QStringLiteral("ABC")));
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "ab"));
}

}  // namespace
