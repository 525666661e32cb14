#pragma once

#include "registries/cadastro.h"

namespace velorin::registries {

// What sets the secretariat registry apart from the other three.
const TConfigCadastro& ConfigSecretaria();

// The secretariat registry.
class Tfrmsecretaria : public TfrmCadastro {
  Q_OBJECT
 public:
  explicit Tfrmsecretaria(QWidget* parent = nullptr) : TfrmCadastro(ConfigSecretaria(), parent) {}
};

// Opens the secretariat registry modally (after the caller's "abrir" check) and destroys it on close.
void AbrirCadSecretaria();

}  // namespace velorin::registries
