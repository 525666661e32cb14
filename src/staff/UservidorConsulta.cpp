/*
 * Builds the search page widget, names it TabConsulta and ties it to the shared staff record.
 */
#include "staff/UservidorConsulta.h"

#include "staff/UservidorDados.h"

namespace velorin::staff {

TPaginaConsulta::TPaginaConsulta(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabConsulta"));
}

void TPaginaConsulta::TabConsultaShow() {}

}  // namespace velorin::staff
