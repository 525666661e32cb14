#include "registries/usecretaria.h"

namespace velorin::registries {

// Until the registry screen lands, opening it shows nothing.
void AbrirCadSecretaria() {}

}  // namespace velorin::registries
