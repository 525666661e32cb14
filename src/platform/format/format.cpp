/*
 * Turns QVariant values into Brazilian-style text. formatValue() tries its routes in a fixed
 * order: a null value gives an empty text, a pattern with '=' is read as a code map, an empty
 * pattern on screen goes to screenText(), and the rest is decided by the value's type. Number
 * patterns end in number(), which, like integer(), takes its locale from one shared constant.
 */
#include "platform/format/format.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace velorin::format {
namespace {

// Built on first use and then shared. number() works on a copy, so the options it sets never reach
// integer(), which relies on the default grouping.
const QLocale& brazil() {
  static const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
  return pt;
}

bool isNumberPattern(const QString& p) { return p.contains(QLatin1Char('0')) || p.contains(QLatin1Char('#')); }

// "#.##0,00" has two digits after the comma and a '.' before it, so 1234.5 gives "1.234,50"; "0"
// gives no decimals and no grouping. '#' counts as a full decimal place, so trailing zeros are
// printed for it too.
QString numberByPattern(double v, const QString& pattern) {
  const qsizetype comma = pattern.indexOf(QLatin1Char(','));
  int decimals = 0;
  if (comma >= 0)
    for (qsizetype i = comma + 1; i < pattern.size(); ++i)
      if (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#')) ++decimals;
  const bool grouping = pattern.left(comma < 0 ? pattern.size() : comma).contains(QLatin1Char('.'));
  return number(v, decimals, grouping);
}

// A double without a pattern: whole values without decimals, others with two.
QString plainNumber(double v) {
  // The 1e15 bound keeps the cast within qint64 and within the whole numbers a double holds
  // exactly: 3.0 reads "3", 2.5 reads "2,50".
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return integer(static_cast<qint64>(v));
  return number(v, 2);
}

// The first matching code wins. Codes are compared trimmed and by letter case, but the text after
// '=' keeps its blanks.
QString mapped(const QVariant& value, const QString& map) {
  const QString code = value.toString().trimmed();
  for (const QString& entry : map.split(QLatin1Char(';'))) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq >= 0 && entry.left(eq).trimmed() == code) return entry.mid(eq + 1);
  }
  return value.toString();
}

QString screenText(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(QLatin1String(kDatePattern));
    case QMetaType::QTime: return value.toTime().toString(QLatin1String(kTimePattern));
    case QMetaType::QDateTime: return value.toDateTime().toString(QLatin1String(kDateTimePattern));
    default: return value.toString();
  }
}

}  // namespace

QString number(double value, int decimals, bool grouping) {
  QLocale locale = brazil();
  locale.setNumberOptions(grouping ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', decimals);
}

QString integer(qint64 value) { return brazil().toString(value); }

QString formatValue(const QVariant& value, const QString& pattern, Purpose purpose) {
  if (!value.isValid() || value.isNull()) return {};
  // Tested before the type, so a map serves numbers and booleans too; a boolean is looked up as
  // "true" or "false".
  if (pattern.contains(QLatin1Char('='))) return mapped(value, pattern);
  if (pattern.isEmpty() && purpose == Purpose::Screen) return screenText(value);
  switch (value.typeId()) {
    case QMetaType::QDate:
      return value.toDate().toString(pattern.isEmpty() ? QLatin1String(kDatePattern) : pattern);
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      if (!pattern.isEmpty()) return dt.toString(pattern);
      return dt.time() == QTime(0, 0) ? dt.toString(QLatin1String(kDatePattern))
                                      : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    case QMetaType::QTime:
      return value.toTime().toString(pattern.isEmpty() ? QLatin1String(kTimePattern) : pattern);
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    case QMetaType::QByteArray:
      return {};
    // Without a number pattern whole numbers stay ungrouped: an integer 60041 reads "60041", a
    // double of that value "60.041".
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
      if (isNumberPattern(pattern)) return numberByPattern(value.toDouble(), pattern);
      return value.toString();
    case QMetaType::Double: case QMetaType::Float:
      if (isNumberPattern(pattern)) return numberByPattern(value.toDouble(), pattern);
      return plainNumber(value.toDouble());
    default:
      break;
  }
  if (isNumberPattern(pattern)) {
    bool ok = false;
    const double v = value.toString().toDouble(&ok);
    if (ok) return numberByPattern(v, pattern);
  }
  return value.toString();
}

}  // namespace velorin::format
