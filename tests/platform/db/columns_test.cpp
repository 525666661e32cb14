// Reading a column in bulk gives what reading each value does: for every kind of column, NULLs
// and dates at the edges of the calendar included, and for the rows a dataset wrote itself.
#include "platform/db/columns.h"
#include "platform/db/dataset.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using velorin::db::ColumnReader;
using velorin::db::Dataset;
using velorin::db::Param;
using velorin::test::DbTest;

// Equal values; NaN, which equals nothing, as the same NaN.
bool same(const QVariant& a, const QVariant& b) {
  // A NaN double in `a` matches only a NaN double in `b`; against an ordinary number the answer is
  // false. When either side is not a double, as with a NaN facing text, the plain QVariant
  // comparison below decides.
  if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double && std::isnan(a.toDouble()))
    return std::isnan(b.toDouble());
  return a == b;
}

// Holds two ways of reading one open dataset against each other: the per-value calls are the
// reference, and the column reader has to agree with them cell by cell. The check needs nothing
// but the dataset, so a test can run it on rows it fetched or on rows it changed itself.
class Columns : public DbTest {
 protected:
  // Every bulk reading of every row of `ds` against its value read alone.
  static void expectSameAsValues(const Dataset& ds) {
    for (int c = 0; c < ds.fieldNames().size(); ++c) {
      const Dataset::Column column = ds.column(c);
      SCOPED_TRACE(ds.fieldNames()[c].toStdString());
      // A failed ASSERT leaves this helper only, not the test that called it. It stops here
      // because the loop below would have no usable column to read.
      ASSERT_TRUE(column.isValid());
      ASSERT_EQ(column.rowCount(), ds.rowCount());
      for (int r = 0; r < ds.rowCount(); ++r) {
        SCOPED_TRACE(r);
        const QVariant v = ds.value(r, c);
        EXPECT_EQ(column.isNull(r), v.isNull());
        EXPECT_TRUE(same(column.value(r), v)) << column.value(r).toString().toStdString();
        EXPECT_EQ(column.text(r), v.toString());
        // QString counts a null string equal to an empty one, so the line above cannot tell NULL
        // from ''. This one can.
        EXPECT_EQ(column.text(r).isNull(), v.toString().isNull());
        // Text that is no number, such as 'abc' in numtext, gives 0 from toLongLong, and the bulk
        // reading has to give 0 as well.
        EXPECT_EQ(column.integer(r), v.toLongLong());
        const double real = v.toDouble();
        // NaN is unequal even to itself, so EXPECT_EQ would fail on two matching NaNs. The query
        // below puts one in f4 and one in num.
        if (std::isnan(real)) {
          EXPECT_TRUE(std::isnan(column.real(r)));
        } else {
          EXPECT_EQ(column.real(r), real);
        }
      }
    }
  }
};

TEST_F(Columns, every_kind_reads_as_its_value_alone) {
  Dataset ds(*session);
  // The casts in the first row give the columns their types, so later rows can write a bare '' or
  // null. Row 1 holds the lowest integers, NaN and empty texts, and row 2 is all NULL. From row 3
  // on the date column matters most: a leap day, years 1, 9999 and 10000, a year BC, both
  // infinities, the eve of the Gregorian reform, and the end of February 1900, which was no leap
  // year.
  ds.setSql(QStringLiteral(
      "select * from (values\n"
      " (1::int2, 7::int4, 9000000000::int8, 1.5::float4, -2.25::float8, 1234.50::numeric, 'Ação'::text,\n"
      "  'São Paulo'::varchar(20), 'ab'::char(4), true, date '2000-01-01', time '23:59:58.5',\n"
      "  timestamp '2026-03-01 10:20:30', '\\x00ff'::bytea, '42'::text),\n"
      " ('-32768'::int2, '-2147483648'::int4, '-9223372036854775808'::int8, 'NaN'::float4, 'Infinity'::float8,\n"
      "  'NaN'::numeric, '', '', '', false, date '1999-12-31', time '00:00', timestamp '1900-01-01 00:00',\n"
      "  ''::bytea, '-17'::text),\n"
      " (null, null, null, null, null, null, null, null, null, null, null, null, null, null, null),\n"
      " (0::int2, 0::int4, 0::int8, 0::float4, 0::float8, 0::numeric, 'x', 'y', 'z', null, date '2024-02-29',\n"
      "  null, null, null, 'abc'),\n"
      " (1::int2, 1::int4, 1::int8, 1::float4, 1::float8, -0.001::numeric, 'a', 'b', 'c', true, date '0001-01-01',\n"
      "  null, null, null, ' 5 '),\n"
      " (2::int2, 2::int4, 2::int8, 2::float4, 2::float8, 99999999999999999999.5::numeric, 'a', 'b', 'c', true,\n"
      "  date '9999-12-31', null, null, null, null),\n"
      " (3::int2, 3::int4, 3::int8, 3::float4, 3::float8, 3::numeric, 'a', 'b', 'c', true, date '10000-01-01',\n"
      "  null, null, null, null),\n"
      " (4::int2, 4::int4, 4::int8, 4::float4, 4::float8, 4::numeric, 'a', 'b', 'c', true, date '0044-03-15 BC',\n"
      "  null, null, null, null),\n"
      " (5::int2, 5::int4, 5::int8, 5::float4, 5::float8, 5::numeric, 'a', 'b', 'c', true, 'infinity'::date,\n"
      "  null, null, null, null),\n"
      " (6::int2, 6::int4, 6::int8, 6::float4, 6::float8, 6::numeric, 'a', 'b', 'c', true, '-infinity'::date,\n"
      "  null, null, null, null),\n"
      " (7::int2, 7::int4, 7::int8, 7::float4, 7::float8, 7::numeric, 'a', 'b', 'c', true, date '1582-10-04',\n"
      "  null, null, null, null),\n"
      " (8::int2, 8::int4, 8::int8, 8::float4, 8::float8, 8::numeric, 'a', 'b', 'c', true, date '1900-02-28',\n"
      "  null, null, null, null)\n"
      ") as t(i2, i4, i8, f4, f8, num, txt, vc, bp, b, d, t, ts, by, numtext)"));
  ds.open();
  ASSERT_EQ(ds.rowCount(), 12);
  expectSameAsValues(ds);
  // Spot checks that the comparison above compares something.
  EXPECT_EQ(ds.column(QStringLiteral("d")).text(0), QStringLiteral("2000-01-01"));
  EXPECT_EQ(ds.column(QStringLiteral("d")).text(3), QStringLiteral("2024-02-29"));
  // The lowest int8 has no positive counterpart: code that read the digits first and changed the
  // sign afterwards would overflow here.
  EXPECT_EQ(ds.column(QStringLiteral("i8")).integer(1), std::numeric_limits<qint64>::min());
  EXPECT_EQ(ds.column(QStringLiteral("txt")).text(0), QStringLiteral("Ação"));
  EXPECT_TRUE(ds.column(QStringLiteral("txt")).text(2).isNull());
  EXPECT_FALSE(ds.column(QStringLiteral("txt")).text(1).isNull()) << "an empty text is not NULL";
  EXPECT_EQ(ds.column(QStringLiteral("numtext")).integer(1), -17);
}

TEST_F(Columns, rows_the_dataset_wrote_read_as_stored) {
  for (const char* nome : {"Vigia", "Motorista", "Contador"})
    sql(QStringLiteral("insert into cargo (nome, data) values (:n, date '2026-01-02')"), {{"n", Param::text(QString::fromLatin1(nome))}});
  Dataset ds(*session);
  ds.setSql(QStringLiteral("select * from cargo order by codigo"));
  ds.open();
  ASSERT_EQ(ds.rowCount(), 3);
  // Rows count from zero and come in key order, so this lands on Motorista.
  ds.seek(1);
  // No edit() comes first: setting a value on a browsed row starts the edit by itself.
  ds.setValue(QStringLiteral("nome"), QStringLiteral("Motorista de Ônibus"));
  ds.post();
  ds.first();
  // With Vigia gone the others move up, Motorista to row 0 and Contador to row 1. The row inserted
  // next is expected behind them, as row 2, though the cursor was at the top.
  ds.remove();
  ds.insert();
  ds.setValue(QStringLiteral("nome"), QStringLiteral("Eletricista"));
  ds.post();
  ASSERT_EQ(ds.rowCount(), 3);
  expectSameAsValues(ds);
  const Dataset::Column nome = ds.column(QStringLiteral("nome"));
  EXPECT_EQ(nome.text(0), QStringLiteral("Motorista de Ônibus"));
  EXPECT_EQ(nome.text(1), QStringLiteral("Contador"));
  EXPECT_EQ(nome.text(2), QStringLiteral("Eletricista"));
  EXPECT_GT(ds.column(QStringLiteral("codigo")).integer(2), 0) << "the key the database assigned";
}

TEST_F(Columns, outside_the_rows_or_the_result_reads_as_null) {
  Dataset ds(*session);
  EXPECT_FALSE(ds.column(0).isValid()) << "closed";
  ds.setSql(QStringLiteral("select 1 as um"));
  ds.open();
  const Dataset::Column um = ds.column(0);
  EXPECT_EQ(um.integer(0), 1);
  // The result has one row, so 0 is the only valid index: -1 lies before it, 1 just past the end
  // and 1000 far beyond.
  for (int row : {-1, 1, 1000}) {
    EXPECT_TRUE(um.isNull(row));
    EXPECT_TRUE(um.text(row).isNull());
    EXPECT_EQ(um.integer(row), 0);
    EXPECT_FALSE(um.value(row).isValid());
  }
  // An absent column asked for by number gives an invalid reader that still answers NULL, while an
  // unknown name throws. A caller using numbers has to check isValid() itself.
  EXPECT_FALSE(ds.column(1).isValid());
  EXPECT_TRUE(ds.column(1).isNull(0));
  EXPECT_THROW(ds.column(QStringLiteral("dois")), velorin::db::DbError);
  const ColumnReader none;
  EXPECT_TRUE(none.isNull(0));
  EXPECT_TRUE(none.text(0).isNull());
  EXPECT_EQ(none.integer(0), 0);
}

}  // namespace
