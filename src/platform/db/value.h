#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstdint>

namespace velorin::db {

// A typed statement parameter. Text is sent with an unknown type so that the server
// infers it from its use (`codigo=:id` bound to a box's text works); the other kinds are
// sent with their own type. Bytes travel in binary.
class Param {
 public:
  enum class Kind { Null, Integer, Boolean, Double, Numeric, Date, Time, Timestamp, Text, Bytes };

  Param() = default;
  static Param null() { return {}; }
  static Param integer(qint64 v);
  static Param boolean(bool v);
  static Param real(double v);
  // Decimal text such as "1234.50" sent as numeric, exact.
  static Param numeric(const QString& decimalText);
  static Param date(const QDate& v);
  static Param time(const QTime& v);
  static Param timestamp(const QDateTime& v);
  static Param text(const QString& v);
  static Param bytes(const QByteArray& v);
  // Picks the kind from the variant's type; a null or invalid variant is NULL.
  static Param fromVariant(const QVariant& v);

  Kind kind() const { return m_kind; }
  bool isNull() const { return m_kind == Kind::Null; }
  const QVariant& value() const { return m_value; }

  // Type OID sent to the server (0 lets the server infer it).
  unsigned int typeOid() const;
  // The parameter's wire form: text for every kind except Bytes, which is binary.
  QByteArray wireValue() const;
  bool isBinary() const { return m_kind == Kind::Bytes; }

 private:
  Param(Kind k, QVariant v) : m_kind(k), m_value(std::move(v)) {}
  Kind m_kind = Kind::Null;
  QVariant m_value;
};

// Type OIDs of the server's built-in types that results decode.
namespace oid {
inline constexpr unsigned int Bool = 16, Bytea = 17, Char = 18, Name = 19, Int8 = 20, Int2 = 21,
                              Int4 = 23, Text = 25, Oid = 26, Json = 114, Float4 = 700,
                              Float8 = 701, Unknown = 705, Bpchar = 1042, Varchar = 1043,
                              Date = 1082, Time = 1083, Timestamp = 1114, Timestamptz = 1184,
                              Interval = 1186, Numeric = 1700, Uuid = 2950, Jsonb = 3802;
}

// What a column's type modifier declares: the characters of varchar(n) and char(n), the
// digits and decimals of numeric(p,s); 0 where the type declares none (text, numeric).
struct TypeSize {
  int length = 0;
  int precision = 0;
  int scale = 0;
};
TypeSize typeSize(unsigned int typeOid, int modifier);

// Decodes one binary-format result value of the given type. Integers become qint32/qint64,
// numeric becomes double (its exact text is available through decodeNumericText), dates and
// times their Qt types, texts QString, bytea QByteArray. Types without a decoder come back
// as their raw bytes.
QVariant decodeBinary(unsigned int typeOid, const char* data, int length);
// The same decoder, chosen once for a column and then applied to each of its values.
using BinaryDecoder = QVariant (*)(const char* data, int length);
BinaryDecoder binaryDecoder(unsigned int typeOid);
// The exact decimal text of a binary numeric value ("-1234.50", "NaN").
QString decodeNumericText(const char* data, int length);

}  // namespace velorin::db
