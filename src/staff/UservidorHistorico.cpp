/*
 * Builds the widget of the notes tab, names it TabHistorico and keeps a reference to the shared
 * record.
 */
#include "staff/UservidorHistorico.h"

#include "staff/UservidorDados.h"

namespace velorin::staff {

TAbaHistorico::TAbaHistorico(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabHistorico"));
}

void TAbaHistorico::TabHistoricoShow() {}

void TAbaHistorico::EscondePainel() {}

}  // namespace velorin::staff
