#pragma once

#include "reports/impressao.h"
#include "staff/cadastro/UservidorCep.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace velorin::ui {
class FieldForm;
class TabPages;
class TextBinding;
}  // namespace velorin::ui

namespace velorin::staff {

class TAbaHistorico;
class TAbaLogin;
class TServidorDados;

// The register page of the staff record screen: every field of the record in the upper area and
// the lower page control, and the button column at the right.
class TPaginaCadastro : public QWidget {
  Q_OBJECT
 public:
  explicit TPaginaCadastro(TServidorDados& dados, QWidget* parent = nullptr);
  ~TPaginaCadastro() override;

  // Every bound field of the page but those of "Dados Login", found by column.
  ui::FieldForm* Campos;
  QLineEdit* DBEditCodigo;
  ui::TextBinding* CodigoBinding;
  QLineEdit* DBEditNome;
  QLineEdit* DBEditCep;
  QToolButton* btCep;
  QToolButton* btSecretaria;
  QToolButton* btSecretariaAtuacao;
  QToolButton* btCargo;
  QToolButton* btSetor;

  ui::TabPages* PageDados;
  QWidget* TabIdentificacao;
  QWidget* TabContatos;
  QWidget* TabFamiliar;
  QWidget* TabTitulo;
  QWidget* TabConta;
  TAbaHistorico* TabHistorico;
  TAbaLogin* TabLogin;
  QLineEdit* DBEditRG;
  QLineEdit* DBEditCPFCNPJ;

  QWidget* PBotoes;
  QToolButton* btNovo;
  QToolButton* btSalvar;
  QToolButton* BtExcluir;
  QToolButton* BtBuscar;
  QCheckBox* ckDesigner;
  QToolButton* btImprimir;
  // The print operation of the registration sheet, made at the first print.
  std::unique_ptr<reports::TImpressao> Impressao;

  // Whenever the page becomes the one shown.
  void TabCadastroShow();

  void btNovoClick();
  void btSalvarClick();
  void BtExcluirClick();
  void BtBuscarClick();
  void ExcluiServidor();
  // "Imprimir": the servant's registration sheet.
  void btImprimirClick();
  // Enter in "CEP" and the small button beside it: the postal-code service fills the address
  // (TProcuraCep); `OpcoesCep` says where its address is set and how long it may take.
  void PesquisaCep();
  TOpcoesCep OpcoesCep;
  void btCargoClick();
  void btSetorClick();
  void btSecretariaClick();
  void DBEditCodigoExit();
  void DBEditCPFCNPJExit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* CriaCampos();
  QWidget* CriaDados();
  QWidget* CriaBotoes();
  void EncadeiaTab();
  void NovoCadastroPronto();
  void DsServidoresDataChange();

  TServidorDados& m_dados;
  QPointer<QObject> m_procuraCep;  // the lookup running, if any
};

}  // namespace velorin::staff
