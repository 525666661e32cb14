#pragma once

#include "platform/export/rowsource.h"

#include <QString>

#include <functional>

namespace velorin::exporting {

enum class Format {
  Xlsx,  // a workbook of one sheet, real numbers and dates in its cells
  Csv,   // text separated by semicolons, as spreadsheets set to Brazilian Portuguese read it
};

// Rows written so far, told every ExportOptions::progressEvery rows and once after the last;
// answering false cancels the export.
using ExportProgress = std::function<bool(qint64 rowsWritten)>;

struct ExportOptions {
  ExportProgress progress = {};
  int progressEvery = 1000;
  // The sheet's name in a workbook (characters a sheet name cannot hold are dropped, and it is
  // cut to 31 characters); "Planilha1" when empty.
  QString sheetName = {};
};

// Writes the column titles and every row of `source` to `path`, whole or not at all: into a
// temporary file beside it that takes the target's place once complete. False when the progress
// cancelled it; nothing is left behind then and the target is as it was. Throws
// files::FileError naming the file, with the same outcome, when it cannot be written; an error
// the source throws while it is read passes through, with the same outcome.
bool exportRows(Format format, RowSource& source, const QString& path, const ExportOptions& options = {});

// Fields separated by ';', UTF-8 with a byte order mark, lines ended by CR LF, the titles on the
// first line. A field holding ';', '"', CR or LF is quoted, with its quotes doubled. Dates
// dd/mm/yyyy, timestamps dd/mm/yyyy hh:mm:ss, numbers with a decimal comma and no grouping
// (money with 2 places), booleans "Sim"/"Não", NULL as an empty field. A text that a
// spreadsheet would take for a formula (starting with '=', '+', '-', '@', tab or CR) is quoted
// and starts with an apostrophe inside the quotes, so that it is shown and never run; numbers
// of numeric columns are written as they are.
bool writeCsv(RowSource& source, const QString& path, const ExportOptions& options = {});

// A workbook of one sheet written with constant memory: the titles in bold on the first row,
// which stays in view (frozen) and carries an autofilter; column widths as the source gives them.
// Numbers and dates are real cells with Brazilian-looking formats (integers 0, money
// #,##0.00, decimals with their places, dates dd/mm/yyyy, timestamps dd/mm/yyyy hh:mm:ss);
// text is always a string cell, never a formula. Booleans "Sim"/"Não", NULL an empty cell. A
// date outside what a spreadsheet can show (before 1900, after 9999) is written as its text. A
// text longer than a cell holds (32,767 characters) is cut there. A list longer than a sheet's
// rows (1,048,575 under the titles) is refused with a FileError.
bool writeXlsx(RowSource& source, const QString& path, const ExportOptions& options = {});

}  // namespace velorin::exporting
