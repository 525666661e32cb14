#pragma once

#include <QString>
#include <QVariant>

namespace velorin::format {

inline constexpr char kDatePattern[] = "dd/MM/yyyy";
inline constexpr char kTimePattern[] = "HH:mm:ss";
inline constexpr char kDateTimePattern[] = "dd/MM/yyyy HH:mm:ss";

// Where a value is shown, which decides how it reads without a pattern.
enum class Purpose {
  // Controls and grid cells: dates dd/MM/yyyy, times HH:mm:ss, a date and time to the second;
  // other values as stored.
  Screen,
  // Printed reports: dates dd/MM/yyyy, times HH:mm:ss, a date and time to the minute (its day
  // alone at midnight); numbers in Brazilian notation, booleans "Sim"/"Não", binary data as
  // nothing.
  Report,
};

// The text of a value; NULL and invalid values read as an empty text. `pattern` is a date
// pattern (dd/MM/yyyy) for dates and times and a number pattern for numbers, where ',' marks
// the decimals and '.' groups the thousands (#.##0,00); a pattern with '=' maps codes to texts
// ("S=Efetivo;N=Não Efetivo"), printing other values as they are.
QString formatValue(const QVariant& value, const QString& pattern = {}, Purpose purpose = Purpose::Report);

// A number in Brazilian notation with `decimals` places after the comma: 1.234,50.
QString number(double value, int decimals, bool grouping = true);
// A count or a whole number with its thousands grouped: 60.041.
QString integer(qint64 value);

}  // namespace velorin::format
