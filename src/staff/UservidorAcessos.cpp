/*
 * Gives the page its object name and keeps a reference to the shared record without owning it.
 */
#include "staff/UservidorAcessos.h"

#include "staff/UservidorDados.h"

namespace velorin::staff {

TPaginaAcessos::TPaginaAcessos(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabAcesso"));
}

void TPaginaAcessos::TabAcessoShow() {}

}  // namespace velorin::staff
