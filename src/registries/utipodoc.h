#pragma once

#include "registries/cadastro.h"

#include <QString>

namespace velorin::registries {

// What sets the document-type registry apart from the other three.
const TConfigCadastro& ConfigTipoDoc();

// The document type picked in pick mode, handed to the staff record screen.
struct TDadosTipoDocs {
  bool selecionado = false;
  int codigo = 0;
  QString nome;
};
extern TDadosTipoDocs DadosTipoDocs;

// The document-type registry. With ModoSelecao set before it shows, it opens on the consult
// page listing every type, and a double click or Enter on a row picks it into DadosTipoDocs and
// closes the screen.
class Tfrmtipodoc : public TfrmCadastro {
  Q_OBJECT
 public:
  explicit Tfrmtipodoc(QWidget* parent = nullptr) : TfrmCadastro(ConfigTipoDoc(), parent) {}

  bool ModoSelecao = false;

 protected:
  bool modoSelecao() const override { return ModoSelecao; }
  void Selecionar() override;
};

// Opens the document-type registry modally; with ModoSelecao true, in pick mode (a picked row
// lands in DadosTipoDocs). Clears DadosTipoDocs.selecionado before opening.
void AbrirCadTipoDoc(bool ModoSelecao = false);

}  // namespace velorin::registries
