#pragma once
// Exported files read back as a spreadsheet user's program reads them (Python's csv module and
// openpyxl, through read_sheet.py), and what a file holds for a value of a list.
#include "platform/export/rowsource.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace velorin::test {

// The Python that has openpyxl: Debian's own first, since another may come first in PATH.
QString sheetPython();

// The file as read_sheet.py reads it: "csv" (rows of fields), "xlsx" (the cells with their type,
// value, format and boldness, the sheet's name, frozen panes, filter, widths, formulas), "size".
QJsonObject readSheet(const char* kind, const QString& path);

// The rows of a CSV file, titles first.
std::vector<QStringList> csvRows(const QString& path);

// The field a CSV reader reads for a value written in a column of that kind (places: a decimal's
// places after the comma, -1 as many as it has).
QString csvField(const QVariant& value, exporting::ColumnKind kind, int places = -1);

// Whether a workbook's cell (as read_sheet.py gives it) holds the value, as a cell of that kind.
::testing::AssertionResult sameCell(const QJsonValue& cell, const QVariant& value, exporting::ColumnKind kind);

// The heap the process uses now (glibc's count, or the sanitizer's).
long long heapInUse();

}  // namespace velorin::test
