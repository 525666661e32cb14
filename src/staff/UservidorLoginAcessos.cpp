// The password's key button and the way to the rights of the tab "Dados Login".
#include "staff/UservidorLogin.h"

#include "access/USenha.h"
#include "core/UdmControle.h"
#include "core/Usessao.h"
#include "platform/desktop/termination.h"
#include "platform/ui/prompts.h"
#include "staff/UservidorDados.h"

#include <utility>

namespace velorin::staff {

void TAbaLogin::btSenhaClick() {
  m_dados.DsServidores->restorePending();  // a change kept across a lost connection
  if (m_dados.Codigo() < 1) {
    ui::notice(QStringLiteral("Você Deve Salvar os Dados do Usuário Para Alterar Senha."));
    return;
  }
  if (!core::Permite(TelaServidor, core::Acao::Alterar)) return;
  // Emptied first, so that a password handed back earlier is never taken for this one.
  core::SenhaUsuario.clear();
  {
    access::TfrmSenhaAlterar senhaAlterar(window());
    desktop::execModal(senhaAlterar);
  }
  const QString senha = std::exchange(core::SenhaUsuario, QString());  // the hash does not linger
  if (senha.isEmpty()) return;

  // Written at once, by code, without the checks and stamps of "Salvar": with it goes any other
  // change of the record not saved yet.
  db::Dataset& sql = *m_dados.sqlServidores;
  const bool editava = sql.isEditing();
  const QVariant antes = sql.value(QStringLiteral("senha"));
  try {
    sql.setValue(QStringLiteral("senha"), senha);
    sql.post();
  } catch (const db::DbError& e) {
    // Refused: the record shows again what it showed before. A lost connection is settled by
    // the data source once the server is back.
    if (!e.isConnectionFailure() && sql.isEditing()) {
      if (editava) sql.setValue(QStringLiteral("senha"), antes);
      else sql.cancel();
    }
    throw;
  }
}

void TAbaLogin::btAcessosClick() {
  m_dados.DsServidores->restorePending();
  if (m_dados.Codigo() <= 0) {
    ui::notice(QStringLiteral("Servidor não localizado."));
    return;
  }
  if (!core::Permite(TelaServidor, core::Acao::Permissoes)) return;
  m_dados.MostrarPagina(TPagina::Acessos);
}

}  // namespace velorin::staff
