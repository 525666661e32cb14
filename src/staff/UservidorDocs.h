#pragma once

#include <QWidget>

namespace velorin::staff {

class TServidorDados;

// The documents page of the staff record screen: the servant's filed documents.
class TPaginaDocs : public QWidget {
  Q_OBJECT
 public:
  explicit TPaginaDocs(TServidorDados& dados, QWidget* parent = nullptr);

  // Runs whenever the page becomes the one shown.
  void TabDocsShow();

 private:
  TServidorDados& m_dados;
};

}  // namespace velorin::staff
