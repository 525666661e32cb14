// Lists written as CSV and XLSX, read back by real readers (Python's csv module, openpyxl):
// every kind of cell, the rows in order, the file's form, failures and cancelling that leave
// nothing behind, and memory that does not grow with the rows.
#include "platform/export/spreadsheet.h"
#include "sheets.h"
#include "platform/files/fileerror.h"
#include "support/files.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>


#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ex = velorin::exporting;
using ex::ColumnKind;

namespace {

// Tests that must hold for both formats loop over these, with nameOf giving the trace label and
// the file's extension.
const ex::Format kFormats[] = {ex::Format::Csv, ex::Format::Xlsx};

const char* nameOf(ex::Format f) { return f == ex::Format::Csv ? "csv" : "xlsx"; }

// The file as the reader of tests/platform/export/read_sheet.py reads it.
QJsonObject readBack(const char* kind, const QString& path) { return velorin::test::readSheet(kind, path); }

// toString turns a value that is no string into an empty one, so callers compare the sizes of the
// rows as well as their fields.
QStringList fieldsOf(const QJsonArray& row) {
  QStringList out;
  for (const QJsonValue& v : row) out << v.toString();
  return out;
}

// Taken before and after an export to show that no file came or went; hidden entries are listed so
// that a dotted temporary name shows too.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A scale of -1 leaves the places open: a Decimal then keeps those of its value, 0.125 giving
// 0,125, while Money still shows two, 1234.5 giving 1234,50.
ex::Column col(QString title, ColumnKind kind, int scale = -1, int width = 0) {
  return ex::Column{.title = std::move(title), .kind = kind, .scale = scale, .width = width};
}

// One cell of each kind and edge: the value in the source, the field the CSV reader reads, and
// the cell openpyxl reads (its type: s string, n number, d date; its value; its number format).
struct CellCase {
  // Serves as the column's title and the trace label too. It goes through fromLatin1, so it has to
  // stay plain.
  const char* name;
  ex::Column column;
  QVariant value;
  QString csv;
  char xlsxType;  // 0: an empty cell
  // Dates are given as ISO text, since JSON has no date type, and numbers unrounded.
  QJsonValue xlsxValue;
  // What a cell without a number format of its own reads back as; text keeps it, and so does a
  // Decimal with open places.
  QString xlsxFormat = QStringLiteral("General");
};

QVariant null() { return QVariant(); }
// QDateTime takes these as local time. The exports have to write the same clock reading, with no
// shift to another zone.
QDateTime at(int y, int m, int d, int h, int mi, int s, int ms = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
}

// Text that starts with =, +, -, @, a tab or a CR gets an apostrophe in CSV, where a spreadsheet
// would take it for a formula. In XLSX it stays as it is, because the cell's type already says it
// is a string. XLSX reads _x0041_ as an escaped letter, so a writer has to escape such text for it
// to come back unchanged. Empty text and NULL both leave an empty cell.
std::vector<CellCase> cellCases() {
  // CSV rounds money half away from zero on its decimal digits: 2.675 gives 2,68, though the
  // double nearest to it lies just below and would give 2,67. A result of zero drops its sign, so
  // -0.001 gives 0,00. XLSX keeps the value unrounded and leaves the two places to this format.
  const QString money = QStringLiteral("#,##0.00");
  // A sheet counts days from 1900 and includes a 29 February 1900 that never was, so 1 March 1900
  // checks the count just past it. Earlier dates have no such number and go out as text. So does
  // -infinity, which is no day, and its minus earns it the apostrophe in CSV.
  const QString day = QStringLiteral("dd/mm/yyyy");
  // CSV writes whole seconds, cutting 10.250 to 10, while the sheet's value keeps the fraction and
  // only its display leaves it out.
  const QString stamp = QStringLiteral("dd/mm/yyyy hh:mm:ss");
  // 9007199254740993 is 2 to the 53rd plus 1, which a double cannot hold, and a sheet's numbers
  // are doubles; that integer therefore goes out as text, or its last digit would change. 1e20 has
  // to appear in CSV with all its digits and no exponent.
  return {
      {"text_with_accents", col("", ColumnKind::Text), QStringLiteral("José da Conceição Ávila — ½ 😀"),
       QStringLiteral("José da Conceição Ávila — ½ 😀"), 's', QStringLiteral("José da Conceição Ávila — ½ 😀")},
      {"text_with_separator_quotes_and_lines", col("", ColumnKind::Text), QStringLiteral("Rua A; nº \"5\"\nfundos"),
       QStringLiteral("Rua A; nº \"5\"\nfundos"), 's', QStringLiteral("Rua A; nº \"5\"\nfundos")},
      {"name_starting_with_equals", col("", ColumnKind::Text), QStringLiteral("=1+1"), QStringLiteral("'=1+1"), 's',
       QStringLiteral("=1+1")},
      {"name_running_a_command", col("", ColumnKind::Text), QStringLiteral("=HYPERLINK(\"http://x.invalid\";\"ver\")"),
       QStringLiteral("'=HYPERLINK(\"http://x.invalid\";\"ver\")"), 's',
       QStringLiteral("=HYPERLINK(\"http://x.invalid\";\"ver\")")},
      {"name_starting_with_at", col("", ColumnKind::Text), QStringLiteral("@SOMA(A1:A9)"),
       QStringLiteral("'@SOMA(A1:A9)"), 's', QStringLiteral("@SOMA(A1:A9)")},
      {"name_starting_with_minus", col("", ColumnKind::Text), QStringLiteral("-2+3"), QStringLiteral("'-2+3"), 's',
       QStringLiteral("-2+3")},
      {"phone_starting_with_plus", col("", ColumnKind::Text), QStringLiteral("+55 31 3333-0000"),
       QStringLiteral("'+55 31 3333-0000"), 's', QStringLiteral("+55 31 3333-0000")},
      {"text_starting_with_tab", col("", ColumnKind::Text), QStringLiteral("\t=1"), QStringLiteral("'\t=1"), 's',
       QStringLiteral("\t=1")},
      {"text_starting_with_cr", col("", ColumnKind::Text), QStringLiteral("\r=1"), QStringLiteral("'\r=1"), 's',
       QStringLiteral("\r=1")},
      {"text_like_an_escaped_character", col("", ColumnKind::Text), QStringLiteral("_x0041_ e _x00_"),
       QStringLiteral("_x0041_ e _x00_"), 's', QStringLiteral("_x0041_ e _x00_")},
      {"equals_inside_text", col("", ColumnKind::Text), QStringLiteral("a=b"), QStringLiteral("a=b"), 's',
       QStringLiteral("a=b")},
      {"text_empty", col("", ColumnKind::Text), QStringLiteral(""), QString(), 0, QJsonValue()},
      {"text_null", col("", ColumnKind::Text), null(), QString(), 0, QJsonValue()},
      {"integer_negative", col("", ColumnKind::Integer), qint64(-7), QStringLiteral("-7"), 'n', -7.0, QStringLiteral("0")},
      {"integer_past_a_double", col("", ColumnKind::Integer), qint64(9007199254740993), QStringLiteral("9007199254740993"),
       's', QStringLiteral("9007199254740993")},
      {"integer_null", col("", ColumnKind::Integer), null(), QString(), 0, QJsonValue()},
      {"money_exact_text", col("", ColumnKind::Money), QStringLiteral("1234.5"), QStringLiteral("1234,50"), 'n', 1234.5, money},
      {"money_large", col("", ColumnKind::Money), QStringLiteral("9876543210.99"), QStringLiteral("9876543210,99"), 'n',
       9876543210.99, money},
      {"money_negative_double", col("", ColumnKind::Money), -1.5, QStringLiteral("-1,50"), 'n', -1.5, money},
      {"money_rounds_half_away", col("", ColumnKind::Money), QStringLiteral("2.675"), QStringLiteral("2,68"), 'n', 2.675, money},
      {"money_rounds_up_a_digit", col("", ColumnKind::Money), QStringLiteral("-99.995"), QStringLiteral("-100,00"), 'n',
       -99.995, money},
      {"money_negative_zero", col("", ColumnKind::Money), QStringLiteral("-0.001"), QStringLiteral("0,00"), 'n', -0.001, money},
      {"money_null", col("", ColumnKind::Money), null(), QString(), 0, QJsonValue()},
      {"decimal_one_place_negative", col("", ColumnKind::Decimal, 1), QStringLiteral("-1.5"), QStringLiteral("-1,5"), 'n',
       -1.5, QStringLiteral("0.0")},
      {"decimal_places_as_they_come", col("", ColumnKind::Decimal), QStringLiteral("0.125"), QStringLiteral("0,125"), 'n',
       0.125},
      {"decimal_huge_double", col("", ColumnKind::Decimal), 1e20, QStringLiteral("100000000000000000000"), 'n', 1e20},
      {"decimal_not_a_number", col("", ColumnKind::Decimal, 2), QStringLiteral("NaN"), QStringLiteral("NaN"), 's',
       QStringLiteral("NaN")},
      {"date_leap_day", col("", ColumnKind::Date), QDate(2024, 2, 29), QStringLiteral("29/02/2024"), 'd',
       QStringLiteral("2024-02-29T00:00:00"), day},
      {"date_first_a_sheet_shows", col("", ColumnKind::Date), QDate(1900, 1, 1), QStringLiteral("01/01/1900"), 'd',
       QStringLiteral("1900-01-01T00:00:00"), day},
      {"date_after_the_sheets_false_leap_day", col("", ColumnKind::Date), QDate(1900, 3, 1), QStringLiteral("01/03/1900"),
       'd', QStringLiteral("1900-03-01T00:00:00"), day},
      {"date_last_a_sheet_shows", col("", ColumnKind::Date), QDate(9999, 12, 31), QStringLiteral("31/12/9999"), 'd',
       QStringLiteral("9999-12-31T00:00:00"), day},
      {"date_before_1900_as_text", col("", ColumnKind::Date), QDate(1899, 12, 31), QStringLiteral("31/12/1899"), 's',
       QStringLiteral("31/12/1899")},
      {"date_year_one_as_text", col("", ColumnKind::Date), QDate(1, 1, 1), QStringLiteral("01/01/0001"), 's',
       QStringLiteral("01/01/0001")},
      {"date_from_server_text", col("", ColumnKind::Date), QStringLiteral("1987-06-05"), QStringLiteral("05/06/1987"), 'd',
       QStringLiteral("1987-06-05T00:00:00"), day},
      {"date_not_a_calendar_day", col("", ColumnKind::Date), QStringLiteral("-infinity"), QStringLiteral("'-infinity"),
       's', QStringLiteral("-infinity")},
      {"date_null", col("", ColumnKind::Date), null(), QString(), 0, QJsonValue()},
      {"timestamp_with_fraction", col("", ColumnKind::Timestamp), at(2024, 2, 29, 13, 45, 10, 250),
       QStringLiteral("29/02/2024 13:45:10"), 'd', QStringLiteral("2024-02-29T13:45:10.250000"), stamp},
      {"timestamp_from_server_text", col("", ColumnKind::Timestamp), QStringLiteral("2001-02-03 04:05:06.5"),
       QStringLiteral("03/02/2001 04:05:06"), 'd', QStringLiteral("2001-02-03T04:05:06.500000"), stamp},
      {"timestamp_midnight", col("", ColumnKind::Timestamp), at(2000, 1, 1, 0, 0, 0), QStringLiteral("01/01/2000 00:00:00"),
       'd', QStringLiteral("2000-01-01T00:00:00"), stamp},
      {"boolean_true", col("", ColumnKind::Boolean), true, QStringLiteral("Sim"), 's', QStringLiteral("Sim")},
      {"boolean_false", col("", ColumnKind::Boolean), false, QStringLiteral("Não"), 's', QStringLiteral("Não")},
  };
}

class ExportTest : public ::testing::Test {
 protected:
  // When the directory could not be made, the failure here keeps GoogleTest from running the test
  // body.
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  QString file(const QString& name) const { return m_dir.filePath(name); }
  // Removed with all it holds when the fixture goes. Each test has its own, so a listing shows the
  // files of that test alone.
  QTemporaryDir m_dir;
};

// All cases go into one row, a column each, so that the kinds are written side by side in a single
// file. A case's index is then its column in the CSV fields and in the sheet alike.
TEST_F(ExportTest, every_kind_of_cell_reads_back_as_written) {
  const std::vector<CellCase> cases = cellCases();
  std::vector<ex::Column> columns;
  std::vector<QVariant> row;
  for (const CellCase& c : cases) {
    ex::Column column = c.column;
    column.title = QString::fromLatin1(c.name);
    columns.push_back(column);
    row.push_back(c.value);
  }
  ex::TableRowSource source(columns);
  source.addRow(row);

  ASSERT_TRUE(ex::writeCsv(source, file("lista.csv")));
  const QJsonArray csvRows = readBack("csv", file("lista.csv"))[QStringLiteral("rows")].toArray();
  // The titles and one row. A line break inside quoted text that ended its row would make this
  // three.
  ASSERT_EQ(csvRows.size(), 2);
  const QStringList header = fieldsOf(csvRows[0].toArray());
  const QStringList fields = fieldsOf(csvRows[1].toArray());
  ASSERT_EQ(header.size(), static_cast<qsizetype>(cases.size()));
  ASSERT_EQ(fields.size(), static_cast<qsizetype>(cases.size()));

  // writeCsv has read the source to its end; without going back, the sheet would hold its titles
  // and nothing else.
  source.rewind();
  ASSERT_TRUE(ex::writeXlsx(source, file("lista.xlsx")));
  const QJsonObject book = readBack("xlsx", file("lista.xlsx"));
  const QJsonArray xlsxRows = book[QStringLiteral("rows")].toArray();
  ASSERT_EQ(xlsxRows.size(), 2);
  // The default of -1 keeps an answer without this field from passing for a count of zero. Zero
  // shows that =1+1 was stored as text and not as a formula.
  EXPECT_EQ(book[QStringLiteral("formulas")].toInt(-1), 0);

  for (size_t i = 0; i < cases.size(); ++i) {
    const CellCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const int at = static_cast<int>(i);
    EXPECT_EQ(header[at], QString::fromLatin1(c.name));
    EXPECT_EQ(fields[at], c.csv);

    const QJsonObject title = xlsxRows[0].toArray()[at].toObject();
    EXPECT_EQ(title[QStringLiteral("v")].toString(), QString::fromLatin1(c.name));
    EXPECT_TRUE(title[QStringLiteral("bold")].toBool());
    const QJsonObject cell = xlsxRows[1].toArray()[at].toObject();
    const QJsonValue value = cell[QStringLiteral("v")];
    // The value has to be null, not an empty string. An empty cell has no type or format to
    // compare, so the rest is skipped.
    if (c.xlsxType == 0) {
      EXPECT_TRUE(value.isNull()) << value.toVariant().toString().toStdString();
      continue;
    }
    EXPECT_EQ(cell[QStringLiteral("t")].toString(), QString(QChar::fromLatin1(c.xlsxType)));
    // EXPECT_DOUBLE_EQ allows a difference in the last bits, as the number has been through text
    // in the file and in the reader's answer.
    if (c.xlsxValue.isDouble())
      EXPECT_DOUBLE_EQ(value.toDouble(), c.xlsxValue.toDouble());
    else
      EXPECT_EQ(value.toString(), c.xlsxValue.toString());
    EXPECT_EQ(cell[QStringLiteral("fmt")].toString(), c.xlsxFormat);
  }
}

// Staff-like rows: every row and column comes back in its place, a row of NULLs too.
TEST_F(ExportTest, every_row_and_column_in_order) {
  ex::TableRowSource source({col(QStringLiteral("Código"), ColumnKind::Integer), col(QStringLiteral("Nome"), ColumnKind::Text),
                             col(QStringLiteral("Nascimento"), ColumnKind::Date),
                             col(QStringLiteral("Salário"), ColumnKind::Money)});
  source.addRow({1, QStringLiteral("Ana Souza"), QDate(1980, 5, 17), QStringLiteral("3500.00")});
  // A row of NULLs still takes up a row: three bare separators in CSV, four empty cells in the
  // sheet. If it were dropped, the rows after it would move up by one.
  source.addRow({null(), null(), null(), null()});
  // The apostrophe is for text only: the name gets one in CSV, while -12.34 in the money column
  // starts with a minus and gets none.
  source.addRow({3, QStringLiteral("=cmd|' /C calc'!A0"), QDate(2024, 2, 29), QStringLiteral("-12.34")});
  source.addRow({4, QStringLiteral("João Antônio"), QDate(1999, 12, 31), QStringLiteral("0.5")});

  ASSERT_TRUE(ex::writeCsv(source, file("lista.csv")));
  const QJsonArray csvRows = readBack("csv", file("lista.csv"))[QStringLiteral("rows")].toArray();
  const QList<QStringList> csvExpected = {
      {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Nascimento"), QStringLiteral("Salário")},
      {QStringLiteral("1"), QStringLiteral("Ana Souza"), QStringLiteral("17/05/1980"), QStringLiteral("3500,00")},
      {QString(), QString(), QString(), QString()},
      {QStringLiteral("3"), QStringLiteral("'=cmd|' /C calc'!A0"), QStringLiteral("29/02/2024"), QStringLiteral("-12,34")},
      {QStringLiteral("4"), QStringLiteral("João Antônio"), QStringLiteral("31/12/1999"), QStringLiteral("0,50")},
  };
  // Fatal, because the loop indexes csvRows by the expected count and would run past a shorter
  // list.
  ASSERT_EQ(csvRows.size(), csvExpected.size());
  for (qsizetype r = 0; r < csvExpected.size(); ++r) EXPECT_EQ(fieldsOf(csvRows[r].toArray()), csvExpected[r]) << "row " << r;

  source.rewind();
  ASSERT_TRUE(ex::writeXlsx(source, file("lista.xlsx")));
  const QJsonArray rows = readBack("xlsx", file("lista.xlsx"))[QStringLiteral("rows")].toArray();
  ASSERT_EQ(rows.size(), 5);
  // Row 0 holds the titles, so v(1, c) is the first row added and v(2, c) the row of NULLs.
  const auto v = [&](int r, int c) -> QJsonValue { return rows[r].toArray()[c].toObject()[QStringLiteral("v")]; };
  EXPECT_EQ(v(0, 1).toString(), QStringLiteral("Nome"));
  EXPECT_EQ(v(1, 0).toDouble(), 1);
  EXPECT_EQ(v(1, 1).toString(), QStringLiteral("Ana Souza"));
  EXPECT_EQ(v(1, 2).toString(), QStringLiteral("1980-05-17T00:00:00"));
  EXPECT_EQ(v(1, 3).toDouble(), 3500);
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(v(2, c).isNull()) << "column " << c;
  EXPECT_EQ(v(3, 0).toDouble(), 3);
  EXPECT_EQ(v(3, 1).toString(), QStringLiteral("=cmd|' /C calc'!A0"));
  EXPECT_EQ(v(3, 2).toString(), QStringLiteral("2024-02-29T00:00:00"));
  EXPECT_EQ(v(3, 3).toDouble(), -12.34);
  EXPECT_EQ(v(4, 1).toString(), QStringLiteral("João Antônio"));
  EXPECT_EQ(v(4, 3).toDouble(), 0.5);
}

// The bytes themselves: the mark, the separators, CR LF, quoting only where needed, the
// apostrophe inside the quotes of a would-be formula, and numbers never prefixed.
TEST_F(ExportTest, csv_bytes_as_brazilian_spreadsheets_read_them) {
  ex::TableRowSource source({col(QStringLiteral("Nome"), ColumnKind::Text), col(QStringLiteral("Saldo"), ColumnKind::Decimal, 1),
                             col(QStringLiteral("Em"), ColumnKind::Timestamp)});
  // Saldo has one place: -1.5 comes out as -1,5, and the -3 of the next row as -3,0.
  source.addRow({QStringLiteral("Ana \"Nica\""), -1.5, at(2024, 2, 29, 8, 5, 0)});
  source.addRow({QStringLiteral("=1+1"), QStringLiteral("-3"), null()});
  source.addRow({QStringLiteral("a;b"), null(), null()});
  ASSERT_TRUE(ex::writeCsv(source, file("lista.csv")));
  // Excel tells by the three bytes at the start that the file is UTF-8. The semicolon separates
  // the fields because the comma is the decimal sign, and a quote inside a quoted field is written
  // twice. A NULL at the end of a row still leaves its separator, so the third row ends in two.
  EXPECT_EQ(velorin::test::readFile(file("lista.csv")),
            QByteArray("\xEF\xBB\xBFNome;Saldo;Em\r\n"
                       "\"Ana \"\"Nica\"\"\";-1,5;29/02/2024 08:05:00\r\n"
                       "\"'=1+1\";-3,0;\r\n"
                       "\"a;b\";;\r\n"));
}

TEST_F(ExportTest, xlsx_sheet_has_bold_frozen_titles_widths_and_a_filter) {
  ex::TableRowSource source({col(QStringLiteral("Código"), ColumnKind::Integer, -1, 8),
                             col(QStringLiteral("Nome"), ColumnKind::Text, -1, 40),
                             col(QStringLiteral("Admissão"), ColumnKind::Timestamp, -1, 19)});
  for (int i = 1; i <= 3; ++i) source.addRow({i, QStringLiteral("Servidor %1").arg(i), at(2020, 1, i, 8, 0, 0)});
  ex::ExportOptions options;
  // A sheet's name may not hold a colon, slash or square bracket, nor run past 31 characters.
  // Without those signs the first 31 characters end in the blank after 2024; that blank goes too,
  // which leaves the 30 expected below.
  options.sheetName = QStringLiteral("Servidores: ativos/inativos [2024] da Secretaria de Saúde");
  ASSERT_TRUE(ex::writeXlsx(source, file("lista.xlsx"), options));

  const QJsonObject book = readBack("xlsx", file("lista.xlsx"));
  EXPECT_EQ(book[QStringLiteral("sheets")].toArray(), QJsonArray({QStringLiteral("Servidores ativosinativos 2024")}));
  // The cell at the corner of the frozen part: A2 holds row 1 in place and no column.
  EXPECT_EQ(book[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
  // Three columns, and the title row with three rows below it.
  EXPECT_EQ(book[QStringLiteral("filter")].toString(), QStringLiteral("A1:C4"));
  const QJsonObject widths = book[QStringLiteral("widths")].toObject();
  const std::pair<const char*, double> expected[] = {{"A", 8}, {"B", 40}, {"C", 19}};
  for (const auto& [letter, width] : expected) {
    // The stored width adds the cell's padding to the characters asked.
    const double stored = widths[QString::fromLatin1(letter)].toDouble();
    // A width of 8 may come back as 8 or a little more, but has to stay under 9.
    EXPECT_GE(stored, width) << letter;
    EXPECT_LT(stored, width + 1) << letter;
  }
  const QJsonArray rows = book[QStringLiteral("rows")].toArray();
  ASSERT_EQ(rows.size(), 4);
  for (const QJsonValue& title : rows[0].toArray()) EXPECT_TRUE(title.toObject()[QStringLiteral("bold")].toBool());
  EXPECT_FALSE(rows[1].toArray()[1].toObject()[QStringLiteral("bold")].toBool());

  // No sheet name and no rows: the name falls back to Planilha1, and the filter covers the one
  // title cell.
  ex::TableRowSource unnamed({col(QStringLiteral("A"), ColumnKind::Text)});
  ASSERT_TRUE(ex::writeXlsx(unnamed, file("vazia.xlsx")));
  const QJsonObject empty = readBack("xlsx", file("vazia.xlsx"));
  EXPECT_EQ(empty[QStringLiteral("sheets")].toArray(), QJsonArray({QStringLiteral("Planilha1")}));
  EXPECT_EQ(empty[QStringLiteral("filter")].toString(), QStringLiteral("A1"));
}

TEST_F(ExportTest, progress_told_every_so_many_rows_and_at_the_end) {
  ex::TableRowSource source({col(QStringLiteral("N"), ColumnKind::Integer)});
  // 2500 is no multiple of 1000, so the last number told can only come from the call made at the
  // end.
  for (int i = 0; i < 2500; ++i) source.addRow({i});
  for (const ex::Format format : kFormats) {
    SCOPED_TRACE(nameOf(format));
    source.rewind();
    std::vector<qint64> told;
    // Returning true lets the export go on; false cancels it.
    ex::ExportOptions options{.progress = [&](qint64 rows) { told.push_back(rows); return true; }, .progressEvery = 1000};
    ASSERT_TRUE(ex::exportRows(format, source, file(QStringLiteral("lista.") + nameOf(format)), options));
    EXPECT_EQ(told, (std::vector<qint64>{1000, 2000, 2500}));
  }
}

// A source that throws once it has given `rows` rows, as a list read from the server does when
// the connection drops.
class FailingSource : public ex::TableRowSource {
 public:
  FailingSource(int rows) : TableRowSource({col(QStringLiteral("N"), ColumnKind::Integer)}), m_rows(rows) {
    for (int i = 0; i < rows; ++i) addRow({i});
  }
  bool next() override {
    // With 3000 rows, calls 1 to 3000 give a row and call 3001 throws where a source at its end
    // would return false. The failure therefore comes after many rows have been handed over.
    if (++m_read > m_rows) throw std::runtime_error("conexão perdida");
    return TableRowSource::next();
  }

 private:
  int m_rows;
  // Counts the calls of next and is not set back by a rewind, so an object serves one export.
  int m_read = 0;
};

// Linux lists the descriptors of the process in this folder. Listing it opens one more, which is
// in both counts and cancels out when they are compared.
int openFiles() { return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

// A cancelled or failed export leaves neither the file nor a temporary one, and a file that was
// there stays as it was.
TEST_F(ExportTest, cancel_or_failure_leaves_no_file) {
  // Used below as if it were a folder, so that a path through it cannot be opened.
  ASSERT_TRUE(velorin::test::writeFile(file("arquivo"), "um arquivo, não uma pasta"));
  const int filesBefore = openFiles();
  for (const ex::Format format : kFormats) {
    SCOPED_TRACE(nameOf(format));
    const QString target = file(QStringLiteral("lista.") + nameOf(format));
    ASSERT_TRUE(velorin::test::writeFile(target, "anterior"));
    // Taken after the target is written, so the listing must stay the same, with the old file in
    // it, through each failed export.
    const QStringList before = entriesOf(m_dir.path());

    ex::TableRowSource source({col(QStringLiteral("N"), ColumnKind::Integer)});
    for (int i = 0; i < 5000; ++i) source.addRow({i});
    // 1000 cancels at the first call of progress. 5000 cancels at the count of the last row, when
    // little but finishing the file is left, and even then the old file must stay.
    for (const qint64 cancelAt : {qint64(1000), qint64(5000)}) {
      source.rewind();
      bool asked = false;
      ex::ExportOptions options{.progress = [&](qint64 rows) { asked = true; return rows < cancelAt; }, .progressEvery = 1000};
      EXPECT_FALSE(ex::exportRows(format, source, target, options)) << "cancelled at " << cancelAt;
      // Without this, an export that returned false before it ever called progress would pass for
      // a cancelled one.
      EXPECT_TRUE(asked);
      EXPECT_EQ(entriesOf(m_dir.path()), before);
      EXPECT_EQ(velorin::test::readFile(target), "anterior");
    }

    FailingSource failing(3000);
    // The source's own error has to reach the caller, and the temporary file has to be gone by
    // then.
    EXPECT_THROW(ex::exportRows(format, failing, target), std::runtime_error);
    EXPECT_EQ(entriesOf(m_dir.path()), before);
    EXPECT_EQ(velorin::test::readFile(target), "anterior");

    // The first path runs through folders that do not exist, the second through a plain file.
    const QString unwritable[] = {file(QStringLiteral("sem/pasta/lista.") + nameOf(format)),
                                  file(QStringLiteral("arquivo/lista.") + nameOf(format))};
    for (const QString& path : unwritable) {
      source.rewind();
      try {
        ex::exportRows(format, source, path);
        // ADD_FAILURE lets the loop go on to the next path, where FAIL would leave the whole test.
        ADD_FAILURE() << "written to " << path.toStdString();
      } catch (const velorin::files::FileError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Não foi possível gravar o arquivo %1: ").arg(path)))
            << e.text().toStdString();
        EXPECT_EQ(e.path(), path);
      }
      EXPECT_EQ(entriesOf(m_dir.path()), before);
    }

    // The same source and target still work after all the failures, which shows that none of them
    // left anything in the way, and that the old content above stayed for no lack of a writable
    // target.
    source.rewind();
    ASSERT_TRUE(ex::exportRows(format, source, target));
    EXPECT_NE(velorin::test::readFile(target), "anterior");
  }
  // Nothing given up kept a file open.
  EXPECT_EQ(openFiles(), filesBefore);
}

// One column of NULLs writes nothing per cell, so that a sheet's whole height is quick to reach.
class NullRows : public ex::RowSource {
 public:
  explicit NullRows(qint64 rows) : m_rows(rows) {}
  const std::vector<ex::Column>& columns() const override { return m_columns; }
  // The count goes up after the comparison, so m_row runs from 0 to m_rows - 1 and true is given
  // exactly m_rows times.
  bool next() override { return m_row++ < m_rows; }
  bool isNull(int) const override { return true; }
  // This and the getters below only complete the interface; with each cell NULL, their values mean
  // nothing.
  QByteArrayView text(int) const override { return {}; }
  qint64 integer(int) const override { return 0; }
  QByteArrayView decimalText(int) const override { return {}; }
  QDate date(int) const override { return {}; }
  bool boolean(int) const override { return false; }

 private:
  std::vector<ex::Column> m_columns{col(QStringLiteral("Vazia"), ColumnKind::Text)};
  qint64 m_rows;
  qint64 m_row = 0;
};

TEST_F(ExportTest, xlsx_refuses_more_rows_than_a_sheet_holds) {
  // A sheet has 1,048,576 rows and the titles take the first, so 1,048,575 rows fill it exactly
  // and one more has to be refused.
  NullRows fits(1048575);
  ASSERT_TRUE(ex::writeXlsx(fits, file("cheia.xlsx")));
  EXPECT_EQ(readBack("size", file("cheia.xlsx"))[QStringLiteral("rows")].toInt(), 1048576);

  NullRows tooMany(1048576);
  try {
    ex::writeXlsx(tooMany, file("demais.xlsx"));
    ADD_FAILURE() << "a sheet taller than a spreadsheet's was written";
  } catch (const velorin::files::FileError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Não foi possível gravar o arquivo %1: a lista tem mais linhas do que uma "
                                       "planilha comporta (1.048.575).")
                            .arg(file("demais.xlsx")));
  }
  EXPECT_FALSE(QFile::exists(file("demais.xlsx")));
  // The full sheet is alone in the folder, so the refused one left no temporary file either.
  EXPECT_EQ(entriesOf(m_dir.path()), QStringList{QStringLiteral("cheia.xlsx")});
}

// Staff-like rows made as they are read, in the text form a server sends, so that the only
// memory an export can grow is its own.
class GeneratedStaff : public ex::TextRowSource {
 public:
  explicit GeneratedStaff(qint64 rows) : m_rows(rows) {}
  const std::vector<ex::Column>& columns() const override { return m_columns; }
  qint64 rowCount() const override { return m_rows; }
  bool next() override {
    // At the end m_row stays where it is, so further calls go on returning false.
    if (m_row >= m_rows) return false;
    ++m_row;
    const std::string n = std::to_string(m_row);
    m_cells[0] = n;
    m_cells[1] = "Servidora Conceição da Silva Araújo nº " + n;
    // Each row carries a would-be formula, so the handling of such text is part of what gets
    // measured.
    m_cells[2] = "=" + n;
    // The remainders keep the date valid and its width fixed: years 1950 to 1999, months 01 to 09,
    // days 10 to 19. Row 100000 leaves 0, 1 and 0, which gives 1950-02-10.
    m_cells[3] = std::to_string(1950 + m_row % 50) + "-0" + std::to_string(1 + m_row % 9) + "-1" + std::to_string(m_row % 10);
    m_cells[4] = "2001-02-03 08:0" + std::to_string(m_row % 10) + ":00";
    // The cents run from 10 to 99, so they always have two digits. Row 100000 gives 1000 + 1000
    // and 10 + 10, that is 2000.20.
    m_cells[5] = std::to_string(1000 + m_row % 9000) + "." + std::to_string(10 + m_row % 90);
    m_cells[6] = m_row % 2 ? "t" : "f";
    return true;
  }
  // The third column is NULL in every seventh row. Its cell still holds text then, so isNull has
  // to be asked before cell is used.
  bool isNull(int col) const override { return col == 2 && m_row % 7 == 0; }
  // The view points into m_cells and holds only until the next call of next, which rewrites the
  // strings.
  QByteArrayView cell(int col) const override {
    const std::string& c = m_cells[static_cast<size_t>(col)];
    return QByteArrayView(c.data(), static_cast<qsizetype>(c.size()));
  }

 private:
  std::vector<ex::Column> m_columns{col(QStringLiteral("Código"), ColumnKind::Integer, -1, 8),
                                    col(QStringLiteral("Nome"), ColumnKind::Text, -1, 40),
                                    col(QStringLiteral("Apelido"), ColumnKind::Text, -1, 20),
                                    col(QStringLiteral("Nascimento"), ColumnKind::Date, -1, 10),
                                    col(QStringLiteral("Admissão"), ColumnKind::Timestamp, -1, 19),
                                    col(QStringLiteral("Salário"), ColumnKind::Money, -1, 12),
                                    col(QStringLiteral("Efetivo"), ColumnKind::Boolean, -1, 7)};
  // Rewritten for each row and never added to, so the source itself takes no more memory for more
  // rows.
  std::string m_cells[7];
  qint64 m_rows;
  qint64 m_row = 0;
};

using velorin::test::heapInUse;

// VmHWM is the largest resident size so far, in kB. The label is six characters long; the first
// word after it, times 1024, gives bytes, so a line with 2048 kB gives 2097152. Without the label
// the result is 0.
long long peakRss() {
  const QByteArray status = velorin::test::readFile(QStringLiteral("/proc/self/status"));
  const qsizetype at = status.indexOf("VmHWM:");
  return at < 0 ? 0 : status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').value(0).toLongLong() * 1024;
}

// On Linux, writing 5 here sets the peak back to the present resident size. If the file cannot be
// opened the old peak stays, and growth below it goes unseen.
void resetPeakRss() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct Usage {
  long long heapGrowth = 0;  // the most heap in use while writing, past what was in use before
  long long rssGrowth = 0;   // the peak resident size of the export, past the size before
};

Usage exportMeasured(ex::Format format, qint64 rows, const QString& path) {
  GeneratedStaff source(rows);
  // Read after the source is built, so that the source's own columns are not counted as growth.
  const long long heapBefore = heapInUse();
  long long heapPeak = heapBefore;
  // Has to come before rssBefore is read. Otherwise both readings could show the peak of an
  // earlier, larger run, and this run's growth would come out as zero.
  resetPeakRss();
  const long long rssBefore = peakRss();
  // progress is called while the file is being written, which makes it the place to sample the
  // heap. A short peak between two samples is missed, but memory kept for each row piles up and
  // shows.
  ex::ExportOptions options{.progress = [&](qint64) { heapPeak = std::max(heapPeak, heapInUse()); return true; },
                            .progressEvery = 1000};
  EXPECT_TRUE(ex::exportRows(format, source, path, options));
  return {heapPeak - heapBefore, peakRss() - rssBefore};
}

// Ten times the rows take no more memory: nothing of a row is kept once it is written.
TEST_F(ExportTest, hundred_thousand_rows_with_flat_memory) {
  for (const ex::Format format : kFormats) {
    SCOPED_TRACE(nameOf(format));
    const QString path = file(QStringLiteral("lista.") + nameOf(format));
    exportMeasured(format, 10000, path);  // the first run sets up what every run reuses
    const Usage small = exportMeasured(format, 10000, path);
    // Only the difference between this run and the small one is bounded, so buffers of a fixed
    // size cancel out. It has 90,000 rows more; 16 bytes kept of each would be 1,440,000, over the
    // heap's bound of 1,048,576.
    const Usage large = exportMeasured(format, 100000, path);
    std::printf("%s: heap growth %lld B at 10,000 rows, %lld B at 100,000; peak RSS growth %lld B, %lld B\n",
                nameOf(format), small.heapGrowth, large.heapGrowth, small.rssGrowth, large.rssGrowth);
    // Keeping even 16 bytes of each row would add more than this.
    EXPECT_LT(large.heapGrowth - small.heapGrowth, 1 << 20);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer keeps freed memory resident for a while
    // The resident size moves in whole pages and includes freed memory the allocator holds on to,
    // so its bound is twice the heap's.
    EXPECT_LT(large.rssGrowth - small.rssGrowth, 2 << 20);
#endif

    if (format == ex::Format::Csv) {
      const QByteArray text = velorin::test::readFile(path);
      // 100,000 rows and the title line; no field here holds a line break, so each CR LF ends a
      // row.
      EXPECT_EQ(text.count("\r\n"), 100001);
      // Row 100000 is no multiple of 7, so its third field is filled; it ends in 0, so the minute
      // is 00; and it is even, so the last column is f, written as Não.
      EXPECT_TRUE(text.endsWith("\r\n100000;Servidora Conceição da Silva Araújo nº 100000;\"'=100000\";10/02/1950;"
                                "03/02/2001 08:00:00;2000,20;Não\r\n"))
          << text.right(120).toStdString();
    } else {
      const QJsonObject size = readBack("size", path);
      EXPECT_EQ(size[QStringLiteral("rows")].toInt(), 100001);
      EXPECT_EQ(size[QStringLiteral("columns")].toInt(), 7);
    }
  }
}

TEST(TextRowSource, reads_the_servers_text_forms) {
  struct Case {
    const char* name;
    const char* text;
    QDate date;
    QTime time;
  };
  // Fractions are cut, not rounded: .256789 gives 256 ms. A zone is passed over without moving the
  // clock, so 23:59:59-03 stays on its day. A year BC is negative, 0044 BC giving -44, since QDate
  // has no year 0. Text that is no calendar day gives an invalid date, and text without a time
  // gives midnight, not an invalid time.
  const Case cases[] = {
      {"date", "2024-02-29", QDate(2024, 2, 29), QTime(0, 0)},
      {"timestamp", "2024-02-29 13:45:10", QDate(2024, 2, 29), QTime(13, 45, 10)},
      {"timestamp_fraction", "2024-02-29 13:45:10.256789", QDate(2024, 2, 29), QTime(13, 45, 10, 256)},
      {"timestamp_with_zone", "2024-02-29 23:59:59-03", QDate(2024, 2, 29), QTime(23, 59, 59)},
      {"before_year_one", "0044-03-15 BC", QDate(-44, 3, 15), QTime(0, 0)},
      {"five_digit_year", "12345-01-02", QDate(12345, 1, 2), QTime(0, 0)},
      {"infinity", "infinity", QDate(), QTime(0, 0)},
      {"not_a_day", "2023-02-29", QDate(), QTime(0, 0)},
      {"empty", "", QDate(), QTime(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two invalid dates compare equal, so the cases that expect QDate() need no check of their
    // own.
    EXPECT_EQ(ex::TextRowSource::parseDate(c.text), c.date);
    EXPECT_EQ(ex::TextRowSource::parseTime(c.text), c.time);
  }
}

}  // namespace
