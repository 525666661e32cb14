#pragma once

#include "platform/db/dataset.h"
#include "platform/files/folders.h"
#include "platform/ui/datasetmodel.h"
#include "reports/impressao.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class QStackedWidget;

namespace velorin::ui {
class DateBox;
}

namespace velorin::reports {

// The period search's statement, with :DI and :DF. The year compared: the servants born within
// the period. The year ignored: the servants whose birthday falls within it (29 February on 28
// February in a common year), in the order the birthdays come, then by name.
QStringList SqlPeriodo(bool ignorarAno);

// The birthday list: a period search with printing (page 0) and the day's birthdays (page 1).
// Created by the main window for one opening; the caller picks the page before showing it.
class TfrmAniversariantes : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAniversariantes(QWidget* parent = nullptr, const QString& pastaPrograma = files::programFolder());
  ~TfrmAniversariantes() override;

  // Loads the servants whose birthday (month and day) is the database server's date into the
  // list; true when there is at least one. A failure is shown by the general error report and
  // counts as none.
  bool AniversariantesDoDia();
  // Shows header page 0 (period search) or 1 (the day's birthdays); set before showing.
  void setPaginaAtiva(int pagina);
  int paginaAtiva() const;

  QStackedWidget* PageControl1 = nullptr;
  QWidget* PageIncial = nullptr;
  QWidget* PageAniver = nullptr;
  ui::DateBox* DataInicial = nullptr;
  ui::DateBox* Datafinal = nullptr;
  QCheckBox* ckIgnorarAno = nullptr;  // "Ignorar o ano": day and month only
  QPushButton* BitBtn2 = nullptr;  // "Buscar"
  QPushButton* BitBtn1 = nullptr;  // "Imprimir"
  ui::DatasetGrid* DBGrid1 = nullptr;

  db::Dataset sqlAniversariantes;
  TImpressao Impressao;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  bool FormKeyDown(QKeyEvent* event);
  void BitBtn2Click();
  void BitBtn1Click();
};

}  // namespace velorin::reports
