#pragma once

#include <QByteArrayView>
#include <QString>

namespace velorin::access {

// Passwords are kept as bcrypt hashes ($2b$, 60 characters) of the upper-cased password.
// bcrypt reads only 72 bytes, so longer passwords are refused when they are set.
inline constexpr int kMaxPasswordBytes = 72;
// The login box takes this many characters: a longer password could never be typed there.
inline constexpr int kMaxPasswordChars = 30;

// A control character (NUL, tab, a line break…) or a line or paragraph separator: nothing a box
// can take, and a NUL would cut the password short in the hash.
bool hasControlCharacters(const QString& text);

// Why a password (upper-cased, as it will be compared) cannot be set, in one sentence for the
// user; empty when it can. Every place that sets a password asks first.
QString passwordProblem(const QString& password);

// Cost used for new hashes: 12 in the program; tests may lower it.
int bcryptCost();
void setBcryptCost(int cost);

// A stored value in bcrypt form (as opposed to a legacy scrambled password).
bool isPasswordHash(const QString& stored);

// Hashes a password as it will be compared (already upper-cased by the caller). Throws
// std::invalid_argument for a password longer than 72 bytes, std::runtime_error when the
// hashing library fails.
QString hashPassword(const QString& password);

// True when `password` matches the stored hash; the comparison is constant-time.
bool verifyPassword(const QString& password, const QString& storedHash);

// Compares two byte strings in time that depends only on their lengths.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b);

}  // namespace velorin::access
