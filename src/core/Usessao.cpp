/*
 * Holds the process-wide user, company and date values, and the login-window factory, which is
 * default-constructed until DefinirJanelaLogin stores one.
 */
#include "core/Usessao.h"

#include "platform/desktop/folders.h"

namespace velorin::core {

TDadosUsuario DadosUsuario;
TDadosEmpresa DadosEmpresa;
QDate DataServidor;
QString SenhaUsuario;

namespace {
FabricaJanelaLogin g_login;
}

QString PastaProduto() { return desktop::productFolder(); }

void DefinirJanelaLogin(FabricaJanelaLogin fabrica) { g_login = std::move(fabrica); }

const FabricaJanelaLogin& JanelaLogin() { return g_login; }

}  // namespace velorin::core
