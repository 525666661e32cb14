#pragma once

namespace velorin::registries {

// Opens the sector registry modally (after the caller's "abrir" check) and destroys it on close.
void AbrirCadSetor();

}  // namespace velorin::registries
