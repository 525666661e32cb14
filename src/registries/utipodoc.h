#pragma once

#include <QString>

namespace velorin::registries {

// The document type picked in pick mode, handed to the staff record screen.
struct TDadosTipoDocs {
  bool selecionado = false;
  int codigo = 0;
  QString nome;
};
extern TDadosTipoDocs DadosTipoDocs;

// Opens the document-type registry modally; with ModoSelecao true, in pick mode (a picked row
// lands in DadosTipoDocs). Clears DadosTipoDocs.selecionado before opening.
void AbrirCadTipoDoc(bool ModoSelecao = false);

}  // namespace velorin::registries
