#pragma once

#include "platform/ui/pages.h"
#include "staff/UservidorDados.h"

#include <QWidget>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QToolButton;

namespace velorin::staff {

class TPaginaAcessos;
class TPaginaCadastro;
class TPaginaConsulta;
class TPaginaDocs;

// The staff record screen: a window of its own beside the main window (modeless, a new one per
// opening, freed when closed by its opener's flag), 781 × 560 and fixed. A title bar with the
// page buttons and "Inativar", the pages without tabs, a bottom bar with the keys. It owns the
// record that every page works on.
class TfrmServidor : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmServidor(QWidget* parent = nullptr);
  ~TfrmServidor() override;

  TServidorDados* Dados;

  QWidget* PTitulo;
  QToolButton* btDadosInicial;
  QToolButton* btDocumentos;
  QToolButton* btPesquisar;
  QLabel* lbPosicao;  // "^" under the button of the page shown
  QCheckBox* DBCheckInativo;
  QLabel* PRodape;

  ui::PageStack* PageControl;
  TPaginaCadastro* TabCadastro;
  TPaginaConsulta* TabConsulta;
  TPaginaDocs* TabDocs;
  TPaginaAcessos* TabAcesso;

  void MostrarPagina(TPagina pagina);
  QWidget* Pagina(TPagina pagina) const;

  void btDadosInicialClick();
  void btDocumentosClick();
  void btPesquisarClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void CriaBarraTitulo();
  bool FormKeyDown(QKeyEvent* key);
  bool FormCloseQuery(bool pedidoDoUsuario);
  void TabCadastroShow();
  void TabConsultaShow();
  void TabDocsShow();
  void TabAcessoShow();

  bool m_centrado = false;
};

}  // namespace velorin::staff
