/*
 * Holds the session's process-wide state as plain globals, and keeps the login factory and the
 * main window behind a setter and a getter each.
 */
#include "core/sessao.h"

#include "platform/files/folders.h"

#include <QPointer>

namespace velorin::core {

TDadosUsuario DadosUsuario;
TDadosEmpresa DadosEmpresa;
QDate DataServidor;
QString SenhaUsuario;

namespace {
FabricaJanelaLogin g_login;
// QPointer clears itself when the window is destroyed, so JanelaPrincipal then returns null.
QPointer<QWidget> g_principal;
}

QString PastaProduto() { return files::productFolder(); }

void DefinirJanelaLogin(FabricaJanelaLogin fabrica) { g_login = std::move(fabrica); }

const FabricaJanelaLogin& JanelaLogin() { return g_login; }

void DefinirJanelaPrincipal(QWidget* janela) { g_principal = janela; }

QWidget* JanelaPrincipal() { return g_principal.data(); }

}  // namespace velorin::core
