#pragma once

#include "platform/db/dataset.h"
#include "platform/ui/binding.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/pages.h"

#include <QDate>
#include <QDialog>
#include <QSize>
#include <QString>
#include <QTime>

#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velorin::registries {

// What sets one reference registry screen apart from the others: its row, in the registry's own
// unit (ConfigCargo in Ucargo.cpp…). A field left out of a row takes the value given here.
struct TConfigCadastro {
  QString classe{};                // the screen's class name
  QString tela{};                  // screen name for the rights
  QSize tamanho{};
  QString tituloCadastro{};        // window title on the register page
  QString tituloConsulta{};        // window title on the consult page
  QString cabecalhoCadastro{};     // register header bar
  QString cabecalhoConsulta{};     // consult header bar
  QString nomeLista{};             // the consult list's name, proposed with the day for its export
  int tamanhoNome = 0;             // characters the name entry accepts, when fewer than its column holds (0: the column's)
  int larguraNome = 336;           // width of the name entry in pixels
  QString sqlNovo{};               // the empty result a new row starts from
  QString sqlBusca{};              // both passes of the search, with :N
  bool buscaAutomatica = false;    // searches on showing the consult page, Enter and every third key; no "Buscar" button
  bool horaEmTodoSalvar = false;   // `hora` at every save (otherwise only with `data`, for a new row)
  bool perguntaExcluir = false;    // asks before deleting
  bool baixaParaGrade = false;     // Down in the search entry goes to the grid
  bool cabecalhoLargo = false;     // register header across the whole width
};

// The stamps a save sets: `data` for a new row (no key or a key below 1); `hora` with it, or at
// every save where the screen says so.
struct TCarimbo {
  std::optional<QDate> data;
  std::optional<QTime> hora;
};
TCarimbo CarimboAoSalvar(const QVariant& codigo, bool horaEmTodoSalvar, const QDate& dataServidor,
                         const QTime& agora);

// The consult/register screen of one reference table. Runs on the data module's session; the
// opener checks "abrir", the screen checks "alterar", "excluir" and "consulta" itself.
class TfrmCadastro : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCadastro(const TConfigCadastro& config, QWidget* parent = nullptr);
  ~TfrmCadastro() override;

  const TConfigCadastro& config() const { return m_config; }

  db::Dataset* sqlCadastro;
  ui::DataSource* DsCadastro;

  ui::PageStack* PageControl;
  QWidget* TabConsulta;
  QLabel* PConsulta;
  QLineEdit* EditCon;
  QPushButton* BtEncontrar;  // null where the search runs by itself
  ui::DatasetGrid* DBGrid1;

  QWidget* TabCadastro;
  QLabel* PCadastro;
  QLineEdit* DBEditCodigo;
  QLineEdit* DBEditNome;
  QLineEdit* DBEditData;
  QLineEdit* DBEditHora;
  QToolButton* btNovo;
  QToolButton* btSalvar;
  QToolButton* BtExcluir;
  QToolButton* BtBuscar;

  void btNovoClick();
  void btSalvarClick();
  void BtExcluirClick();
  void BtBuscarClick();
  void BtEncontrarClick();
  void PesquisarTipoDoc();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Pick mode: a picked row is handed over by Selecionar and the screen closes.
  virtual bool modoSelecao() const { return false; }
  virtual void Selecionar() {}

 private:
  void FormCreate();
  void FormShow();
  void TabCadastroShow();
  void TabConsultaShow();
  void DsDataChange();
  void DBGrid1DblClick();
  bool DBGrid1KeyDown(QKeyEvent* key);
  bool EditConKeyDown(QKeyEvent* key);
  bool EditConKeyPress(QKeyEvent* key);
  bool FormKeyDown(QKeyEvent* key);
  bool FormCloseQuery();

  void Pesquisar();

  const TConfigCadastro& m_config;
  int m_teclas = 0;  // character keys in the search entry since the last automatic search
  bool m_centrado = false;
};

}  // namespace velorin::registries
