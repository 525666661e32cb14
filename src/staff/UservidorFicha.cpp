// "Imprimir" on the register page: the servant's registration sheet.
#include "platform/desktop/folders.h"
#include "reports/Ufontedados.h"
#include "staff/UservidorCadastro.h"
#include "staff/UservidorDados.h"

#include <QCheckBox>
#include <QScopeGuard>

namespace velorin::staff {

void TPaginaCadastro::btImprimirClick() {
  db::Session& sessao = m_dados.sqlServidores->session();
  if (!Impressao) Impressao = std::make_unique<reports::TImpressao>(sessao, desktop::programFolder(), this);
  m_dados.DsServidores->restorePending();  // a change kept across a lost connection is printed too
  // With no record loaded yet the sheet prints empty, from a result with the same columns.
  db::Dataset vazio(sessao);
  const bool carregado = m_dados.sqlServidores->isOpen();
  if (!carregado) {
    vazio.setSql(SqlNovoCadastro());
    vazio.open();
  }
  // The record as it stands on screen, saved or not, with the names of its four lookup fields.
  reports::TFonteDados fonte(carregado ? *m_dados.sqlServidores : vazio);
  for (const TCampoLookup& l : m_dados.CamposLookup()) fonte.addLookup(l.nome, l.chave, *l.lista);
  // The engine must not keep a source that ends with this handler, whatever way it ends.
  const auto solta =
      qScopeGuard([this] { Impressao->frReport1().setDataSource(QStringLiteral("frDBDataSet1"), nullptr); });
  Impressao->Imprimir(reports::kFichaCad.codigo, QString::fromLatin1(reports::kFichaCad.arquivo), fonte,
                      ckDesigner->isChecked() ? reports::ModoImpressao::Designer : reports::ModoImpressao::Visualizar);
}

}  // namespace velorin::staff
