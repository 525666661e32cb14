#include "registries/usetor.h"

#include "platform/desktop/termination.h"

#include <QApplication>

namespace velorin::registries {

void AbrirCadSetor() {
  TfrmSetor frm(QApplication::activeWindow());
  desktop::execModal(frm);
}

}  // namespace velorin::registries
