#include "registries/usecretaria.h"

#include "platform/desktop/termination.h"

#include <QApplication>

namespace velorin::registries {

void AbrirCadSecretaria() {
  Tfrmsecretaria frm(QApplication::activeWindow());
  desktop::execModal(frm);
}

}  // namespace velorin::registries
