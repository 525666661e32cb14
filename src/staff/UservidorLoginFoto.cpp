// The photo's buttons of the tab "Dados Login".
#include "staff/UservidorLogin.h"

namespace velorin::staff {

void TAbaLogin::btCarregarImagemClick() {}

void TAbaLogin::btExcluirImagemClick() {}

}  // namespace velorin::staff
