#include "staff/cadastro/UservidorCadastroRegras.h"

#include "staff/UservidorDadosRegras.h"

namespace velorin::staff {

std::optional<int> CodigoDigitado(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return std::nullopt;
  for (const QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  const int codigo = CodigoGravado(t);
  return codigo > 0 ? std::optional<int>(codigo) : std::nullopt;
}

}  // namespace velorin::staff
