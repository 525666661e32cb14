#pragma once

#include <QWidget>

namespace velorin::staff {

class TServidorDados;

// The tab "Histórico" of the register page: dated notes on the current servant.
class TAbaHistorico : public QWidget {
  Q_OBJECT
 public:
  explicit TAbaHistorico(TServidorDados& dados, QWidget* parent = nullptr);

  // Runs whenever the tab becomes the one shown.
  void TabHistoricoShow();
  // Hides the note panel (whenever the register page is shown).
  void EscondePainel();

 Q_SIGNALS:
  // The tab cannot be shown for this record: the register page shows "Dados Login" instead.
  void pedeDadosLogin();

 private:
  TServidorDados& m_dados;
};

}  // namespace velorin::staff
