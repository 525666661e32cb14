/*
 * Reads a typed servant code into a number, and stores a password through an update of its own
 * instead of through the record's dataset. Failures of the password write reach the caller as
 * exceptions.
 */
#include "staff/cadastro/UservidorCadastroRegras.h"

#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "staff/UservidorDadosRegras.h"

namespace velorin::staff {

std::optional<int> CodigoDigitado(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Digits 0 to 9 alone pass, so "-5", "1 2" and digits of other scripts give nullopt.
  for (const QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  const int codigo = CodigoGravado(t);
  return codigo > 0 ? std::optional<int>(codigo) : std::nullopt;
}

bool GravaSenha(db::Session& sessao, int codigo, const QString& senha) {
  db::Query q(sessao);
  q.addLine(QStringLiteral("update servidores set senha=:s"));
  q.addLine(QStringLiteral("where codigo=:c"));
  q.setParam(QStringLiteral("s"), db::Param::text(senha));
  q.setParam(QStringLiteral("c"), db::Param::integer(codigo));
  // A transaction of its own, so that the audit trail names who set the password.
  sessao.begin();
  try {
    const bool gravada = q.exec().affectedRows() > 0;
    // Runs even when no row matched, so the transaction is closed before false is returned.
    sessao.exec(QStringLiteral("commit"));
    return gravada;
  } catch (...) {
    // The inner try keeps a failed rollback from replacing the first error, which is the one
    // rethrown.
    try {
      if (sessao.isOpen()) sessao.exec(QStringLiteral("rollback"));
    } catch (const db::DbError&) {
      // The connection went with the transaction.
    }
    throw;
  }
}

}  // namespace velorin::staff
