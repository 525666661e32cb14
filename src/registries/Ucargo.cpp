#include "registries/Ucargo.h"

namespace velorin::registries {

// Until the registry screen lands, opening it shows nothing.
void AbrirCadCargo() {}

}  // namespace velorin::registries
