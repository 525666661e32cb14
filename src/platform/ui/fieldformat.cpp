/*
 * Turns field values into the text a control or grid cell shows, and counts characters by code
 * point; it keeps no state between calls.
 */
#include "platform/ui/fieldformat.h"

#include "platform/format/format.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace velorin::ui {

// The screens' names for the shared formats; the rules live in platform/format.
QString formatValue(const QVariant& value, ValueFormat kind) {
  if (!value.isValid() || value.isNull()) return {};
  const bool timestamp = value.typeId() == QMetaType::QDateTime;
  switch (kind) {
    case ValueFormat::Date:
      // A timestamp goes in whole and the pattern picks out its day; other types are converted to
      // a date first.
      return format::formatValue(timestamp ? value : QVariant(value.toDate()), QLatin1String(format::kDatePattern));
    case ValueFormat::Time:
      return format::formatValue(timestamp ? value : QVariant(value.toTime()), QLatin1String(format::kTimePattern));
    case ValueFormat::DateTime:
      return format::formatValue(value.toDateTime(), QLatin1String(format::kDateTimePattern));
    case ValueFormat::Decimal2: {
      bool ok = false;
      const double d = value.toDouble(&ok);
      // Text that does not parse as a number comes back as it stands, not as 0,00.
      return ok ? format::number(d, 2) : value.toString();
    }
    case ValueFormat::Auto:
      break;
  }
  return format::formatValue(value, {}, format::Purpose::Screen);
}

qsizetype characterCount(const QString& text) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // "a" followed by an emoji is three UTF-16 units but counts 2; an unpaired surrogate counts as
    // one.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

}  // namespace velorin::ui
