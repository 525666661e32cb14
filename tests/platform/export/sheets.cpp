/*
 * Runs a Python script on an exported file, turns its JSON answer into Qt values, and works out
 * what a CSV field or a workbook cell must hold for a given value. csvRows goes through readSheet,
 * which takes its interpreter from sheetPython and finds the script under VELORIN_SOURCE_DIR.
 * csvField and sameCell apply the same column kinds to the two formats: one builds the expected
 * text, the other judges a cell already read. The heap count stands apart from these.
 */
#include "sheets.h"


#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>

#include <malloc.h>

#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the heap in use (its allocator header is not shipped with GCC).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace velorin::test {

using exporting::ColumnKind;

QString sheetPython() {
  // The search runs once per process and its answer is kept, an empty one included, so an openpyxl
  // installed later is not noticed until the next run.
  static const QString found = [] {
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
      QProcess p;
      p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
      // waitForFinished is also false when the program could not start, so a missing interpreter
      // just moves the search on to the next candidate.
      if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return candidate;
    }
    return QString();
  }();
  return found;
}

QJsonObject readSheet(const char* kind, const QString& path) {
  if (sheetPython().isEmpty()) {
    // A failure is recorded without an exception, so the caller goes on with an empty object and
    // csvRows gives no rows.
    ADD_FAILURE() << "no python3 with openpyxl (Debian package python3-openpyxl)";
    return {};
  }
  QProcess p;
  p.start(sheetPython(), {qEnvironmentVariable("VELORIN_SOURCE_DIR") + QStringLiteral("/tests/platform/export/read_sheet.py"),
                          QString::fromLatin1(kind), path});
  if (!p.waitForFinished(300000) || p.exitCode() != 0) {
    ADD_FAILURE() << "reading " << path.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  // Output that is not a JSON object becomes an empty object here, without a failure of its own.
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

std::vector<QStringList> csvRows(const QString& path) {
  std::vector<QStringList> out;
  for (const QJsonValue& row : readSheet("csv", path)[QStringLiteral("rows")].toArray()) {
    QStringList fields;
    for (const QJsonValue& v : row.toArray()) fields << v.toString();
    out.push_back(fields);
  }
  return out;
}

namespace {

bool startsFormula(const QString& s) {
  // The emptiness check must come first, since at(0) needs a character.
  return !s.isEmpty() && QStringLiteral("=+-@\t\r").contains(s.at(0));
}

QString decimalText(double v, int places) {
  // QString::number ignores the locale, so there is no thousands separator and the point is the
  // one thing to replace: 1234.5 with 2 places gives 1234,50, and 0.1 with -1 gives 0,1.
  QString t = places >= 0 ? QString::number(v, 'f', places) : QString::number(v, 'g', QLocale::FloatingPointShortest);
  return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

QString csvField(const QVariant& value, ColumnKind kind, int places) {
  if (!value.isValid() || value.isNull()) return {};
  switch (kind) {
    case ColumnKind::Text: {
      const QString s = value.toString();
      // The apostrophe is for text alone: the text -5 becomes '-5, while the integer -5 stays -5.
      return startsFormula(s) ? QLatin1Char('\'') + s : s;
    }
    case ColumnKind::Integer:
      return QString::number(value.toLongLong());
    case ColumnKind::Decimal:
      return decimalText(value.toDouble(), places);
    case ColumnKind::Money:
      return decimalText(value.toDouble(), 2);
    case ColumnKind::Date:
      return (value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate())
          .toString(QStringLiteral("dd/MM/yyyy"));
    case ColumnKind::Timestamp:
      return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case ColumnKind::Boolean:
      return value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
  }
  return {};
}

::testing::AssertionResult sameCell(const QJsonValue& json, const QVariant& value, ColumnKind kind) {
  const QJsonObject cell = json.toObject();
  const QString type = cell[QStringLiteral("t")].toString();
  const QJsonValue v = cell[QStringLiteral("v")];
  const auto differ = [&] {
    return ::testing::AssertionFailure() << "cell " << QJsonDocument(cell).toJson(QJsonDocument::Compact).toStdString()
                                         << " for " << value.toString().toStdString();
  };
  // An empty cell needs an explicit JSON null; a missing v is undefined, which isNull refuses.
  if (!value.isValid() || value.isNull()) return v.isNull() ? ::testing::AssertionSuccess() : differ();
  switch (kind) {
    case ColumnKind::Text:
      return type == QLatin1String("s") && v.toString() == value.toString() ? ::testing::AssertionSuccess() : differ();
    case ColumnKind::Integer:
    case ColumnKind::Decimal:
    case ColumnKind::Money:
      return type == QLatin1String("n") && std::abs(v.toDouble() - value.toDouble()) < 1e-9
                 ? ::testing::AssertionSuccess()
                 : differ();
    case ColumnKind::Date: {
      const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
      // A date cell comes back as a moment at midnight, such as 2024-03-05T00:00:00.
      return type == QLatin1String("d") && v.toString() == d.toString(Qt::ISODate) + QStringLiteral("T00:00:00")
                 ? ::testing::AssertionSuccess()
                 : differ();
    }
    case ColumnKind::Timestamp:
      // The first 19 characters reach to the seconds, as in 2024-03-05T14:30:00; fractions and a
      // zone suffix are left out of the comparison.
      return type == QLatin1String("d") && v.toString().left(19) == value.toDateTime().toString(Qt::ISODate).left(19)
                 ? ::testing::AssertionSuccess()
                 : differ();
    case ColumnKind::Boolean:
      return type == QLatin1String("s") && v.toString() == (value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não"))
                 ? ::testing::AssertionSuccess()
                 : differ();
  }
  return differ();
}

long long heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 m = mallinfo2();
  // glibc counts blocks mapped on their own in hblkhd and not in uordblks, so large buffers show
  // up only in the sum.
  return static_cast<long long>(m.uordblks + m.hblkhd);
#endif
}

}  // namespace velorin::test
