#include "registries/utipodoc.h"

namespace velorin::registries {

TDadosTipoDocs DadosTipoDocs;

// Until the registry screen lands, opening it shows nothing.
void AbrirCadTipoDoc(bool) { DadosTipoDocs.selecionado = false; }

}  // namespace velorin::registries
