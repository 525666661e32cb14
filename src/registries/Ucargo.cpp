/*
 * Holds the texts, sizes and statements that turn the shared registry screen into the one for the
 * cargo table, and opens that screen as a local object that lives only until its modal run
 * returns.
 */
#include "registries/Ucargo.h"

#include "platform/desktop/termination.h"

#include <QApplication>

namespace velorin::registries {

// Built once, on first use; options not named here, such as buscaAutomatica, keep the defaults of
// TConfigCadastro.
const TConfigCadastro& ConfigCargo() {
  static const TConfigCadastro c{
      .classe = QStringLiteral("TfrmCargo"),
      .tela = QStringLiteral("frmCargo"),
      .tamanho = QSize(444, 299),
      .tituloCadastro = QStringLiteral("Cargo > Cadastro"),
      .tituloConsulta = QStringLiteral("Cargo > Consulta"),
      .cabecalhoCadastro = QStringLiteral("Cadastro de Cargo"),
      .cabecalhoConsulta = QStringLiteral("Consultar"),
      .nomeLista = QStringLiteral("Cargos"),
      .sqlNovo = QStringLiteral("select * from cargo where codigo=-1"),
      .sqlBusca = QStringLiteral("select * from cargo where  nome like :N and codigo>0 order by codigo"),
      .horaEmTodoSalvar = true,
      .perguntaExcluir = true,
      .baixaParaGrade = true,
  };
  return c;
}

void AbrirCadCargo() {
  TfrmCargo frm(QApplication::activeWindow());
  desktop::execModal(frm);
}

}  // namespace velorin::registries
