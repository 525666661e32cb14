#pragma once

namespace velorin::registries {

// Opens the secretariat registry modally (after the caller's "abrir" check) and destroys it on close.
void AbrirCadSecretaria();

}  // namespace velorin::registries
