#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace velorin::core {

// The logged-in user.
struct TDadosUsuario {
  qint32 Codigo = 0;  // servidores.codigo of the user
  QString Nome;       // the name shown for the user (the row's apelido at login)
  bool Logado = false;
};

// The institution the session works for; nothing fills it, so it stays empty.
struct TDadosEmpresa {
  qint32 Codigo = 0;
  QString Nome;
  QString Texto1;
  QString Texto2;
};

// Process-wide session state, read and written on the user-interface thread only.
extern TDadosUsuario DadosUsuario;
extern TDadosEmpresa DadosEmpresa;
// The server's date read once at the first connection; today's date for stamps and the date line.
extern QDate DataServidor;
// Where the password change dialog leaves the new password, already scrambled.
extern QString SenhaUsuario;

inline const QString TituloAplicacao = QStringLiteral("Velorin");

// The product folder (c:\Velorin on Windows), home of ConfUser.ini and the work files.
QString PastaProduto();

// The login window, shown at start and by TrocarUsuario. Registered by the start-up sequence;
// without one the start-up goes straight on.
using FabricaJanelaLogin = std::function<std::unique_ptr<QDialog>()>;
void DefinirJanelaLogin(FabricaJanelaLogin fabrica);
const FabricaJanelaLogin& JanelaLogin();

// The application's main window while it exists (null before it is created and once it is
// gone): the login window refuses to close without a login while there is one.
void DefinirJanelaPrincipal(QWidget* janela);
QWidget* JanelaPrincipal();

}  // namespace velorin::core
