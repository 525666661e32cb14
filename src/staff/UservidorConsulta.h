#pragma once

#include <QWidget>

namespace velorin::staff {

class TServidorDados;

// The search page of the staff record screen: finds servants and opens one on the register page.
class TPaginaConsulta : public QWidget {
  Q_OBJECT
 public:
  explicit TPaginaConsulta(TServidorDados& dados, QWidget* parent = nullptr);

  // Runs whenever the page becomes the one shown.
  void TabConsultaShow();

 private:
  TServidorDados& m_dados;
};

}  // namespace velorin::staff
