#pragma once

#include <QWidget>

namespace velorin::staff {

class TServidorDados;

// The rights page of the staff record screen: what a user may do on each screen.
class TPaginaAcessos : public QWidget {
  Q_OBJECT
 public:
  explicit TPaginaAcessos(TServidorDados& dados, QWidget* parent = nullptr);

  // Runs whenever the page becomes the one shown.
  void TabAcessoShow();

 private:
  TServidorDados& m_dados;
};

}  // namespace velorin::staff
