/*
 * Supplies the settings row that turns the shared consult/register screen into the sector
 * registry, and opens that screen modally over the active window.
 */
#include "registries/usetor.h"

#include "platform/desktop/termination.h"

#include <QApplication>

namespace velorin::registries {

const TConfigCadastro& ConfigSetor() {
  // Static because the base screen holds only a reference to it. `perguntaExcluir` is left at
  // false, so deleting asks nothing here.
  static const TConfigCadastro c{
      .classe = QStringLiteral("TfrmSetor"),
      .tela = QStringLiteral("frmSetor"),
      .tamanho = QSize(444, 299),
      .tituloCadastro = QStringLiteral("Setor > Cadastro"),
      .tituloConsulta = QStringLiteral("Setor > Consulta"),
      .cabecalhoCadastro = QStringLiteral("Cadastro de Setor"),
      .cabecalhoConsulta = QStringLiteral("Consulta de Setor"),
      .nomeLista = QStringLiteral("Setores"),
      .sqlNovo = QStringLiteral("select * from Setor where codigo=-1"),
      .sqlBusca = QStringLiteral("select * from setor where  nome like :N and codigo>0 order by codigo"),
  };
  return c;
}

void AbrirCadSetor() {
  TfrmSetor frm(QApplication::activeWindow());
  desktop::execModal(frm);
}

}  // namespace velorin::registries
