/*
 * Converts cells into the types the writers ask for, from text or from QVariant values. Text is
 * parsed by hand, without locale; variants that hold text go through the same date, time and
 * decimal parsers, so both kinds of source agree. Views of a variant's text point into a slot kept
 * per column.
 */
#include "platform/export/rowsource.h"

#include <QDateTime>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace velorin::exporting {

namespace {

// The number of `n` digits at `text[at]`, or -1 when they are not all digits.
int digits(QByteArrayView text, qsizetype at, int n) {
  // Checked first, so a result of 0 or more also proves that the text reaches that far; the date
  // and time parsers rely on this before they look at separators.
  if (at + n > text.size()) return -1;
  int v = 0;
  for (int i = 0; i < n; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

double RowSource::decimal(int col) const {
  const QByteArrayView t = decimalText(col);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be a number: "12x" and an empty text give NaN, which appendDouble refuses.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nan("");
  return v;
}

qint64 TextRowSource::integer(int col) const {
  const QByteArrayView t = cell(col);
  qint64 v = 0;
  // Reads the leading number and ignores the rest: "42x" gives 42. Text without a number, or one
  // out of range, leaves 0.
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

bool TextRowSource::boolean(int col) const {
  const QByteArrayView t = cell(col);
  // Only the first byte counts.
  return !t.isEmpty() && (t[0] == 't' || t[0] == 'T' || t[0] == '1');
}

QDate TextRowSource::parseDate(QByteArrayView text) {
  // yyyy-mm-dd, the year with four digits or more.
  qsizetype dash = 0;
  while (dash < text.size() && text[dash] >= '0' && text[dash] <= '9') ++dash;
  // At most seven digits also keeps the year well within an int.
  if (dash < 4 || dash > 7) return {};
  const int year = digits(text, 0, static_cast<int>(dash));
  const int month = digits(text, dash + 1, 2);
  const int day = digits(text, dash + 4, 2);
  // The digit tests come first: a valid day means the text is long enough for both dashes. What
  // follows the day is ignored, so a timestamp passes too.
  if (year < 0 || month < 0 || day < 0 || text[dash] != '-' || text[dash + 3] != '-') return {};
  const bool bc = text.endsWith(" BC");
  // QDate counts 1 BC as year -1, so "0044-03-15 BC" becomes year -44. An impossible day such as
  // 2024-02-30 gives an invalid date.
  return QDate(bc ? -year : year, month, day);
}

QTime TextRowSource::parseTime(QByteArrayView text) {
  // After the date when there is one: hh:mm:ss with an optional fraction.
  const qsizetype space = text.indexOf(' ');
  const qsizetype at = space >= 0 ? space + 1 : 0;
  const int h = digits(text, at, 2);
  const int m = digits(text, at + 3, 2);
  const int s = digits(text, at + 6, 2);
  // Text without a readable time counts as midnight: "2024-05-01" has no space, is read from its
  // start and fails at the minutes.
  if (h < 0 || m < 0 || s < 0 || text[at + 2] != ':' || text[at + 5] != ':') return QTime(0, 0);
  int ms = 0;
  if (at + 8 < text.size() && text[at + 8] == '.') {
    int scale = 100;
    // Three digits at most, since scale goes 100, 10, 1, 0: ".25" gives 200 + 50 = 250 ms, and
    // later digits are dropped.
    for (qsizetype i = at + 9; i < text.size() && text[i] >= '0' && text[i] <= '9' && scale > 0; ++i, scale /= 10)
      ms += (text[i] - '0') * scale;
  }
  const QTime t(h, m, s, ms);
  // Digits out of range, such as a second of 60, also end as midnight.
  return t.isValid() ? t : QTime(0, 0);
}

bool VariantRowSource::isNull(int col) const {
  const QVariant v = value(col);
  return !v.isValid() || v.isNull();
}

// Stores the bytes so that the returned view has something to point into. The next call for the
// same column replaces them and ends the earlier view. Const methods write here, so one source
// must not be read from two threads at once.
QByteArrayView VariantRowSource::keep(int col, QByteArray bytes) const {
  if (static_cast<size_t>(col) >= m_texts.size()) m_texts.resize(static_cast<size_t>(col) + 1);
  QByteArray& slot = m_texts[static_cast<size_t>(col)];
  slot = std::move(bytes);
  return slot;
}

QByteArrayView VariantRowSource::text(int col) const { return keep(col, value(col).toString().toUtf8()); }

qint64 VariantRowSource::integer(int col) const { return value(col).toLongLong(); }

QByteArrayView VariantRowSource::decimalText(int col) const {
  const QVariant v = value(col);
  switch (v.typeId()) {
    case QMetaType::QString:
      return keep(col, v.toString().toUtf8());
    case QMetaType::QByteArray:
      return keep(col, v.toByteArray());
    case QMetaType::Double:
    case QMetaType::Float:
      // Written without an exponent: toString() would give 1e+20 for a large value, which
      // appendDecimal refuses.
      return keep(col, QByteArray::number(v.toDouble(), 'f', QLocale::FloatingPointShortest));
    default:
      return keep(col, v.toString().toUtf8());
  }
}

double VariantRowSource::decimal(int col) const {
  const QVariant v = value(col);
  if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) return RowSource::decimal(col);
  return v.toDouble();
}

QDate VariantRowSource::date(int col) const {
  const QVariant v = value(col);
  if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
    return TextRowSource::parseDate(v.toByteArray());
  return v.toDate();
}

QTime VariantRowSource::time(int col) const {
  const QVariant v = value(col);
  switch (v.typeId()) {
    case QMetaType::QDateTime:
      return v.toDateTime().time();
    case QMetaType::QTime:
      return v.toTime();
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return TextRowSource::parseTime(v.toByteArray());
    default:
      // A plain date, or another type without a time, counts as midnight.
      return QTime(0, 0);
  }
}

bool VariantRowSource::boolean(int col) const { return value(col).toBool(); }

bool TableRowSource::next() {
  // Stops at the row count, so further calls after the end keep returning false: with two rows the
  // index goes to 0, 1, 2 and stays at 2.
  if (m_row < static_cast<qint64>(m_rows.size())) ++m_row;
  return m_row < static_cast<qint64>(m_rows.size());
}

QVariant TableRowSource::value(int col) const {
  if (m_row < 0 || m_row >= static_cast<qint64>(m_rows.size())) return {};
  const auto& row = m_rows[static_cast<size_t>(m_row)];
  // A row shorter than the columns yields an invalid QVariant instead of a read past its end.
  return static_cast<size_t>(col) < row.size() ? row[static_cast<size_t>(col)] : QVariant();
}

}  // namespace velorin::exporting
