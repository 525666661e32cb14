#pragma once

#include "platform/db/dataset.h"
#include "platform/db/value.h"
#include "platform/files/folders.h"
#include "platform/ui/lookupcombo.h"
#include "reports/impressao.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

namespace velorin::reports {

// What the clerk chose on the staff list screen.
struct FiltroRelServidor {
  int tipo = 0;                    // item of ComboTipo: 0 "Todos" … 5 "Somente Cooperados"
  QString portariaNomeacao;        // taken as typed, blanks included
  QString portariaExoneracao;
  QString contrato;
  QString matricula;
  std::optional<int> secretaria;   // code of the chosen secretariat
  std::optional<int> setor;        // code of the chosen sector
  bool ordemNome = false;          // "Nome" instead of "Código"
};

// The staff list statement: one clause a line, and its named parameters in the order their
// lines come.
struct SqlRelServidor {
  QStringList linhas;
  std::vector<std::pair<QString, db::Param>> parametros;
};

// Builds the statement "Imprimir" runs: the servants with a code above 0, narrowed by every
// filter that is filled in (all by equality), in code or name order, with the number of named
// servants of the whole table in `total`.
SqlRelServidor MontaSqlRelServidor(const FiltroRelServidor& filtro);

// The staff list report screen: filters, then prints the staff list (code 1) in preview or
// designer mode. Shown modally by the main window, one screen per opening.
class TfrmRelServidor : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRelServidor(QWidget* parent = nullptr, const QString& pastaPrograma = files::programFolder());
  ~TfrmRelServidor() override;

  // The choices on screen as the statement builder takes them.
  FiltroRelServidor Filtro() const;

  QComboBox* ComboTipo = nullptr;
  QLineEdit* EditPortNomea = nullptr;
  QLineEdit* EditPortExonera = nullptr;
  QLineEdit* EditContrato = nullptr;
  QLineEdit* EditMatricula = nullptr;
  // Pick lists over sqlSecretaria and sqlSetor: the first, blank entry is "nothing selected".
  ui::LookupCombo* DBLookupSecretaria = nullptr;
  ui::LookupCombo* DBLookupSetor = nullptr;
  QGroupBox* Ordem = nullptr;
  QRadioButton* OrdemCodigo = nullptr;
  QRadioButton* OrdemNome = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QGroupBox* Modo = nullptr;
  QRadioButton* ModoNormal = nullptr;
  QRadioButton* ModoDesingner = nullptr;

  db::Dataset sqlSecretaria;
  db::Dataset sqlSetor;
  db::Dataset sqlServidores;
  TImpressao Impressao;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormShow();
  void BitBtn1Click();

  bool m_mostrado = false;
};

}  // namespace velorin::reports
