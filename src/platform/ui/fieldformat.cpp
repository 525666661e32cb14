#include "platform/ui/fieldformat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace velorin::ui {

namespace {

const QString kDate = QStringLiteral("dd/MM/yyyy");
const QString kTime = QStringLiteral("HH:mm:ss");
const QString kDateTime = QStringLiteral("dd/MM/yyyy HH:mm:ss");

}  // namespace

QString formatValue(const QVariant& value, ValueFormat format) {
  if (!value.isValid() || value.isNull()) return {};
  const int type = value.typeId();
  switch (format) {
    case ValueFormat::Date:
      return type == QMetaType::QDateTime ? value.toDateTime().toString(kDate) : value.toDate().toString(kDate);
    case ValueFormat::Time:
      return type == QMetaType::QDateTime ? value.toDateTime().toString(kTime) : value.toTime().toString(kTime);
    case ValueFormat::DateTime:
      return value.toDateTime().toString(kDateTime);
    case ValueFormat::Decimal2: {
      bool ok = false;
      const double d = value.toDouble(&ok);
      return ok ? QLocale(QLocale::Portuguese, QLocale::Brazil).toString(d, 'f', 2) : value.toString();
    }
    case ValueFormat::Auto:
      break;
  }
  switch (type) {
    case QMetaType::QDate: return value.toDate().toString(kDate);
    case QMetaType::QTime: return value.toTime().toString(kTime);
    case QMetaType::QDateTime: return value.toDateTime().toString(kDateTime);
    default: return value.toString();
  }
}

qsizetype characterCount(const QString& text) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

}  // namespace velorin::ui
