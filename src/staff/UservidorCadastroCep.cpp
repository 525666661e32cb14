// Enter in "CEP" and the small button beside it on the register page.
#include "staff/UservidorCadastro.h"

namespace velorin::staff {

void TPaginaCadastro::PesquisaCep() {}

}  // namespace velorin::staff
