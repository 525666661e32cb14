#pragma once

#include <QDialog>

namespace velorin::reports {

// The birthday list: a period search with printing (page 0) and the day's birthdays (page 1).
class TfrmAniversariantes : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAniversariantes(QWidget* parent = nullptr);

  // Loads the day's birthdays into the list; true when there is at least one.
  bool AniversariantesDoDia();
  // Shows header page 0 (period search) or 1 (the day's birthdays); set before showing.
  void setPaginaAtiva(int pagina);
};

}  // namespace velorin::reports
