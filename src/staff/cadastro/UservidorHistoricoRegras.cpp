/*
 * Gives the query for one servant's notes and turns the note panel's mode label and text into
 * insert, update or nothing; empty text wins over the mode.
 */
#include "staff/cadastro/UservidorHistoricoRegras.h"

namespace velorin::staff {

TSqlCarga SqlHistorico() {
  return {QStringLiteral("select * from servidor_historico where idserv=:I"), QStringLiteral("I")};
}

TGravacaoNota GravacaoAoFechar(const QString& modo, const QString& texto) {
  if (texto.isEmpty()) return TGravacaoNota::Nada;
  if (modo == ModoNotaNovo) return TGravacaoNota::Insere;
  if (modo == ModoNotaEditar) return TGravacaoNota::Altera;
  return TGravacaoNota::Nada;
}

}  // namespace velorin::staff
