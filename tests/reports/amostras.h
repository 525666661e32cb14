#pragma once
// Sample rows for the shipped templates, fixed so that their pictures can be compared.
#include "platform/report/engine/datasource.h"

namespace velorin::reports::amostras {

report::TableDataSource servidores(int rows);
report::TableDataSource aniversariantes();
// One full staff record with a photo, under the column names of `servidores` and the four
// lookup names.
report::TableDataSource ficha();
// Everything kept about one servant, by section, as the data-subject report reads it.
report::TableDataSource titular();

}  // namespace velorin::reports::amostras
