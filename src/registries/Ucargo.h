#pragma once

namespace velorin::registries {

// Opens the job title registry modally (after the caller's "abrir" check) and destroys it on close.
void AbrirCadCargo();

}  // namespace velorin::registries
