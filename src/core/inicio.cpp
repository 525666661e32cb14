#include "core/inicio.h"

#include "core/UdmControle.h"
#include "platform/desktop/termination.h"

#include <QCoreApplication>

namespace velorin::core {

int ExecutarSistema(const JanelasDoSistema& janelas, TDmdados::FonteParametros parametros) {
  QCoreApplication::setApplicationName(TituloAplicacao);
  DefinirJanelaLogin(janelas.login);

  TDmControle controle;
  const auto dados = std::make_unique<TDmdados>(std::move(parametros));

  if (janelas.login) {
    if (std::unique_ptr<QDialog> login = janelas.login()) desktop::execModal(*login);
    if (!DadosUsuario.Logado) desktop::requestTermination();
  }

  // The main window is created even when the program is already ending; it is then never shown.
  std::unique_ptr<QWidget> principal = janelas.principal ? janelas.principal() : nullptr;
  int codigo = 0;
  if (principal && !desktop::terminationRequested()) {
    principal->show();
    codigo = desktop::runEventLoop();
  }
  principal.reset();
  DefinirJanelaLogin({});
  return codigo;  // the data module closes the session as it goes
}

}  // namespace velorin::core
