/*
 * Builds the documents page widget, names it TabDocs and keeps a reference to the shared record.
 */
#include "staff/UservidorDocs.h"

#include "staff/UservidorDados.h"

namespace velorin::staff {

TPaginaDocs::TPaginaDocs(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabDocs"));
}

void TPaginaDocs::TabDocsShow() {}

}  // namespace velorin::staff
