#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QStackedWidget;
class QToolButton;

namespace velorin::db {
class Dataset;
}

namespace velorin::ui {
class DataSource;
class FieldForm;
}  // namespace velorin::ui

namespace velorin::staff {

class TServidorDados;

// The rights page of the staff record screen: what the servant on the register page may do on
// each screen, one row of `acessos` per screen, shown and set through check boxes.
class TPaginaAcessos : public QWidget {
  Q_OBJECT
 public:
  explicit TPaginaAcessos(TServidorDados& dados, QWidget* parent = nullptr);
  ~TPaginaAcessos() override;

  // The rights row of the screen chosen in the list, for the servant loaded.
  db::Dataset* sqlAcessos;
  ui::DataSource* DsAcessos;

  QLabel* lbServidor;        // whose rights these are: code and name
  QListWidget* ListAcesso;   // the five screens, then six empty entries
  QGroupBox* GroupAcessos;   // "Acessos da Janela Selecionada"
  QStackedWidget* PCaixas;   // the check boxes of each screen, one panel each
  QWidget* PBotoes;
  QToolButton* btSalvar;

  // The screens of the list, in its order, by the name the rights know them by.
  static const QStringList& Telas();
  // The check box of a right (its column) on the panel of the list entry; null where that
  // screen has none.
  QCheckBox* Caixa(int entrada, const QString& coluna) const;

  // Runs whenever the page becomes the one shown.
  void TabAcessoShow();
  // A click on a list entry (also reached by moving to another entry with the keys).
  void ListAcessoClick(int entrada);
  void btSalvarClick();

 private:
  QWidget* CriaLista();
  QWidget* CriaBotoes();
  void Reinicia();
  void DsAcessosDataChange();

  TServidorDados& m_dados;
  std::vector<ui::FieldForm*> m_caixas;  // per screen of the list
  QWidget* m_semCaixas = nullptr;        // the panel shown before a screen was chosen
  int m_usuario = 0;                     // the servant whose rights the page shows
};

}  // namespace velorin::staff
