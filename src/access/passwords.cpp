/*
 * Vets, hashes and checks login passwords with the bcrypt of the crypt library. hashPassword draws
 * a new salt at the current cost and returns one string that holds prefix, cost, salt and digest.
 * verifyPassword hands that string back to the library as the setting, so a hash made at another
 * cost still verifies. Callers upper-case the text first, since nothing here does, and the cost is
 * a plain global with no lock.
 */
#include "access/passwords.h"

#include <crypt.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace velorin::access {

namespace {
int g_cost = 12;
}

int bcryptCost() { return g_cost; }
void setBcryptCost(int cost) { g_cost = cost; }

bool hasControlCharacters(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    const QChar::Category k = c.category();
    return k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph;
  });
}

QString passwordProblem(const QString& password) {
  if (hasControlCharacters(password))
    return QStringLiteral("A senha não pode ter caracteres de controle, como tabulação ou quebra de linha.");
  if (password.size() > kMaxPasswordChars)
    return QStringLiteral("A senha pode ter no máximo %1 caracteres.").arg(kMaxPasswordChars);
  // Characters and bytes are separate limits: 30 "Ã" take 60 bytes and pass, 30 "€" take 90 and
  // stop here.
  if (password.toUtf8().size() > kMaxPasswordBytes)
    return QStringLiteral("A senha é longa demais para ser guardada: use menos letras acentuadas ou símbolos.");
  return {};
}

bool isPasswordHash(const QString& stored) {
  // Only the form is tested: 7 characters of prefix and cost, 22 of salt and 31 of digest make 60.
  return stored.size() == 60 && (stored.startsWith(QLatin1String("$2b$")) || stored.startsWith(QLatin1String("$2a$")) ||
                                 stored.startsWith(QLatin1String("$2y$")));
}

QString hashPassword(const QString& password) {
  const QByteArray pw = password.toUtf8();
  if (pw.size() > kMaxPasswordBytes) throw std::invalid_argument("password longer than 72 bytes");
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // With no random bytes given, the library takes them from the system.
  if (!crypt_gensalt_rn("$2b$", static_cast<unsigned long>(g_cost), nullptr, 0, salt, sizeof salt) || salt[0] == '*')
    throw std::runtime_error("crypt_gensalt failed");
  // The work area is large, so it lives on the heap, and make_unique zeroes it.
  auto data = std::make_unique<crypt_data>();
  const char* hash = crypt_rn(pw.constData(), salt, data.get(), sizeof(crypt_data));
  if (!hash || hash[0] == '*') throw std::runtime_error("crypt failed");
  return QString::fromLatin1(hash);
}

bool verifyPassword(const QString& password, const QString& storedHash) {
  if (!isPasswordHash(storedHash)) return false;
  const QByteArray pw = password.toUtf8();
  // The library reads up to a NUL: "ABC" and a NUL would pass for "ABC".
  if (pw.size() > kMaxPasswordBytes || pw.contains('\0')) return false;
  const QByteArray stored = storedHash.toLatin1();
  auto data = std::make_unique<crypt_data>();
  const char* hash = crypt_rn(pw.constData(), stored.constData(), data.get(), sizeof(crypt_data));
  if (!hash || hash[0] == '*') return false;
  return constantTimeEquals(QByteArrayView(hash), QByteArrayView(stored));
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences pile up without an early exit, so the time does not tell where the first one is.
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace velorin::access
