#pragma once

#include "registries/cadastro.h"

namespace velorin::registries {

// What sets the job title registry apart from the other three.
const TConfigCadastro& ConfigCargo();

// The job title registry.
class TfrmCargo : public TfrmCadastro {
  Q_OBJECT
 public:
  explicit TfrmCargo(QWidget* parent = nullptr) : TfrmCadastro(ConfigCargo(), parent) {}
};

// Opens the job title registry modally (after the caller's "abrir" check) and destroys it on close.
void AbrirCadCargo();

}  // namespace velorin::registries
