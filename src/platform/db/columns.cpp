/*
 * Turns the binary values of one result column into numbers, text or comparisons without building
 * a QVariant for the common types. The constructor picks the kind and decoder from the column's
 * type, and the row methods branch on that kind. Integers and dates are decoded here from network
 * byte order; what the short paths do not cover goes through the general decoder. Nothing is
 * copied from the result, so it must outlive the reader.
 */
#include "platform/db/columns.h"

#include <QDate>

#include <cstring>
#include <limits>

namespace velorin::db {

namespace {

// Accepts 1 to 8 bytes. The two bytes FF FE give 0xFFFE, which the sign step widens to -2.
qint64 bigEndian(const char* p, int length) {
  unsigned char b[8];
  std::memcpy(b, p, static_cast<size_t>(length));
  quint64 v = 0;
  for (int i = 0; i < length; ++i) v = (v << 8) | b[i];
  // Eight bytes already fill the value, and shifting by 64 bits would be undefined, so the full
  // length is left out.
  if (length < 8 && (b[0] & 0x80)) v |= ~quint64(0) << (8 * length);  // sign of a shorter integer
  return static_cast<qint64>(v);
}

// The day's text as QDate::toString(Qt::ISODate) writes it, for the years it writes with four
// digits; the proleptic Gregorian calendar from the server's day number (days since 2000-01-01).
bool isoDate(qint32 days, QString& out) {
  // Days since 0000-03-01, then eras of 400 years (as in Howard Hinnant's civil_from_days).
  const qint64 z = static_cast<qint64>(days) + 730425;
  // Day 0 gives z = 730425, era 4, yoe 399, doy 306 and mp 10, hence 2000-01-01. Negative z is
  // refused because the divisions below truncate toward zero.
  if (z < 0) return false;
  const qint64 era = z / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 1 || year > 9999) return false;
  out.resize(10);
  QChar* c = out.data();
  const auto digits = [&c](int v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      c[i] = QChar(u'0' + v % 10);
      v /= 10;
    }
    c += n;
  };
  digits(static_cast<int>(year), 4);
  *c++ = u'-';
  digits(month, 2);
  *c++ = u'-';
  digits(day, 2);
  return true;
}

}  // namespace

ColumnReader::ColumnReader(const Result& result, int column) {
  pg_result* res = result.handle();
  // Leaves the reader Absent, so each row reads as NULL and m_decode, still null, is not called.
  if (!res || column < 0 || column >= PQnfields(res)) return;
  m_res = res;
  m_col = column;
  m_type = PQftype(res, column);
  m_decode = binaryDecoder(m_type);
  switch (m_type) {
    case oid::Text:
    case oid::Varchar:
    case oid::Bpchar:
    case oid::Name:
    case oid::Char:
    case oid::Json:
    case oid::Unknown:
      m_kind = ColumnKind::Text;
      break;
    case oid::Int2:
    case oid::Int4:
    case oid::Int8:
      m_kind = ColumnKind::Integer;
      break;
    case oid::Float4:
    case oid::Float8:
      m_kind = ColumnKind::Real;
      break;
    case oid::Date:
      m_kind = ColumnKind::Date;
      break;
    default:
      m_kind = ColumnKind::Other;
  }
}

qint64 ColumnReader::integer(int row) const {
  if (m_kind == ColumnKind::Integer) {
    if (PQgetisnull(m_res, row, m_col)) return 0;
    const int length = PQgetlength(m_res, row, m_col);
    // Another length cannot be one of the integer types and would overrun the 8-byte buffer in
    // bigEndian.
    if (length != 2 && length != 4 && length != 8) return 0;
    return bigEndian(PQgetvalue(m_res, row, m_col), length);
  }
  return value(row).toLongLong();
}

double ColumnReader::real(int row) const {
  if (m_kind == ColumnKind::Integer) return isNull(row) ? 0.0 : static_cast<double>(integer(row));
  return value(row).toDouble();
}

bool ColumnReader::sameValues(const ColumnReader& other, int from, int to) const {
  if (m_type != other.m_type || isValid() != other.isValid()) return false;
  if (!isValid()) return true;
  pg_result* a = m_res;
  pg_result* b = other.m_res;
  const int ca = m_col, cb = other.m_col;
  for (int r = from; r < to; ++r) {
    // NULL and an empty value both have length 0, so only that case needs the null flags compared.
    const int length = PQgetlength(a, r, ca);
    if (length != PQgetlength(b, r, cb)) return false;
    if (length == 0) {
      if (PQgetisnull(a, r, ca) != PQgetisnull(b, r, cb)) return false;  // NULL or empty
    } else if (std::memcmp(PQgetvalue(a, r, ca), PQgetvalue(b, r, cb), static_cast<size_t>(length)) != 0) {
      return false;
    }
  }
  return true;
}

QString ColumnReader::otherText(int row) const {
  if (isNull(row)) return {};
  const char* data = PQgetvalue(m_res, row, m_col);
  const int length = PQgetlength(m_res, row, m_col);
  if (m_kind == ColumnKind::Integer && (length == 2 || length == 4 || length == 8))
    return QString::number(bigEndian(data, length));
  if (m_kind == ColumnKind::Date && length == 4) {
    const auto days = static_cast<qint32>(bigEndian(data, 4));
    QString out;
    // The two extreme day numbers are PostgreSQL's infinity and -infinity, not calendar days; they
    // and years outside 1 to 9999 go to the general decoder.
    if (days != std::numeric_limits<qint32>::max() && days != std::numeric_limits<qint32>::min() &&
        isoDate(days, out))
      return out;
  }
  return m_decode(data, length).toString();
}

}  // namespace velorin::db
