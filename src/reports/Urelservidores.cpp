#include "reports/Urelservidores.h"

namespace velorin::reports {

// Until the report screen lands it is an empty window.
TfrmRelServidor::TfrmRelServidor(QWidget* parent) : QDialog(parent) {}

}  // namespace velorin::reports
