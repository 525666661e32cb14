#pragma once

#include "platform/report/engine/template.h"

#include <QString>

#include <vector>

namespace velorin::report {

// A field of a report's data source as the template prints it, for a spreadsheet of the report's
// data: the field's name as written, the title over it, its width in millimetres.
struct DataColumn {
  QString field;
  QString title;
  double width = 0;
};

// The fields of the data source `source` that the template's data bands print, each once, in the
// order a reader meets them: band after band, and in a band its texts from left to right (then
// top to bottom); a text printing several fields gives them in its own order. A field's title is
// the literal text of the page header that stands over it (the one overlapping it most, each
// header for one field), or the field's name. Aggregates, page numbers and pictures are not
// data of a row and are left out.
std::vector<DataColumn> dataColumns(const Template& t, const QString& source);

}  // namespace velorin::report
