#pragma once

#include "platform/db/dataset.h"
#include "platform/db/value.h"
#include "platform/files/folders.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/lookupcombo.h"
#include "reports/impressao.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QPushButton;
class QShowEvent;

namespace velorin::db {
class Session;
}
namespace velorin::ui {
class DateBox;
}

namespace velorin::reports {

// The name the rights know the screen by.
inline const QString TelaDocsVencer = QStringLiteral("frmDocsVencer");
// The period the screen opens with, and the status line counts: today and so many days on.
inline constexpr int DiasDocsVencer = 30;

// What the clerk chose on the screen of the documents about to expire.
struct FiltroDocsVencer {
  QDate inicio;                   // "Data Inicial"
  QDate fim;                      // "Data Final"
  QDate hoje;                     // the day before which a document is expired
  bool somenteVencidos = false;   // those expired, whatever the period
  std::optional<int> secretaria;  // the servant's secretariat
  std::optional<int> setor;       // the servant's sector
};

// The statement "Buscar" runs, one clause a line, with its parameters in the order of their
// lines: the documents that have a validity within the period (both ends included), or before
// today, of the servants of the secretariat and sector chosen, by validity, then servant.
struct SqlDocsVencer {
  QStringList linhas;
  std::vector<std::pair<QString, db::Param>> parametros;
};
SqlDocsVencer MontaSqlDocsVencer(const FiltroDocsVencer& filtro);

// How many documents expire from `hoje` to DiasDocsVencer days on, both included.
int ContaDocsVencer(db::Session& sessao, const QDate& hoje);

// The documents about to expire: a period (today to 30 days on at opening), "Somente vencidos",
// the secretariat and sector filters, the list and its printing (code 5). Opened by the main
// window behind the right "abrir" of frmDocsVencer, one screen per opening.
class TfrmDocsVencer : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDocsVencer(QWidget* parent = nullptr, const QString& pastaPrograma = files::programFolder());
  ~TfrmDocsVencer() override;

  // The choices on screen as the statement builder takes them.
  FiltroDocsVencer Filtro() const;

  ui::DateBox* DataInicial = nullptr;
  ui::DateBox* Datafinal = nullptr;
  QCheckBox* ckSomenteVencidos = nullptr;
  ui::LookupCombo* DBLookupSecretaria = nullptr;
  ui::LookupCombo* DBLookupSetor = nullptr;
  QPushButton* BitBtn2 = nullptr;  // "Buscar"
  QPushButton* BitBtn1 = nullptr;  // "Imprimir"
  ui::DatasetGrid* DBGrid1 = nullptr;

  db::Dataset sqlSecretaria;
  db::Dataset sqlSetor;
  db::Dataset sqlDocsVencer;
  TImpressao Impressao;

  // Runs the search; the screen's "Buscar".
  void BitBtn2Click();
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  bool FormKeyDown(QKeyEvent* event);
  void ckSomenteVencidosClick();

  bool m_mostrado = false;
};

}  // namespace velorin::reports
