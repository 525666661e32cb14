/*
 * Configures the shared registry screen for document types and adds a pick mode. The picked row
 * travels through the global DadosTipoDocs, which a caller reads after the modal call returns.
 */
#include "registries/utipodoc.h"

#include "platform/desktop/termination.h"

#include <QApplication>

namespace velorin::registries {

const TConfigCadastro& ConfigTipoDoc() {
  static const TConfigCadastro c{
      .classe = QStringLiteral("Tfrmtipodoc"),
      .tela = QStringLiteral("frmtipodoc"),
      .tamanho = QSize(552, 337),
      .tituloCadastro = QStringLiteral("Tipo Docs > Cadastro"),
      .tituloConsulta = QStringLiteral("Tipo Docs > Consulta"),
      .cabecalhoCadastro = QStringLiteral("Tipo de Documento"),
      .cabecalhoConsulta = QStringLiteral("Consultar"),
      .nomeLista = QStringLiteral("Tipos de Documento"),
      .larguraNome = 464,
      .sqlNovo = QStringLiteral("select * from tipo_docs where codigo=-1"),
      .sqlBusca = QStringLiteral("select * from tipo_docs where  nome like :N and codigo>0 order by codigo limit 300"),
      .buscaAutomatica = true,
      .baixaParaGrade = true,
      .cabecalhoLargo = true,
  };
  return c;
}

TDadosTipoDocs DadosTipoDocs;

void Tfrmtipodoc::Selecionar() {
  // Without a current row nothing is picked and the screen stays open.
  if (sqlCadastro->currentRow() < 0) return;
  DadosTipoDocs.selecionado = true;
  DadosTipoDocs.codigo = sqlCadastro->value(QStringLiteral("codigo")).toInt();
  DadosTipoDocs.nome = sqlCadastro->value(QStringLiteral("nome")).toString();
  close();
}

void AbrirCadTipoDoc(bool ModoSelecao) {
  // Reset before each opening, so closing without a pick reads as none. `codigo` and `nome` keep
  // the previous pick's values, so they count only when `selecionado` is true.
  DadosTipoDocs.selecionado = false;
  Tfrmtipodoc frm(QApplication::activeWindow());
  frm.ModoSelecao = ModoSelecao;
  desktop::execModal(frm);
}

}  // namespace velorin::registries
