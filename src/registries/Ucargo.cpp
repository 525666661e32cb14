#include "registries/Ucargo.h"

#include "platform/desktop/termination.h"

#include <QApplication>

namespace velorin::registries {

void AbrirCadCargo() {
  TfrmCargo frm(QApplication::activeWindow());
  desktop::execModal(frm);
}

}  // namespace velorin::registries
