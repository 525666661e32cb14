#include "reports/UconrelAniversa.h"

namespace velorin::reports {

// Until the birthday screen lands it is an empty window that finds nobody.
TfrmAniversariantes::TfrmAniversariantes(QWidget* parent) : QDialog(parent) {}

bool TfrmAniversariantes::AniversariantesDoDia() { return false; }

void TfrmAniversariantes::setPaginaAtiva(int) {}

}  // namespace velorin::reports
