#pragma once

#include <QString>
#include <QVariant>

namespace velorin::ui {

// How a field's value reads in a control or a grid cell.
enum class ValueFormat {
  Auto,      // by the value's type: dates dd/MM/yyyy, times HH:mm:ss, others as text
  Date,      // dd/MM/yyyy (a date and time shows its day only)
  Time,      // HH:mm:ss
  DateTime,  // dd/MM/yyyy HH:mm:ss
  Decimal2,  // ",0.00" in pt_BR: 1.234,50
};

// The text of a value; NULL and invalid values read as an empty text.
QString formatValue(const QVariant& value, ValueFormat format = ValueFormat::Auto);

// Characters as the database counts them (code points: a surrogate pair is one).
qsizetype characterCount(const QString& text);

}  // namespace velorin::ui
