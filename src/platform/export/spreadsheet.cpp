/*
 * Hands an export to the CSV or workbook writer by its format, letting their result and exceptions
 * pass through.
 */
#include "platform/export/spreadsheet.h"

namespace velorin::exporting {

bool exportRows(Format format, RowSource& source, const QString& path, const ExportOptions& options) {
  switch (format) {
    case Format::Csv:
      return writeCsv(source, path, options);
    case Format::Xlsx:
      return writeXlsx(source, path, options);
  }
  return false;
}

}  // namespace velorin::exporting
