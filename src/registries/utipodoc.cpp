#include "registries/utipodoc.h"

#include "platform/desktop/termination.h"

#include <QApplication>

namespace velorin::registries {

TDadosTipoDocs DadosTipoDocs;

void Tfrmtipodoc::Selecionar() {
  if (sqlCadastro->currentRow() < 0) return;
  DadosTipoDocs.selecionado = true;
  DadosTipoDocs.codigo = sqlCadastro->value(QStringLiteral("codigo")).toInt();
  DadosTipoDocs.nome = sqlCadastro->value(QStringLiteral("nome")).toString();
  close();
}

void AbrirCadTipoDoc(bool ModoSelecao) {
  DadosTipoDocs.selecionado = false;
  Tfrmtipodoc frm(QApplication::activeWindow());
  frm.ModoSelecao = ModoSelecao;
  desktop::execModal(frm);
}

}  // namespace velorin::registries
