/*
 * Runs Dataset against a live PostgreSQL database, through the session that the fixture opens. A
 * typical test sets the SQL and its parameters, opens, changes the row with insert or edit,
 * setValue and post, or removes it, and then looks at the table through the fixture's own `sql`
 * and `scalar`, so that what counts is what was stored and not what the dataset remembers. Where a
 * second client is needed, `database->connect()` supplies it. The failure tests also check what is
 * left afterwards: the dataset's state, its rows and a session that still answers. Some tests
 * count the rows of cargo from zero, so they need that table empty at the start.
 */
#include "platform/db/dataset.h"
#include "platform/files/fileerror.h"
#include "support/testdb.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using velorin::db::Dataset;
using velorin::db::DbError;
using velorin::db::Param;
using velorin::test::DbTest;

// Adds the rows that tests start from. A servant refers to its cargo through idcargo, so addCargo
// has to run first and its key is passed on to addServant.
class DatasetTest : public DbTest {
 protected:
  // A cargo row and a servant that uses it.
  int addCargo(const QString& nome) {
    // `returning codigo` makes the insert itself answer with the key the database assigned, so no
    // second query has to find the row.
    return scalar(QStringLiteral("insert into cargo (nome) values (:n) returning codigo"), {{"n", Param::text(nome)}})
        .toInt();
  }
  int addServant(const QString& nome, int idcargo) {
    return scalar(QStringLiteral("insert into servidores (nome, idcargo) values (:n, :c) returning codigo"),
                  {{"n", Param::text(nome)}, {"c", Param::integer(idcargo)}})
        .toInt();
  }
};

TEST_F(DatasetTest, insert_on_empty_result_returns_assigned_key) {
  Dataset ds(*session);
  // No row has the key -1, so the dataset opens empty but with its fields known, which is all an
  // insert needs.
  ds.setSql(QStringLiteral("select * from cargo where codigo=-1"));
  ds.open();
  ASSERT_TRUE(ds.isEmpty());
  ds.insert();
  ds.setValue(QStringLiteral("nome"), QStringLiteral("Motorista"));
  ds.setValue(QStringLiteral("data"), QDate(2026, 12, 20));
  ds.setValue(QStringLiteral("hora"), QTime(23, 59, 58));
  ds.post();

  EXPECT_EQ(ds.state(), Dataset::State::Browsing);
  // The test never set codigo, so a value above zero here means that post brought the assigned key
  // back into the current row.
  const int codigo = ds.value(QStringLiteral("codigo")).toInt();
  EXPECT_GT(codigo, 0);
  EXPECT_EQ(ds.rowCount(), 1);
  const auto r = sql(QStringLiteral("select nome, data, hora from cargo where codigo=:c"), {{"c", Param::integer(codigo)}});
  ASSERT_EQ(r.rowCount(), 1);
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("Motorista"));
  EXPECT_EQ(r.value(0, 1).toDate(), QDate(2026, 12, 20));
  EXPECT_EQ(r.value(0, 2).toTime(), QTime(23, 59, 58));
}

TEST_F(DatasetTest, update_writes_only_changed_fields) {
  const int cargo = addCargo(QStringLiteral("Vigia"));
  const int codigo = addServant(QStringLiteral("Ana Souza"), cargo);
  Dataset ds(*session);
  ds.setSql(QStringLiteral("select * from servidores where codigo=:codigo"));
  ds.setParam(QStringLiteral("codigo"), codigo);
  ds.open();
  ASSERT_EQ(ds.rowCount(), 1);

  // Another workstation changes the name meanwhile; our save of the phone must keep it.
  auto other = database->connect();
  // The dataset read its row before this update and still holds 'Ana Souza'. If post wrote all
  // columns, it would put that old name back over 'Ana Souza Lima'.
  other->exec(QStringLiteral("update servidores set nome='Ana Souza Lima' where codigo=:c"), {{"c", Param::integer(codigo)}});
  ds.edit();
  ds.setValue(QStringLiteral("fone1"), QStringLiteral("(35) 99999-0000"));
  EXPECT_TRUE(ds.isModified(QStringLiteral("fone1")));
  EXPECT_FALSE(ds.isModified(QStringLiteral("nome")));
  ds.post();

  const auto r = sql(QStringLiteral("select nome, fone1 from servidores where codigo=:c"), {{"c", Param::integer(codigo)}});
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("Ana Souza Lima"));
  EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("(35) 99999-0000"));
  EXPECT_EQ(ds.value(QStringLiteral("fone1")).toString(), QStringLiteral("(35) 99999-0000"));
}

TEST_F(DatasetTest, delete_refused_by_reference_keeps_row) {
  const int cargo = addCargo(QStringLiteral("Contador"));
  addServant(QStringLiteral("José Lima"), cargo);
  Dataset ds(*session);
  ds.setSql(QStringLiteral("select * from cargo where codigo=:c"));
  ds.setParam(QStringLiteral("c"), cargo);
  ds.open();
  ASSERT_EQ(ds.rowCount(), 1);
  try {
    ds.remove();
    FAIL() << "delete of a referenced row succeeded";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isForeignKeyViolation()) << e.what();
    // The match on the message text needs a server that reports its errors in English;
    // isForeignKeyViolation() above does not look for these words here.
    EXPECT_TRUE(e.serverText().contains(QStringLiteral("foreign key"))) << e.what();
  }
  // The refused row has to remain in the dataset as well as in the table: it may leave memory only
  // once the server has accepted the delete.
  EXPECT_EQ(ds.rowCount(), 1);
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo where codigo=:c"), {{"c", Param::integer(cargo)}}).toInt(), 1);
  // The session goes on.
  EXPECT_EQ(scalar(QStringLiteral("select 1")).toInt(), 1);
}

TEST_F(DatasetTest, delete_removes_row_by_key) {
  const int a = addCargo(QStringLiteral("A"));
  const int b = addCargo(QStringLiteral("B"));
  Dataset ds(*session);
  ds.setSql(QStringLiteral("select codigo, nome from cargo order by codigo"));
  ds.open();
  ASSERT_EQ(ds.rowCount(), 2);
  ds.first();
  ds.remove();
  EXPECT_EQ(ds.rowCount(), 1);
  // No navigation follows remove(), so the cursor must have come to rest on the row after the
  // deleted one.
  EXPECT_EQ(ds.value(QStringLiteral("codigo")).toInt(), b);
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo where codigo=:a"), {{"a", Param::integer(a)}}).toInt(), 0);
}

TEST_F(DatasetTest, failed_post_keeps_the_edit) {
  Dataset ds(*session);
  ds.setSql(QStringLiteral("select * from cargo where codigo=-1"));
  ds.open();
  ds.insert();
  const QString tooLong = QString(81, QChar(0x00E7));  // 81 × "ç"; cargo.nome takes 80
  ds.setValue(QStringLiteral("nome"), tooLong);
  try {
    ds.post();
    FAIL() << "value too long was accepted";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.serverText().contains(QStringLiteral("too long"))) << e.what();
  }
  // The dataset stays in Inserting with the typed text in place, so the user's entry is not lost
  // and a later post is again an insert, not an update of a row that was never stored.
  EXPECT_EQ(ds.state(), Dataset::State::Inserting);
  EXPECT_EQ(ds.value(QStringLiteral("nome")).toString(), tooLong);
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo")).toInt(), 0);
  // Mended, the same edit saves.
  ds.setValue(QStringLiteral("nome"), tooLong.left(80));
  ds.post();
  // No where clause is needed: the count above was zero after the failed post, so the mended row
  // is the only one.
  EXPECT_EQ(scalar(QStringLiteral("select nome from cargo")).toString(), tooLong.left(80));
}

TEST_F(DatasetTest, accented_text_at_full_length_and_secao_vota) {
  // The phrase has 23 characters, so nine copies make 207, cut to 200. Its ç and ã take two bytes
  // each in UTF-8, which makes 216 bytes in all: a limit of 200 that counted bytes would refuse
  // this name.
  const QString name200 = QString::fromUtf8("Secretaria de Educação ").repeated(9).left(200);
  ASSERT_EQ(name200.size(), 200);
  for (const char* table : {"secretaria", "setor", "tipo_docs"}) {
    Dataset ds(*session);
    ds.setSql(QStringLiteral("select * from %1 where codigo=-1").arg(QLatin1String(table)));
    ds.open();
    ds.insert();
    ds.setValue(QStringLiteral("nome"), name200);
    ds.post();
    ds.setSql(QStringLiteral("select * from %1 where codigo=:c").arg(QLatin1String(table)));
    // The key is read from the row just posted, after setSql has already changed the query. This
    // works only while setSql leaves the open rows in place until the next open().
    ds.setParam(QStringLiteral("c"), ds.value(QStringLiteral("codigo")));
    ds.open();
    EXPECT_EQ(ds.value(QStringLiteral("nome")).toString(), name200) << table;
  }

  Dataset s(*session);
  s.setSql(QStringLiteral("select * from servidores where codigo=-1"));
  s.open();
  s.insert();
  s.setValue(QStringLiteral("nome"), QStringLiteral("Conceição Araújo"));
  // The column's name is itself not ASCII, so the insert here and the update below both have to
  // carry it to the server intact.
  s.setValue(QString::fromUtf8("seção_vota"), QStringLiteral("0123"));
  s.post();
  const int codigo = s.value(QStringLiteral("codigo")).toInt();
  s.edit();
  s.setValue(QString::fromUtf8("seção_vota"), QString::fromUtf8("0456ª"));
  s.post();
  EXPECT_EQ(scalar(QString::fromUtf8("select \"seção_vota\" from servidores where codigo=:c"),
                   {{"c", Param::integer(codigo)}}).toString(),
            QString::fromUtf8("0456ª"));
}

TEST_F(DatasetTest, typed_parameters_and_nulls_round_trip) {
  sql(QStringLiteral("create table t (i integer, b boolean, d date, tm time, ts timestamp, n numeric(15,2),"
                     " f float8, tx varchar(20), by bytea)"));
  // The byte array is given its length of 3 because it begins with a zero byte: without the
  // length, QByteArray would take that zero for the end and be empty. The time carries
  // milliseconds, which have to survive the trip too.
  sql(QStringLiteral("insert into t values (:i, :b, :d, :tm, :ts, :n, :f, :tx, :by)"),
      {{"i", Param::integer(-42)}, {"b", Param::boolean(true)}, {"d", Param::date(QDate(2024, 2, 29))},
       {"tm", Param::time(QTime(7, 8, 9, 123))}, {"ts", Param::timestamp(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)))},
       {"n", Param::numeric(QStringLiteral("1234567890123.45"))}, {"f", Param::real(0.1)},
       {"tx", Param::text(QStringLiteral("ação"))}, {"by", Param::bytes(QByteArray("\0\1\2", 3))}});
  // A parameter that the SQL names and the caller leaves out is bound as NULL; it is not an error.
  sql(QStringLiteral("insert into t values (:i, :b, :d, :tm, :ts, :n, :f, :tx, :by)"));  // all NULL

  Dataset ds(*session);
  // The checks below read the filled row first and reach the NULL row with next(), so the NULLs
  // have to sort last.
  ds.setSql(QStringLiteral("select * from t order by i nulls last"));
  ds.open();
  ASSERT_EQ(ds.rowCount(), 2);
  EXPECT_EQ(ds.value(QStringLiteral("i")).toInt(), -42);
  EXPECT_EQ(ds.value(QStringLiteral("b")).toBool(), true);
  EXPECT_EQ(ds.value(QStringLiteral("d")).toDate(), QDate(2024, 2, 29));
  EXPECT_EQ(ds.value(QStringLiteral("tm")).toTime(), QTime(7, 8, 9, 123));
  EXPECT_EQ(ds.value(QStringLiteral("ts")).toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
  EXPECT_DOUBLE_EQ(ds.value(QStringLiteral("n")).toDouble(), 1234567890123.45);
  EXPECT_DOUBLE_EQ(ds.value(QStringLiteral("f")).toDouble(), 0.1);
  EXPECT_EQ(ds.value(QStringLiteral("tx")).toString(), QStringLiteral("ação"));
  EXPECT_EQ(ds.value(QStringLiteral("by")).toByteArray(), QByteArray("\0\1\2", 3));
  ds.next();
  for (const QString& f : ds.fieldNames()) EXPECT_TRUE(ds.isNull(f)) << f.toStdString();

  // A boolean column compared with a boolean parameter; numbers as exact text.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from t where b = :b"), {{"b", Param::boolean(true)}}).toInt(), 1);
  // The part before the point is zero, so the minus sign would be lost if it were taken from the
  // whole number alone.
  EXPECT_EQ(scalar(QStringLiteral("select (-0.05)::numeric(15,2)")).toDouble(), -0.05);
  // PostgreSQL keeps a numeric in groups of four decimal digits, here 1, 0000 and 0100. Dropping
  // the zero group in the middle would give a wrong number.
  EXPECT_EQ(scalar(QStringLiteral("select 10000.01::numeric(15,2)")).toDouble(), 10000.01);
}

TEST_F(DatasetTest, declared_sizes_come_from_the_result) {
  sql(QStringLiteral("create table t (codigo serial primary key, v varchar(9), c char(2), tx text,"
                     " n numeric(15,2), u numeric, neg numeric(4,-2), i integer)"));
  Dataset ds(*session);
  ds.setSql(QStringLiteral("select *, v || 'x' as computed from t"));
  ds.open();
  auto size = [&](const char* f) { return ds.fieldSize(ds.fieldIndex(QLatin1String(f))); };
  EXPECT_EQ(size("v").length, 9);
  EXPECT_EQ(size("c").length, 2);
  // Zero stands for "nothing declared": text without a limit, numeric without a precision and
  // types that have no length at all.
  EXPECT_EQ(size("tx").length, 0);
  EXPECT_EQ(size("n").precision, 15);
  EXPECT_EQ(size("n").scale, 2);
  EXPECT_EQ(size("u").precision, 0);
  // A negative scale rounds to the left of the point, here to whole hundreds, so the scale has to
  // be read as a signed number.
  EXPECT_EQ(size("neg").scale, -2);
  EXPECT_EQ(size("i").length, 0);
  EXPECT_EQ(ds.fieldLength(QStringLiteral("computed")), 0) << "a computed text declares no length";
  ds.close();
  EXPECT_EQ(ds.fieldLength(QStringLiteral("V")), 9) << "kept while closed, found without regard to case";
  // An unknown name answers 0 here, the same as a field without a declared length, whereas value()
  // throws for one.
  EXPECT_EQ(ds.fieldLength(QStringLiteral("absent")), 0);
}

TEST_F(DatasetTest, decimal_text_on_a_numeric_field_is_stored_exactly) {
  sql(QStringLiteral("create table t (codigo serial primary key, n numeric)"));
  // There are 20 digits before the point and 9 after it, 29 in all, while a double keeps about 17.
  // Only text carried through to the server unchanged can compare equal.
  const QString exact = QStringLiteral("12345678901234567890.123456789");
  Dataset ds(*session);
  ds.setSql(QStringLiteral("select * from t"));
  ds.open();
  ds.insert();
  ds.setValue(QStringLiteral("n"), exact);
  ds.post();
  EXPECT_EQ(scalar(QStringLiteral("select n::text from t")).toString(), exact) << "a double would have rounded it";
}

TEST_F(DatasetTest, text_bound_where_an_integer_is_expected) {
  const int cargo = addCargo(QStringLiteral("Enfermeiro"));
  Dataset ds(*session);
  ds.setSql(QStringLiteral("select * from cargo where codigo=:id"));
  // The parameter is text although codigo is an integer. The server does the conversion, as its
  // own error message in the second half shows.
  ds.setParam(QStringLiteral("id"), Param::text(QString::number(cargo)));
  ds.open();
  EXPECT_EQ(ds.rowCount(), 1);

  ds.setParam(QStringLiteral("id"), Param::text(QStringLiteral("12a")));
  try {
    ds.open();
    FAIL() << "non-numeric text accepted";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.serverText().contains(QStringLiteral("invalid input syntax for type integer"))) << e.what();
  }
  // The dataset was open with one row from the first query. A failed open() must not leave that
  // old row on show under the new parameter.
  EXPECT_FALSE(ds.isOpen());
  EXPECT_EQ(scalar(QStringLiteral("select 2")).toInt(), 2);
}

TEST_F(DatasetTest, bytea_round_trips) {
  sql(QStringLiteral("create table b (k serial primary key, v bytea)"));
  // 20 MiB is 20971520 bytes. The generator below fills whole 32-bit words, 5242880 of them, so
  // the size has to be a multiple of four for the last bytes to be filled too.
  QByteArray big(20 * 1024 * 1024, '\0');
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  QRandomGenerator gen(11);
  gen.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
  // The three sizes are 0, 1 and 20 MiB. QByteArray("") is empty but not null, so it has to be
  // stored as an empty value and not as NULL, and the lone zero byte must not be taken for an end
  // of string.
  for (const QByteArray& value : {QByteArray(""), QByteArray(1, '\0'), big}) {
    Dataset ds(*session);
    ds.setSql(QStringLiteral("select * from b where k=-1"));
    ds.open();
    ds.insert();
    ds.setValue(QStringLiteral("v"), value);
    ds.post();
    const int k = ds.value(QStringLiteral("k")).toInt();

    Dataset rd(*session);
    rd.setSql(QStringLiteral("select v from b where k=:k"));
    rd.setParam(QStringLiteral("k"), k);
    rd.open();
    ASSERT_FALSE(rd.isNull(QStringLiteral("v"))) << value.size();
    EXPECT_EQ(rd.rawBytes(QStringLiteral("v")).size(), value.size());
    // Compared inside EXPECT_TRUE so that a mismatch prints only the size, not both 20 MiB values.
    EXPECT_TRUE(rd.value(QStringLiteral("v")).toByteArray() == value) << value.size();
  }
}

TEST_F(DatasetTest, broken_sql_is_an_error_and_session_goes_on) {
  Dataset ds(*session);
  ds.setSql(QStringLiteral("selec * from cargo"));
  EXPECT_THROW(ds.open(), DbError);
  try {
    session->exec(QStringLiteral("select * from nao_existe"));
  } catch (const DbError& e) {
    // 42P01 is PostgreSQL's code for an undefined table. Unlike the message text, it does not
    // depend on the server's language.
    EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
    EXPECT_TRUE(e.serverText().contains(QStringLiteral("nao_existe")));
  }
  EXPECT_EQ(scalar(QStringLiteral("select 3")).toInt(), 3);
}

TEST_F(DatasetTest, closing_the_session_closes_its_datasets) {
  addCargo(QStringLiteral("X"));
  Dataset a(*session);
  Dataset b(*session);
  a.setSql(QStringLiteral("select * from cargo"));
  b.setSql(QStringLiteral("select * from cargo"));
  a.open();
  b.open();
  QSignalSpy closed(&a, &Dataset::closed);
  session->close();
  EXPECT_EQ(a.state(), Dataset::State::Closed);
  EXPECT_EQ(b.state(), Dataset::State::Closed);
  // One close of the session has to give exactly one `closed` signal per dataset, or listeners
  // would do their cleanup twice.
  EXPECT_EQ(closed.count(), 1);

  // A query on the closed session opens it again and runs the after-connect step.
  QSignalSpy connected(session.get(), &velorin::db::Session::afterConnect);
  // The SQL set before the session closed is still in place, so open() needs no new setSql.
  // Dataset `b` is left closed.
  a.open();
  EXPECT_EQ(a.rowCount(), 1);
  EXPECT_EQ(connected.count(), 1);
}

TEST_F(DatasetTest, navigation_and_case_insensitive_field_names) {
  for (const char* n : {"A", "B", "C"}) addCargo(QLatin1String(n));
  Dataset ds(*session);
  // PostgreSQL folds unquoted names to lower case, so the result's columns are called descricao
  // and dataatual. The lookups below, written with capitals, find them only because case is
  // ignored.
  ds.setSql(QStringLiteral("select nome as Descricao, current_date as DataAtual from cargo order by codigo"));
  ds.open();
  QStringList seen;
  // eof() becomes true when next() is called on the last row, not on reaching it, so the loop sees
  // C as well.
  for (ds.first(); !ds.eof(); ds.next()) seen.append(ds.value(QStringLiteral("Descricao")).toString());
  EXPECT_EQ(seen, (QStringList{"A", "B", "C"}));
  EXPECT_TRUE(ds.value(QStringLiteral("DataAtual")).toDate().isValid());
  EXPECT_THROW(ds.value(QStringLiteral("nao_ha")), DbError);
}

}  // namespace

namespace {

TEST_F(DatasetTest, dataset_outliving_its_session_is_safe) {
  // Held by pointer so that the test itself decides the moment of destruction: first the session
  // goes, then the dataset.
  auto ds = std::make_unique<velorin::db::Dataset>(*session);
  ds->setSql(QStringLiteral("select * from cargo"));
  ds->open();
  // The dataset was built on a reference to this session, so the session's end has to reach it: it
  // must be closed from here on, and open() must report an error instead of touching the object
  // that is gone.
  session.reset();
  EXPECT_EQ(ds->state(), velorin::db::Dataset::State::Closed);
  EXPECT_THROW(ds->open(), velorin::db::DbError);
  ds.reset();  // no use of the destroyed session
}

}  // namespace

namespace {

TEST_F(DatasetTest, blob_fields_from_and_to_files) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString in = dir.filePath(QStringLiteral("entrada.pdf"));
  QByteArray content(300000, '\0');
  // Because 7 is odd, the low byte of i * 7 runs through all 256 values before it repeats. Zero
  // bytes and line ends are therefore among the content, and a text-mode read or a stop at zero
  // would show.
  for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  {
    QFile f(in);
    // The file lives in its own block so that it is closed, and its bytes are flushed to disk,
    // before loadFromFile reads it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  const int sv = scalar(QStringLiteral("insert into servidores (nome) values ('Ana') returning codigo")).toInt();
  velorin::db::Dataset ds(*session);
  ds.setSql(QStringLiteral("select * from docs where idgeral=-1"));
  ds.open();
  ds.insert();
  ds.setValue(QStringLiteral("idsvr"), sv);
  // Loading only fills the field of the row being inserted; the bytes reach the table with post().
  ds.loadFromFile(QStringLiteral("doc"), in);
  ds.post();

  const QString out = dir.filePath(QStringLiteral("saida.pdf"));
  ds.saveToFile(QStringLiteral("doc"), out);
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll() == content);

  // A file that cannot be read changes nothing; a folder that cannot be written leaves no file.
  ds.edit();
  // The file has to be read before the field is touched, otherwise a failed load could leave the
  // field marked as changed and the next post would overwrite the stored document.
  EXPECT_THROW(ds.loadFromFile(QStringLiteral("doc"), dir.filePath(QStringLiteral("nao_existe.pdf"))),
               velorin::files::FileError);
  EXPECT_FALSE(ds.isModified(QStringLiteral("doc")));
  // The failed load leaves the edit open, so it is cancelled here before the export is tried.
  ds.cancel();
  // The folder `falta` is never created, so the target cannot be opened for writing.
  EXPECT_THROW(ds.saveToFile(QStringLiteral("doc"), dir.filePath(QStringLiteral("falta/saida.pdf"))),
               velorin::files::FileError);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("falta/saida.pdf"))));
}

}  // namespace

namespace {

// A link that breaks under a statement closes the session and every dataset on it at once, an
// edit in progress included (a data source keeps what was typed); nothing is written, and the
// next statement reconnects.
TEST_F(DatasetTest, a_broken_link_closes_the_session_and_its_datasets_and_writes_nothing) {
  velorin::db::Dataset ds(*session);
  ds.setSql(QStringLiteral("select * from cargo where codigo=-1"));
  ds.open();
  ds.insert();
  ds.setValue(QStringLiteral("nome"), QStringLiteral("Motorista"));

  // The kill has to come from a second connection, since the first one is its victim and must be
  // found broken by its own next statement.
  auto killer = database->connect();
  // The process id is asked on `session` itself: pg_backend_pid() names the backend of whichever
  // connection runs it.
  const int pid = session->exec(QStringLiteral("select pg_backend_pid()")).value(0, 0).toInt();
  killer->exec(QStringLiteral("select pg_terminate_backend(:p)"), {{"p", Param::integer(pid)}});
  try {
    session->exec(QStringLiteral("select 1"));
    FAIL() << "a statement on a broken link succeeded";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isConnectionFailure()) << e.what();
  }
  EXPECT_FALSE(session->isOpen());
  EXPECT_EQ(ds.state(), velorin::db::Dataset::State::Closed);
  ds.post();  // nothing being edited: nothing to write
  // This statement opens a new connection, and its count of 0 shows that the row typed before the
  // break was stored neither by the lost link nor by the post() above.
  EXPECT_EQ(session->exec(QStringLiteral("select count(*) from cargo")).value(0, 0).toInt(), 0);
  EXPECT_TRUE(session->isOpen());
}

}  // namespace

namespace {

// A join writes to the table it is told, by that table's key; the other table's columns stay.
TEST_F(DatasetTest, update_table_picks_the_written_table_of_a_join) {
  const int cargo = addCargo(QStringLiteral("Vigia"));
  const int codigo = addServant(QStringLiteral("Ana"), cargo);
  velorin::db::Dataset ds(*session);
  // Both tables have a column `nome`; the alias keeps them apart in the result. Here `cargo` is
  // cargo.nome, while `codigo` and `nome` belong to servidores, whose key the update needs.
  ds.setSql(QStringLiteral("select c.nome as cargo, s.codigo, s.nome from cargo c join servidores s on s.idcargo = c.codigo"));
  ds.setUpdateTable(QStringLiteral("servidores"));
  ds.open();
  ASSERT_EQ(ds.rowCount(), 1);
  ds.setValue(QStringLiteral("nome"), QStringLiteral("Ana Lima"));
  // The dataset accepts a value for a column of the other table, but post leaves it out without an
  // error, as the second check below shows.
  ds.setValue(QStringLiteral("cargo"), QStringLiteral("ignorado"));
  ds.post();
  EXPECT_EQ(scalar(QStringLiteral("select nome from servidores where codigo=:c"), {{"c", Param::integer(codigo)}}).toString(),
            QStringLiteral("Ana Lima"));
  EXPECT_EQ(scalar(QStringLiteral("select nome from cargo where codigo=:c"), {{"c", Param::integer(cargo)}}).toString(),
            QStringLiteral("Vigia"));
  // The table name is not checked when it is set on the open dataset. The error comes only from
  // post(), and the edit then stays open as it does after a value the server refuses.
  ds.setUpdateTable(QStringLiteral("nao_existe"));
  ds.edit();
  ds.setValue(QStringLiteral("nome"), QStringLiteral("X"));
  EXPECT_THROW(ds.post(), DbError);
  EXPECT_EQ(ds.state(), velorin::db::Dataset::State::Editing);
}

}  // namespace
