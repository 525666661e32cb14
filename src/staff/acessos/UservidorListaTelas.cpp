#include "staff/acessos/UservidorListaTelas.h"

#include <QKeyEvent>

namespace velorin::staff {

TListaTelas::TListaTelas(QWidget* parent) : QListWidget(parent) {}

void TListaTelas::keyPressEvent(QKeyEvent* event) {
  const int antes = currentRow();
  QListWidget::keyPressEvent(event);
  if (currentRow() != antes && currentRow() >= 0 && escolhida) escolhida(currentRow());
}

}  // namespace velorin::staff
