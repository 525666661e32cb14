#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QTime>

#include <string>

// How the writers spell a value as text: the CSV's fields, and the cells of a spreadsheet that
// cannot hold a value as a number or a date.
namespace velorin::exporting::celltext {

// A decimal in plain notation ("-1234.5", "+3", ".25") with a comma and `scale` places, rounded
// half away from zero (`scale` < 0 keeps the places it has); no sign on a zero. False, with
// nothing appended, when `text` is not a plain decimal (an exponent, "NaN").
bool appendDecimal(std::string& out, QByteArrayView text, int scale);
// A double with `scale` places (< 0: the fewest that read back the same); false when it is not
// finite.
bool appendDouble(std::string& out, double value, int scale);
void appendInteger(std::string& out, qint64 value);
// dd/mm/yyyy; false for an invalid date.
bool appendDate(std::string& out, QDate date);
// hh:mm:ss
void appendTime(std::string& out, QTime time);

}  // namespace velorin::exporting::celltext
