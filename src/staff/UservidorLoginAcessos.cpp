// The password's key button and the way to the rights of the tab "Dados Login".
#include "staff/UservidorLogin.h"

namespace velorin::staff {

void TAbaLogin::btSenhaClick() {}

void TAbaLogin::btAcessosClick() {}

}  // namespace velorin::staff
