#pragma once

#include <QDialog>

namespace velorin::reports {

// The staff list report screen: filters, then prints the staff list.
class TfrmRelServidor : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRelServidor(QWidget* parent = nullptr);
};

}  // namespace velorin::reports
