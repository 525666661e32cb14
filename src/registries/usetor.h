#pragma once

#include "registries/cadastro.h"

namespace velorin::registries {

// What sets the sector registry apart from the other three.
const TConfigCadastro& ConfigSetor();

// The sector registry.
class TfrmSetor : public TfrmCadastro {
  Q_OBJECT
 public:
  explicit TfrmSetor(QWidget* parent = nullptr) : TfrmCadastro(ConfigSetor(), parent) {}
};

// Opens the sector registry modally (after the caller's "abrir" check) and destroys it on close.
void AbrirCadSetor();

}  // namespace velorin::registries
