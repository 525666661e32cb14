// "Imprimir" on the register page: the servant's registration sheet.
#include "staff/UservidorCadastro.h"

namespace velorin::staff {

void TPaginaCadastro::btImprimirClick() {}

}  // namespace velorin::staff
