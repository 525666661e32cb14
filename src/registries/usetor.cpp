#include "registries/usetor.h"

namespace velorin::registries {

// Until the registry screen lands, opening it shows nothing.
void AbrirCadSetor() {}

}  // namespace velorin::registries
