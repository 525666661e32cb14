#pragma once

#include "platform/db/session.h"
#include "platform/db/value.h"

#include <libpq-fe.h>

#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace velorin::db {

// How a column's values are read, chosen once from its type.
enum class ColumnKind : quint8 { Absent, Text, Integer, Real, Date, Other };

// One column of a finished result read in bulk: the column's type looked at and its decoder
// chosen once, then each row's value taken straight from libpq's storage, without a QVariant
// where the caller wants text or a number. Reads what Result::value reads, in the form asked
// for: text(row) is value(row).toString(), integer(row) value(row).toLongLong(), real(row)
// value(row).toDouble(). Valid while the result lives; rows must be within the result.
class ColumnReader {
 public:
  ColumnReader() = default;  // no column: every row reads as NULL
  ColumnReader(const Result& result, int column);

  bool isValid() const { return m_kind != ColumnKind::Absent; }
  int column() const { return m_col; }
  unsigned int type() const { return m_type; }
  ColumnKind kind() const { return m_kind; }

  bool isNull(int row) const { return m_kind == ColumnKind::Absent || PQgetisnull(m_res, row, m_col) != 0; }
  // The stored bytes (binary format), empty for NULL; valid while the result lives.
  QByteArrayView bytes(int row) const {
    if (isNull(row)) return {};
    return {PQgetvalue(m_res, row, m_col), PQgetlength(m_res, row, m_col)};
  }
  QString text(int row) const {
    if (m_kind == ColumnKind::Text) {
      if (PQgetisnull(m_res, row, m_col)) return {};
      return QString::fromUtf8(PQgetvalue(m_res, row, m_col), PQgetlength(m_res, row, m_col));
    }
    return otherText(row);
  }
  qint64 integer(int row) const;
  double real(int row) const;
  QVariant value(int row) const {
    if (isNull(row)) return {};
    return m_decode(PQgetvalue(m_res, row, m_col), PQgetlength(m_res, row, m_col));
  }
  // Whether rows [from, to) hold byte for byte what the same rows of `other` hold.
  bool sameValues(const ColumnReader& other, int from, int to) const;

 private:
  QString otherText(int row) const;

  pg_result* m_res = nullptr;
  int m_col = -1;
  unsigned int m_type = 0;
  ColumnKind m_kind = ColumnKind::Absent;
  BinaryDecoder m_decode = nullptr;
};

}  // namespace velorin::db
