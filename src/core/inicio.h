#pragma once

#include "core/Udmdados.h"
#include "core/sessao.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace velorin::core {

// The windows the start-up sequence shows; either may be absent while its screen is not built.
struct JanelasDoSistema {
  FabricaJanelaLogin login;
  std::function<std::unique_ptr<QWidget>()> principal;
};

// The start-up sequence: the control and data modules, the login window, the main window and
// the event loop, then the session closed at exit. Returns the process's exit code.
// Without a login window the start goes straight on; without a main window there is nothing
// to serve and the program ends once the modules are up.
int ExecutarSistema(const JanelasDoSistema& janelas, TDmdados::FonteParametros parametros = {});

}  // namespace velorin::core
