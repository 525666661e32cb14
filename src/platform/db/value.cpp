/*
 * Converts values between Qt types and PostgreSQL's wire forms, in both directions. For sending, a
 * Param pairs a kind with a QVariant, and its type OID and wire bytes are both derived from that
 * pair. For receiving, a decoder function is chosen by type OID and turns big-endian binary data
 * into a QVariant. The choice is separate from the decoding, so a caller can look a decoder up
 * once and reuse it for many values. Type modifiers are unpacked here too, and numerics can be had
 * as exact decimal text.
 */
#include "platform/db/value.h"

#include <QTimeZone>
#include <QUuid>

#include <bit>
#include <cstring>
#include <limits>

namespace velorin::db {

namespace {

// PostgreSQL counts binary dates and timestamps from 2000-01-01, not from the Unix epoch.
const QDate kPgEpochDate(2000, 1, 1);
constexpr qint64 kUsecPerDay = Q_INT64_C(86400000000);

// memcpy is used because a value in a receive buffer need not be aligned for T. The bytes 00 00 01
// 00 read as a 32-bit integer give 256 on either kind of host.
template <typename T>
T readBigEndian(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof(T) == 2) v = static_cast<T>(__builtin_bswap16(static_cast<quint16>(v)));
    if constexpr (sizeof(T) == 4) v = static_cast<T>(__builtin_bswap32(static_cast<quint32>(v)));
    if constexpr (sizeof(T) == 8) v = static_cast<T>(__builtin_bswap64(static_cast<quint64>(v)));
  }
  return v;
}

QDateTime timestampFromUsec(qint64 usec, bool utc) {
  // The two extreme values are the server's infinity and -infinity, which QDateTime can't express,
  // so they become an invalid one.
  if (usec == std::numeric_limits<qint64>::max() || usec == std::numeric_limits<qint64>::min()) return {};
  qint64 days = usec / kUsecPerDay;
  qint64 rest = usec % kUsecPerDay;
  // C++ division rounds toward zero, so times before 2000 need a correction. For -1 µs, days is 0
  // and rest is -1; they become -1 and 86399999999, which is 1999-12-31 23:59:59.999.
  if (rest < 0) {
    rest += kUsecPerDay;
    --days;
  }
  const QDate d = kPgEpochDate.addDays(days);
  // QTime holds milliseconds, so the last three digits of the microseconds are dropped.
  const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest / 1000));
  // With `utc` the instant is converted to local time; without it the date and time are kept as
  // sent and merely labelled local.
  if (utc) return QDateTime(d, t, Qt::UTC).toLocalTime();
  return QDateTime(d, t);
}

// Gives the shortest text that reads back as the same double, so 0.1 stays "0.1".
QString numberText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

}  // namespace

Param Param::integer(qint64 v) { return {Kind::Integer, QVariant::fromValue(v)}; }
Param Param::boolean(bool v) { return {Kind::Boolean, v}; }
Param Param::real(double v) { return {Kind::Double, v}; }
Param Param::numeric(const QString& decimalText) { return {Kind::Numeric, decimalText}; }
// An invalid date, time or timestamp turns into a default Param, the same result fromVariant gives
// for an invalid variant.
Param Param::date(const QDate& v) { return v.isValid() ? Param{Kind::Date, v} : Param{}; }
Param Param::time(const QTime& v) { return v.isValid() ? Param{Kind::Time, v} : Param{}; }
Param Param::timestamp(const QDateTime& v) { return v.isValid() ? Param{Kind::Timestamp, v} : Param{}; }
Param Param::text(const QString& v) { return {Kind::Text, v}; }
Param Param::bytes(const QByteArray& v) { return {Kind::Bytes, v}; }

Param Param::fromVariant(const QVariant& v) {
  // In Qt 6 isNull() doesn't look inside the value, so a variant holding a null QString goes on to
  // text() instead of returning here.
  if (!v.isValid() || v.isNull()) return {};
  switch (v.typeId()) {
    case QMetaType::Bool:
      return boolean(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return integer(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return real(v.toDouble());
    case QMetaType::QDate:
      return date(v.toDate());
    case QMetaType::QTime:
      return time(v.toTime());
    case QMetaType::QDateTime:
      return timestamp(v.toDateTime());
    case QMetaType::QByteArray:
      return bytes(v.toByteArray());
    default:
      return text(v.toString());
  }
}

unsigned int Param::typeOid() const {
  switch (m_kind) {
    case Kind::Null:
    case Kind::Text:
      // OID 0 leaves the type for the server to infer from the statement.
      return 0;
    case Kind::Integer: {
      const qint64 i = m_value.toLongLong();
      // The OID depends on the value and not just on the kind: 2147483647 is sent as Int4,
      // 2147483648 as Int8.
      return i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max() ? oid::Int4
                                                                                                : oid::Int8;
    }
    case Kind::Boolean:
      return oid::Bool;
    case Kind::Double:
      return oid::Float8;
    case Kind::Numeric:
      return oid::Numeric;
    case Kind::Date:
      return oid::Date;
    case Kind::Time:
      return oid::Time;
    case Kind::Timestamp:
      return oid::Timestamp;
    case Kind::Bytes:
      return oid::Bytea;
  }
  return 0;
}

// Every kind is written in the server's text form except Bytes, which is returned raw and so has
// to be sent as a binary-format parameter.
QByteArray Param::wireValue() const {
  switch (m_kind) {
    case Kind::Null:
      return {};
    case Kind::Integer:
      return QByteArray::number(m_value.toLongLong());
    case Kind::Boolean:
      return m_value.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case Kind::Double:
      return numberText(m_value.toDouble()).toLatin1();
    case Kind::Numeric:
    case Kind::Text:
      return m_value.toString().toUtf8();
    case Kind::Date:
      return m_value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case Kind::Time:
      return m_value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case Kind::Timestamp:
      // No zone or offset is written, which matches the zoneless Timestamp OID; the server gets
      // the date and time as the QDateTime shows them.
      return m_value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    case Kind::Bytes:
      return m_value.toByteArray();
  }
  return {};
}

TypeSize typeSize(unsigned int typeOid, int modifier) {
  constexpr int kHeader = 4;  // the server counts its own length word into the modifier
  TypeSize size;
  // The server uses -1 for a type declared without a size, and the default TypeSize is then
  // returned.
  if (modifier < kHeader) return size;
  const int declared = modifier - kHeader;
  if (typeOid == oid::Varchar || typeOid == oid::Bpchar) {
    size.length = declared;
  } else if (typeOid == oid::Numeric) {
    // numeric(10,2) has the modifier 655366; less the header that is 655362, whose high half is 10
    // and whose low bits are 2.
    size.precision = (declared >> 16) & 0xFFFF;
    // Flipping the sign bit and subtracting 1024 extends the sign: a stored 2046 becomes 1022,
    // then -2.
    size.scale = ((declared & 0x7FF) ^ 1024) - 1024;  // 11 bits, signed
  }
  return size;
}

// Reads four 16-bit header fields (digit count, weight, sign, display scale) followed by
// base-10000 digits. Working on text keeps every digit, and data that is too short gives an empty
// string.
QString decodeNumericText(const char* data, int length) {
  if (length < 8) return {};
  const int ndigits = readBigEndian<qint16>(data);
  const int weight = readBigEndian<qint16>(data + 2);
  const quint16 sign = readBigEndian<quint16>(data + 4);
  const int dscale = readBigEndian<qint16>(data + 6);
  if (sign == 0xC000) return QStringLiteral("NaN");
  if (sign == 0xD000) return QStringLiteral("Infinity");
  if (sign == 0xF000) return QStringLiteral("-Infinity");
  // NaN and the infinities are settled before this point; for the rest, the check keeps the digit
  // reads within the received data.
  if (length < 8 + 2 * ndigits) return {};
  // Groups outside the stored ones read as 0, because the server omits zero groups at the end:
  // 10000 arrives as the single digit 1 with weight 1.
  auto digit = [&](int i) -> int { return i >= 0 && i < ndigits ? readBigEndian<qint16>(data + 8 + 2 * i) : 0; };

  QString out;
  if (sign == 0x4000) out.append(QLatin1Char('-'));
  // Integer part: base-10000 groups 0..weight.
  if (weight < 0) {
    out.append(QLatin1Char('0'));
  } else {
    for (int i = 0; i <= weight; ++i) {
      const int d = digit(i);
      // Only the first group goes unpadded. For 1234567.8 the groups are 123, 4567 and 8000 with
      // weight 1, so the integer part is "123" followed by "4567".
      out.append(i == 0 ? QString::number(d) : QStringLiteral("%1").arg(d, 4, 10, QLatin1Char('0')));
    }
  }
  if (dscale > 0) {
    out.append(QLatin1Char('.'));
    QString frac;
    // Starts at the first group after the decimal point, which may lie before the stored digits.
    // 0.00005 has weight -2 and the digit 5000: index -1 gives "0000", index 0 gives "5000", and
    // the cut to five places leaves "00005".
    for (int i = weight + 1; frac.size() < dscale; ++i)
      frac.append(QStringLiteral("%1").arg(digit(i), 4, 10, QLatin1Char('0')));
    out.append(QStringView(frac).left(dscale));
  }
  return out;
}

namespace {

QVariant decodeBool(const char* data, int length) { return length >= 1 && data[0] != 0; }
// As in the other fixed-size decoders, a length that doesn't match the type gives an invalid
// QVariant instead of a read past the data.
QVariant decodeInt2(const char* data, int length) {
  return length == 2 ? QVariant(static_cast<int>(readBigEndian<qint16>(data))) : QVariant();
}
QVariant decodeInt4(const char* data, int length) {
  return length == 4 ? QVariant(readBigEndian<qint32>(data)) : QVariant();
}
QVariant decodeInt8(const char* data, int length) {
  return length == 8 ? QVariant(readBigEndian<qint64>(data)) : QVariant();
}
QVariant decodeOid(const char* data, int length) {
  return length == 4 ? QVariant(readBigEndian<quint32>(data)) : QVariant();
}
QVariant decodeFloat4(const char* data, int length) {
  // The bytes are swapped as an integer and only then reinterpreted as a float, so no float ever
  // holds the unswapped bits.
  return length == 4 ? QVariant(static_cast<double>(std::bit_cast<float>(readBigEndian<quint32>(data)))) : QVariant();
}
QVariant decodeFloat8(const char* data, int length) {
  return length == 8 ? QVariant(std::bit_cast<double>(readBigEndian<quint64>(data))) : QVariant();
}
QVariant decodeNumeric(const char* data, int length) {
  const QString text = decodeNumericText(data, length);
  bool ok = false;
  const double v = text.toDouble(&ok);
  // The double can lose digits of a long numeric; decodeNumericText keeps them. Text that doesn't
  // parse, such as the empty result for short data, is returned as it is.
  return ok ? QVariant(v) : QVariant(text);
}
QVariant decodeText(const char* data, int length) { return QString::fromUtf8(data, length); }
QVariant decodeJsonb(const char* data, int length) {
  // Binary jsonb starts with a format version byte, and the JSON text follows it.
  return length >= 1 ? QString::fromUtf8(data + 1, length - 1) : QString();
}
QVariant decodeBytes(const char* data, int length) { return QByteArray(data, length); }
QVariant decodeDate(const char* data, int length) {
  if (length != 4) return {};
  const qint32 days = readBigEndian<qint32>(data);
  // Infinite dates give a null QDate inside a valid variant, unlike a wrong length, which gives an
  // invalid variant.
  if (days == std::numeric_limits<qint32>::max() || days == std::numeric_limits<qint32>::min()) return QDate();
  return kPgEpochDate.addDays(days);
}
QVariant decodeTime(const char* data, int length) {
  if (length != 8) return {};
  const qint64 usec = readBigEndian<qint64>(data);
  // The server allows 24:00:00, which QTime can't hold; the remainder turns its 86400000 ms into
  // 00:00.
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>((usec / 1000) % 86400000));
}
QVariant decodeTimestamp(const char* data, int length) {
  if (length != 8) return {};
  return timestampFromUsec(readBigEndian<qint64>(data), false);
}
QVariant decodeTimestamptz(const char* data, int length) {
  if (length != 8) return {};
  return timestampFromUsec(readBigEndian<qint64>(data), true);
}
QVariant decodeUuid(const char* data, int length) {
  if (length != 16) return {};
  return QUuid::fromRfc4122(QByteArrayView(data, length)).toString(QUuid::WithoutBraces);
}
QVariant decodeInterval(const char* data, int length) {
  if (length != 16) return {};
  // An interval arrives as three separate parts, microseconds, days and months, since a month has
  // no fixed number of days. One month, two days and 03:04:05 gives "1 mons 2 days 03:04:05".
  const qint64 usec = readBigEndian<qint64>(data);
  const qint32 days = readBigEndian<qint32>(data + 8);
  const qint32 months = readBigEndian<qint32>(data + 12);
  const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>((usec / 1000) % 86400000));
  return QStringLiteral("%1 mons %2 days %3").arg(months).arg(days).arg(t.toString(QStringLiteral("HH:mm:ss")));
}

}  // namespace

BinaryDecoder binaryDecoder(unsigned int typeOid) {
  switch (typeOid) {
    case oid::Bool:
      return decodeBool;
    case oid::Int2:
      return decodeInt2;
    case oid::Int4:
      return decodeInt4;
    case oid::Int8:
      return decodeInt8;
    case oid::Oid:
      return decodeOid;
    case oid::Float4:
      return decodeFloat4;
    case oid::Float8:
      return decodeFloat8;
    case oid::Numeric:
      return decodeNumeric;
    case oid::Text:
    case oid::Varchar:
    case oid::Bpchar:
    case oid::Name:
    case oid::Char:
    case oid::Json:
    case oid::Unknown:
      return decodeText;
    case oid::Jsonb:
      return decodeJsonb;
    case oid::Bytea:
      return decodeBytes;
    case oid::Date:
      return decodeDate;
    case oid::Time:
      return decodeTime;
    case oid::Timestamp:
      return decodeTimestamp;
    case oid::Timestamptz:
      return decodeTimestamptz;
    case oid::Uuid:
      return decodeUuid;
    case oid::Interval:
      return decodeInterval;
    default:
      // A type without its own decoder comes back as its raw binary bytes in a QByteArray, not as
      // text.
      return decodeBytes;
  }
}

// Nothing here marks SQL NULL: a zero length gives false for a boolean and an empty string for
// text, so a caller has to tell NULL apart beforehand.
QVariant decodeBinary(unsigned int typeOid, const char* data, int length) {
  return binaryDecoder(typeOid)(data, length);
}

}  // namespace velorin::db
