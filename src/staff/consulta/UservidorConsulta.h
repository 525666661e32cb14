#pragma once

#include "staff/consulta/UservidorConsultaRegras.h"

#include <QWidget>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velorin::db {
class Dataset;
}

namespace velorin::ui {
class DatasetGrid;
class LookupCombo;
class RadioGroup;
}  // namespace velorin::ui

namespace velorin::staff {

class TServidorDados;

// The search page of the staff record screen: finds servants by name and the optional filters,
// lists them, and opens the chosen one on the register page. The filter panel shows its first
// row only ("Sem Filtro") or both ("Com Filtro").
class TPaginaConsulta : public QWidget {
  Q_OBJECT
 public:
  explicit TPaginaConsulta(TServidorDados& dados, QWidget* parent = nullptr);
  ~TPaginaConsulta() override;

  // Changes of the counted boxes since the last search they ran, one count for every search
  // page of the program; cleared whenever a search page is shown.
  static int ContadorTeclas;

  db::Dataset* sqlconServ;

  QWidget* PFiltro;
  QWidget* PFiltroLinha2;  // the second row, shown with "Com Filtro"
  QLabel* lbNome;
  QLabel* lbNadaEncontrado;  // under the list, after a search that found nothing
  QLineEdit* EditNome;
  ui::RadioGroup* Ordem;
  QPushButton* btEncontrar;
  ui::RadioGroup* Filtro;
  QLineEdit* EditCPF;
  QLineEdit* EditMatri;
  QLineEdit* EditPortaria;
  QLineEdit* EditContrato;
  ui::LookupCombo* DBLookupSecretaria;
  QToolButton* btAtualizaSecretaria;
  ui::LookupCombo* DBLookupSetor;
  QToolButton* btAtualizaSetor;
  ui::DatasetGrid* DBGrid1;

  // Runs whenever the page becomes the one shown.
  void TabConsultaShow();

  void btEncontrarClick();
  void FiltroClick();
  void DBGrid1DblClick();
  void btAtualizaSecretariaClick();
  void btAtualizaSetorClick();

  // What the boxes hold, as a search takes it.
  TFiltroConsulta FiltroAtual() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* CriaFiltro();
  QWidget* CriaLinha1();
  QWidget* CriaLinha2();
  void EncadeiaTab();
  void TextoMudou();
  bool CaixaKeyDown(QKeyEvent* key);
  bool DBGrid1KeyDown(QKeyEvent* key);
  QList<QLineEdit*> CaixasDeBusca() const;

  TServidorDados& m_dados;
};

}  // namespace velorin::staff
