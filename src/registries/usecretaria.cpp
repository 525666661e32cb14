/*
 * Supplies the settings row that turns the shared consult/register screen into the secretariat
 * registry, and opens that screen modally over the active window. The row's two statements both
 * read the `secretaria` table.
 */
#include "registries/usecretaria.h"

#include "platform/desktop/termination.h"

#include <QApplication>

namespace velorin::registries {

const TConfigCadastro& ConfigSecretaria() {
  // The base screen keeps a reference to this row, not a copy, so it has to outlive the screen:
  // hence the static.
  static const TConfigCadastro c{
      .classe = QStringLiteral("Tfrmsecretaria"),
      .tela = QStringLiteral("frmsecretaria"),
      .tamanho = QSize(444, 299),
      .tituloCadastro = QStringLiteral("Cadastrar Secretaria"),
      .tituloConsulta = QStringLiteral("Pesquisar Secretaria"),
      .cabecalhoConsulta = QStringLiteral("Consultar"),
      .nomeLista = QStringLiteral("Secretarias"),
      .tamanhoNome = 80,
      .sqlNovo = QStringLiteral("select * from secretaria where codigo=-1"),
      .sqlBusca = QStringLiteral("select * from secretaria where  nome like :N and codigo>0 order by codigo"),
      .perguntaExcluir = true,
      .baixaParaGrade = true,
  };
  return c;
}

void AbrirCadSecretaria() {
  Tfrmsecretaria frm(QApplication::activeWindow());
  desktop::execModal(frm);
}

}  // namespace velorin::registries
