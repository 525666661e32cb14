#pragma once

#include <QString>

#include <optional>

namespace velorin::db {
class Session;
}

namespace velorin::staff {

// A code typed into the "Código" box: the servant's number, or nullopt when the text is not a
// whole number above 0 that a code can be.
std::optional<int> CodigoDigitado(const QString& texto);

// Writes a new password (its stored form) into the servant's `senha` and nothing else, by code:
// the record's other pending changes stay pending. False when no row holds that code any more.
// Throws DbError.
bool GravaSenha(db::Session& sessao, int codigo, const QString& senha);

// Said once a new password is stored.
inline const QString SenhaAlterada = QStringLiteral("Senha alterada.");

}  // namespace velorin::staff
