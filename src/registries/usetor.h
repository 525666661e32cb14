#pragma once

#include "registries/Ucadastro.h"

namespace velorin::registries {

// The sector registry.
class TfrmSetor : public TfrmCadastro {
  Q_OBJECT
 public:
  explicit TfrmSetor(QWidget* parent = nullptr) : TfrmCadastro(ConfigSetor(), parent) {}
};

// Opens the sector registry modally (after the caller's "abrir" check) and destroys it on close.
void AbrirCadSetor();

}  // namespace velorin::registries
