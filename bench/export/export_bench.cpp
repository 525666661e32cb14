// Exporting a staff list of 100,000 rows (or the count given): to CSV and XLSX from rows held in
// memory, and from a table read through raw libpq (one whole result, or a server-side cursor
// page by page) into the export's row source, beside raw libpq writing the same CSV with plain
// fwrite (and once more flushed to the disk, as an export is) and the same sheet through
// libxlsxwriter's own calls; then the staff list of a grid's dataset exported as "Exportar" does
// (the grid's own rows, page by page from the server through the session) beside raw libpq
// writing the same CSV. Prints each timing's min/median/max over the runs, the ratios, and the
// peak heap of an export at a tenth of the rows and at all of them.
//   export_bench [rows] [runs]
#include "benchutil.h"

#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/export/spreadsheet.h"
#include "platform/ui/datasetmodel.h"

#include <libpq-fe.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace velorin;
namespace ex = velorin::exporting;

namespace {

struct ResultFree {
  // PQclear frees a whole result at once, so each pointer PQgetvalue gave out from it dies with
  // it. The unique_ptr alias below applies this when a Result is reset, reassigned or leaves its
  // scope.
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

Result query(PGconn* c, const char* sql) {
  Result r(PQexec(c, sql));
  const ExecStatusType s = PQresultStatus(r.get());
  // Both selects and commands pass, so a statement without rows is accepted too. PQresultStatus
  // reports a null result, as when libpq runs out of memory, as a fatal error, so that case also
  // ends here with the statement and the server's message.
  if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
    std::fprintf(stderr, "%s\n%s", sql, PQerrorMessage(c));
    std::exit(1);
  }
  return r;
}

// The column order is a contract: staffColumns, the switches on column number in rawCsv and
// rawXlsx, and inMemory all go by position. The order by is needed as well, since the two CSV
// files are compared byte for byte.
const char* const kSelect =
    "select codigo, nome, cnpjcpf, rgie, datanasc, dataadmissao, salario, cidade, email1, efetivo\n"
    "from lista_export\n"
    "where codigo <= %lld\n"
    "order by codigo";

// One entry per column of kSelect, in the same order. Adding or moving one means changing the
// statement, the hand-written loops up to 10 and their case numbers together.
std::vector<ex::Column> staffColumns() {
  using K = ex::ColumnKind;
  return {{.title = "Código", .kind = K::Integer, .width = 8},     {.title = "Nome", .kind = K::Text, .width = 40},
          {.title = "CPF", .kind = K::Text, .width = 14},          {.title = "RG", .kind = K::Text, .width = 14},
          {.title = "Nascimento", .kind = K::Date, .width = 10},  {.title = "Admissão", .kind = K::Timestamp, .width = 19},
          {.title = "Salário", .kind = K::Money, .width = 12},     {.title = "Cidade", .kind = K::Text, .width = 20},
          {.title = "E-mail", .kind = K::Text, .width = 30},       {.title = "Efetivo", .kind = K::Boolean, .width = 7}};
}

// Each value is computed from the row number, so every run exports the same data. Row 1, for
// example, gets CPF 00000007919, salary 1333.01 and admission 2000-01-02 08:01:00. Salary is null
// in every 11th row and e-mail in every 3rd; the other columns are never null, which inMemory
// relies on.
void makeTable(PGconn* c, long long rows) {
  bench::execOrDie(c, "drop table if exists lista_export");
  const QByteArray sql = QByteArray(
      "create table lista_export as\n"
      "select i as codigo,\n"
      "  (array['Ana','Maria','José','João','Antônio','Francisca','Carlos','Paulo'])[1 + i % 8] || ' ' ||\n"
      "  (array['Silva','Santos','Oliveira','Souza','Rodrigues','Ferreira','Alves','Pereira'])[1 + (i / 8) % 8] ||\n"
      "  ' da Conceição ' || i as nome,\n"
      "  lpad((i::bigint * 7919 % 100000000000)::text, 11, '0') as cnpjcpf,\n"
      "  'MG-' || (1000000 + i) as rgie,\n"
      "  date '1950-01-01' + (i * 37 % 20000) as datanasc,\n"
      "  timestamp '2000-01-01 08:00' + (i % 8000) * interval '1 day' + (i % 600) * interval '1 minute' as dataadmissao,\n"
      "  case when i % 11 = 0 then null else (1320 + i * 13 % 20000 + (i % 100) / 100.0)::numeric(15,2) end as salario,\n"
      "  (array['Belo Horizonte','Contagem','Uberlândia','Juiz de Fora','Montes Claros'])[1 + i % 5] as cidade,\n"
      "  case when i % 3 = 0 then null else 'servidor' || i || '@prefeitura.mg.gov.br' end as email1,\n"
      "  i % 4 <> 0 as efetivo\n"
      "from generate_series(1, ") + QByteArray::number(rows) + ") i";
  bench::execOrDie(c, sql.constData());
  bench::execOrDie(c, "analyze lista_export");
}

// The %lld is replaced as plain text and never reaches printf. Limiting by codigo gives exactly
// that many rows, because codigo runs from 1 without gaps; the runs at a tenth of the rows use
// this.
QByteArray selectOf(long long rows) { return QByteArray(kSelect).replace("%lld", QByteArray::number(rows)); }

// Pages of a statement's rows: one whole result, or a cursor fetched so many rows at a time.
class Pages {
 public:
  Pages(PGconn* c, long long rows, int pageRows) : m_conn(c), m_pageRows(pageRows) {
    // A page size of zero or less selects the whole result: the statement runs here, in the
    // constructor, and no transaction is opened. The flag tells next() and the destructor which of
    // the two modes they are in.
    if (pageRows <= 0) {
      m_page = query(c, selectOf(rows).constData());
      m_whole = true;
      return;
    }
    // A cursor declared without "with hold" lives inside a transaction, so one is opened first and
    // stays open until the destructor. Its name is fixed, so two cursor-mode objects must not be
    // alive on the same connection at once.
    bench::execOrDie(c, "begin");
    bench::execOrDie(c, ("declare lista no scroll cursor for " + selectOf(rows)).constData());
  }
  ~Pages() {
    m_page.reset();
    // The commit closes the cursor along with the transaction. In whole mode nothing was begun, so
    // there is nothing to commit.
    if (!m_whole) bench::execOrDie(m_conn, "commit");
  }
  // The next page, or null after the last.
  PGresult* next() {
    // The post-increment hands out the single result on the first call and null from then on. An
    // empty result is still handed out once, so callers must cope with a page of zero rows.
    if (m_whole) return m_done++ ? nullptr : m_page.get();
    // Assigning the new page frees the previous one, so a caller must be done with the old
    // PGresult and its values before asking again. With 12,000 rows and 5,000 a page the fetches
    // bring 5,000, 5,000, 2,000 and then 0, which ends the loop.
    m_page = query(m_conn, ("fetch forward " + QByteArray::number(m_pageRows) + " from lista").constData());
    return PQntuples(m_page.get()) > 0 ? m_page.get() : nullptr;
  }

 private:
  PGconn* m_conn;
  int m_pageRows;
  bool m_whole = false;
  int m_done = 0;
  Result m_page;
};

// The export's row source over those pages, as a dataset or a report would adapt one.
class PgRows : public ex::TextRowSource {
 public:
  PgRows(PGconn* c, long long rows, int pageRows) : m_pages(c, rows, pageRows), m_columns(staffColumns()) {}
  const std::vector<ex::Column>& columns() const override { return m_columns; }
  bool next() override {
    // Moves within the current page first. On the very first call there is no page, so the
    // increment is skipped and the code below loads one and starts at row 0. After row 4,999 of a
    // 5,000-row page the test fails and the next page is fetched.
    if (m_page && ++m_row < m_rows) return true;
    m_page = m_pages.next();
    m_row = 0;
    // At the end m_page becomes null and the count 0, so the function returns false; isNull and
    // cell must not be called after that, as they read from m_page.
    m_rows = m_page ? PQntuples(m_page) : 0;
    return m_rows > 0;
  }
  bool isNull(int col) const override { return PQgetisnull(m_page, m_row, col); }
  QByteArrayView cell(int col) const override {
    // The view points straight into libpq's result without copying. It holds until next() moves on
    // to another page, which frees the memory behind it.
    return QByteArrayView(PQgetvalue(m_page, m_row, col), PQgetlength(m_page, m_row, col));
  }

 private:
  Pages m_pages;
  std::vector<ex::Column> m_columns;
  // Borrowed from m_pages, which owns the result and frees it; never clear it here.
  PGresult* m_page = nullptr;
  int m_row = 0;
  int m_rows = 0;
};

// The same CSV written by hand from libpq's values with stdio.
void rawText(std::FILE* f, const char* s, int n) {
  // Text starting with one of these characters could be taken for a formula by a spreadsheet, so
  // it is quoted and given a leading apostrophe: =1+1 is written as "'=1+1". Empty text skips the
  // test through n > 0 and is written as nothing.
  bool quote = n > 0 && std::strchr("=+-@\t\r", s[0]) != nullptr;
  const bool formula = quote;
  // Stops at the first character that forces quotes: the separator, a quote or a line break. Text
  // without any of them takes the quick path of one fwrite below.
  for (int i = 0; i < n && !quote; ++i) quote = s[i] == ';' || s[i] == '"' || s[i] == '\r' || s[i] == '\n';
  if (!quote) {
    std::fwrite(s, 1, static_cast<size_t>(n), f);
    return;
  }
  std::fputc('"', f);
  if (formula) std::fputc('\'', f);
  for (int i = 0; i < n; ++i) {
    // A quote inside a quoted field is doubled, so a;"b" comes out as "a;""b""".
    if (s[i] == '"') std::fputc('"', f);
    std::fputc(s[i], f);
  }
  std::fputc('"', f);
}

// Reorders the server's ISO text by fixed offsets: 1985-03-07 has its day at 8, its month at 5 and
// its year at 0, and becomes 07/03/1985. It needs the ISO date style and a four-digit year, and
// copies digits without parsing them.
void rawDate(std::FILE* f, const char* s) {
  std::fwrite(s + 8, 1, 2, f);
  std::fputc('/', f);
  std::fwrite(s + 5, 1, 2, f);
  std::fputc('/', f);
  std::fwrite(s, 1, 4, f);
}

void rawCsv(PGconn* c, long long rows, int pageRows, const QString& path, bool flushToDisk) {
  std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!f) std::exit(1);
  // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding. The export's file
  // is compared with this one byte for byte, so the mark, the separators and the line ends all
  // count.
  std::fputs("\xEF\xBB\xBF", f);
  const std::vector<ex::Column> columns = staffColumns();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) std::fputc(';', f);
    const QByteArray title = columns[i].title.toUtf8();
    rawText(f, title.constData(), static_cast<int>(title.size()));
  }
  std::fputs("\r\n", f);
  Pages pages(c, rows, pageRows);
  while (PGresult* r = pages.next()) {
    const int n = PQntuples(r);
    for (int row = 0; row < n; ++row) {
      for (int col = 0; col < 10; ++col) {
        // The separator goes out before the null test, so a null cell still keeps its place as an
        // empty field between two semicolons.
        if (col) std::fputc(';', f);
        if (PQgetisnull(r, row, col)) continue;
        const char* v = PQgetvalue(r, row, col);
        const int len = PQgetlength(r, row, col);
        switch (col) {
          case 0:
            std::fwrite(v, 1, static_cast<size_t>(len), f);
            break;
          case 4:
            rawDate(f, v);
            break;
          case 5:
            rawDate(f, v);
            std::fputc(' ', f);
            // The time starts at offset 11 and takes 8 characters, so 2000-01-02 08:01:00 becomes
            // 02/01/2000 08:01:00. Fractions of a second would be cut off, but makeTable produces
            // whole minutes.
            std::fwrite(v + 11, 1, 8, f);
            break;
          case 6: {
            // The column is numeric(15,2), whose text always carries a point and two decimals, so
            // the search finds one. The point is swapped for a comma: 1333.01 becomes 1333,01,
            // with no thousands separator.
            const char* dot = std::strchr(v, '.');
            std::fwrite(v, 1, static_cast<size_t>(dot - v), f);
            std::fputc(',', f);
            std::fputs(dot + 1, f);
            break;
          }
          case 9:
            std::fputs(v[0] == 't' ? "Sim" : "Não", f);
            break;
          default:
            rawText(f, v, len);
        }
      }
      std::fputs("\r\n", f);
    }
  }
  if (flushToDisk) {
    // fflush first hands stdio's buffer to the kernel; without it fsync would miss whatever is
    // still buffered in the process.
    std::fflush(f);
    fsync(fileno(f));
  }
  std::fclose(f);
}

// The same sheet written by hand from libpq's values with libxlsxwriter's own calls: the cost of
// the format and the library, without the export's layer.
int rawTwo(const char* s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

void rawXlsx(PGconn* c, long long rows, int pageRows, const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  lxw_workbook_options options{};
  // In this mode libxlsxwriter keeps just the current row in memory and spills finished ones to a
  // temporary file, so cells must be written in rising row order, as the loops below do. The
  // temporary file goes to the output's own folder.
  options.constant_memory = LXW_TRUE;
  options.tmpdir = const_cast<char*>(folder.constData());
  lxw_workbook* book = workbook_new_opt(name.constData(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Planilha1");
  const auto numberFormat = [&](const char* pattern) {
    lxw_format* f = workbook_add_format(book);
    format_set_num_format(f, pattern);
    return f;
  };
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  lxw_format* integer = numberFormat("0");
  lxw_format* date = numberFormat("dd/mm/yyyy");
  lxw_format* stamp = numberFormat("dd/mm/yyyy hh:mm:ss");
  lxw_format* money = numberFormat("#,##0.00");
  const std::vector<ex::Column> columns = staffColumns();
  for (lxw_col_t col = 0; col < columns.size(); ++col) {
    worksheet_set_column(sheet, col, col, columns[col].width, nullptr);
    worksheet_write_string(sheet, 0, col, columns[col].title.toUtf8().constData(), bold);
  }
  worksheet_freeze_panes(sheet, 1, 0);
  lxw_row_t at = 0;
  Pages pages(c, rows, pageRows);
  while (PGresult* r = pages.next()) {
    const int n = PQntuples(r);
    for (int row = 0; row < n; ++row) {
      // Row 0 holds the titles, so the counter rises before each data row is written. It runs on
      // across pages and ends as the last row's number: three rows leave it at 3, and the filter
      // then covers rows 0 to 3.
      ++at;
      for (int col = 0; col < 10; ++col) {
        if (PQgetisnull(r, row, col)) continue;
        const char* v = PQgetvalue(r, row, col);
        const auto c16 = static_cast<lxw_col_t>(col);
        switch (col) {
          case 0:
            worksheet_write_number(sheet, at, c16, static_cast<double>(std::atoll(v)), integer);
            break;
          case 4:
          case 5: {
            // atoi stops at the first hyphen, giving the year, and rawTwo reads two digits at each
            // fixed offset: 1985-03-07 yields 1985, 3 and 7. The time fields stay zero for the
            // plain date column.
            lxw_datetime when{std::atoi(v), rawTwo(v + 5), rawTwo(v + 8), 0, 0, 0};
            if (col == 5) {
              when.hour = rawTwo(v + 11);
              when.min = rawTwo(v + 14);
              when.sec = rawTwo(v + 17);
            }
            worksheet_write_datetime(sheet, at, c16, &when, col == 4 ? date : stamp);
            break;
          }
          case 6:
            worksheet_write_number(sheet, at, c16, std::strtod(v, nullptr), money);
            break;
          case 9:
            worksheet_write_string(sheet, at, c16, v[0] == 't' ? "Sim" : "Não", nullptr);
            break;
          default:
            worksheet_write_string(sheet, at, c16, v, nullptr);
        }
      }
    }
  }
  worksheet_autofilter(sheet, 0, 0, at, static_cast<lxw_col_t>(columns.size() - 1));
  // Closing assembles the file from the collected rows and releases the workbook, so this work
  // falls within the measured time.
  if (workbook_close(book) != LXW_NO_ERROR) std::exit(1);
}

// The rows held in memory, as a report's data source holds them.
std::unique_ptr<ex::TableRowSource> inMemory(PGconn* c, long long rows) {
  auto table = std::make_unique<ex::TableRowSource>(staffColumns());
  table->reserve(static_cast<size_t>(rows));
  const Result r = query(c, selectOf(rows).constData());
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    // Null becomes an invalid QVariant and anything else a string; the salary is also kept as text
    // here. The columns read without this helper are those makeTable never leaves null.
    const auto text = [&](int col) -> QVariant {
      return PQgetisnull(r.get(), row, col) ? QVariant() : QVariant(QString::fromUtf8(PQgetvalue(r.get(), row, col)));
    };
    table->addRow({QVariant(std::atoll(PQgetvalue(r.get(), row, 0))), text(1), text(2), text(3),
                   QDate::fromString(QString::fromLatin1(PQgetvalue(r.get(), row, 4)), Qt::ISODate),
                   QDateTime::fromString(QString::fromLatin1(PQgetvalue(r.get(), row, 5)), Qt::ISODate), text(6), text(7),
                   text(8), QVariant(PQgetvalue(r.get(), row, 9)[0] == 't')});
  }
  return table;
}

double elapsedMs(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Spread {
  std::vector<double> v;
  double at(double q) const {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    // Picks the nearest rank in a sorted copy: with 7 runs the median is index 3, and with 4 it is
    // index 2, the upper of the middle two. The copy matters because v must stay in run order for
    // ratios().
    return s.empty() ? 0 : s[static_cast<size_t>(q * static_cast<double>(s.size() - 1) + 0.5)];
  }
  double min() const { return at(0); }
  double median() const { return at(0.5); }
  double max() const { return at(1); }
};

// Each task once to warm up, then `runs` rounds of all of them, in turns, so that every one
// sees the same machine state.
std::vector<Spread> timeRounds(int runs, const std::vector<std::function<void()>>& tasks) {
  std::vector<Spread> out(tasks.size());
  for (const auto& t : tasks) t();
  for (int r = 0; r < runs; ++r) {
    for (size_t i = 0; i < tasks.size(); ++i) {
      // Odd rounds go through the tasks backwards, so with five tasks round 1 starts with task 4.
      // Times are stored under the task's own index, so the results keep the order of the list
      // whatever the turn.
      const size_t k = r % 2 ? tasks.size() - 1 - i : i;
      out[k].v.push_back(elapsedMs(tasks[k]));
    }
  }
  return out;
}

// Per-run ratio a/b.
Spread ratios(const Spread& a, const Spread& b) {
  Spread r;
  // Pairs the times of the same round, so a slow moment of the machine weighs on both sides. For a
  // throughput ratio the raw time goes first: raw 80 ms over ours 100 ms gives 0.8, our share of
  // raw speed.
  for (size_t i = 0; i < a.v.size() && i < b.v.size(); ++i) r.v.push_back(a.v[i] / b.v[i]);
  return r;
}

void printTime(const char* name, const Spread& s, long long rows) {
  // Rows divided by milliseconds are already thousands of rows per second: 100,000 rows in 50 ms
  // print as 2000 k rows/s.
  std::printf("  %-44s %8.1f %8.1f %8.1f   %6.0f k rows/s\n", name, s.min(), s.median(), s.max(),
              static_cast<double>(rows) / s.median());
}

void printRatio(const char* name, const Spread& s, const char* goal) {
  std::printf("  %-44s %8.2f %8.2f %8.2f   %s\n", name, s.min(), s.median(), s.max(), goal);
}

// A false return and an exception both end the program, so a failed export cannot enter the
// timings as a quick one.
void exportOrDie(ex::Format format, ex::RowSource& source, const QString& path) {
  try {
    if (!ex::exportRows(format, source, path)) std::exit(1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(1);
  }
}

// Peak heap of one export from a cursor, past the heap in use before it.
long long peakOf(const std::function<void()>& f) {
  const long long before = bench::currentHeap();
  // The reading before must be taken first and the peak reset just ahead of the call, so that
  // earlier tasks' peaks do not count. Whatever f builds itself, such as its row source, is
  // included.
  bench::resetPeakHeap();
  f();
  return bench::peakHeap() - before;
}

// ---- a grid's dataset --------------------------------------------------------------------------

// The staff list of a grid, with the columns of the server's staff table.
void makeStaffTable(PGconn* c, long long rows) {
  bench::execOrDie(c, "drop table if exists lista_grade");
  const QByteArray sql = QByteArray(
      "create table lista_grade as\n"
      "select i as codigo,\n"
      "  ((array['ANA','MARIA','JOSÉ','JOÃO','ANTÔNIO','FRANCISCA','CARLOS','PAULO'])[1 + i % 8] || ' ' ||\n"
      "   (array['SILVA','SANTOS','OLIVEIRA','SOUZA','RODRIGUES','FERREIRA','ALVES','PEREIRA'])[1 + (i / 8) % 8] ||\n"
      "   ' DA CONCEIÇÃO ' || i)::varchar(100) as nome,\n"
      "  case when i % 4 = 0 then null else (array['ANINHA','ZÉ','TONHO','CHICA'])[1 + i % 4] end::varchar(50) as apelido,\n"
      "  (lpad((i::bigint * 7919 % 1000000000)::text, 9, '0') || '-' || lpad((i % 100)::text, 2, '0'))::varchar(20) as cnpjcpf,\n"
      "  ('MG-' || (1000000 + i))::varchar(25) as rgie,\n"
      "  case when i % 17 = 0 then null else date '1950-01-01' + (i * 37 % 20000) end as datanasc,\n"
      "  date '2000-01-01' + (i % 8000) as data_cad,\n"
      "  (case when i % 3 = 0 then 'N' else 'S' end)::char(1) as efetivo_simnao\n"
      "from generate_series(1, ") + QByteArray::number(rows) + ") i";
  bench::execOrDie(c, sql.constData());
  bench::execOrDie(c, "alter table lista_grade add primary key (codigo)");
  bench::settle(c, "lista_grade");
}

const char* const kGridSelect =
    "select codigo, nome, apelido, cnpjcpf, rgie, datanasc, data_cad, efetivo_simnao\n"
    "from lista_grade\n"
    "where codigo <= %1\n"
    "order by codigo";
QByteArray gridSelect(long long rows) { return QString::fromUtf8(kGridSelect).arg(rows).toUtf8(); }

// Same order as kGridSelect, since rawGridCsv picks its date columns by position, 5 and 6, and
// loops over exactly 8.
std::vector<ui::GridColumn> gridColumns() {
  return {{QStringLiteral("codigo"), QStringLiteral("Código"), 60},
          {QStringLiteral("nome"), QStringLiteral("Nome"), 400},
          {QStringLiteral("apelido"), QStringLiteral("Apelido"), 150},
          {QStringLiteral("cnpjcpf"), QStringLiteral("CPF"), 110},
          {QStringLiteral("rgie"), QStringLiteral("RG"), 100},
          {QStringLiteral("datanasc"), QStringLiteral("Nascimento"), 90, ui::ValueFormat::Date},
          {QStringLiteral("data_cad"), QStringLiteral("Cadastro"), 90, ui::ValueFormat::Date},
          {QStringLiteral("efetivo_simnao"), QStringLiteral("Efetivo"), 60}};
}

// The same CSV by hand: the statement through a cursor fetched 5,000 rows at a time with libpq,
// its text values written with stdio.
void rawGridCsv(PGconn* c, long long rows, int pageRows, const QString& path) {
  std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!f) std::exit(1);
  std::fputs("\xEF\xBB\xBF", f);
  const std::vector<ui::GridColumn> columns = gridColumns();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) std::fputc(';', f);
    const QByteArray title = columns[i].title.toUtf8();
    rawText(f, title.constData(), static_cast<int>(title.size()));
  }
  std::fputs("\r\n", f);
  bench::execOrDie(c, "begin");
  bench::execOrDie(c, (QByteArray("declare grade no scroll cursor for ") + gridSelect(rows)).constData());
  const QByteArray fetch = "fetch forward " + QByteArray::number(pageRows) + " from grade";
  for (;;) {
    const Result r = query(c, fetch.constData());
    const int n = PQntuples(r.get());
    for (int row = 0; row < n; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (col) std::fputc(';', f);
        if (PQgetisnull(r.get(), row, col)) continue;
        const char* v = PQgetvalue(r.get(), row, col);
        const int len = PQgetlength(r.get(), row, col);
        if (col == 0) std::fwrite(v, 1, static_cast<size_t>(len), f);
        else if (col == 5 || col == 6) rawDate(f, v);
        else rawText(f, v, len);
      }
      std::fputs("\r\n", f);
    }
    // A short page means the cursor is exhausted, which saves a further fetch. When the rows
    // divide evenly, as 10,000 by 5,000, a last fetch returns none and ends the loop here.
    if (n < pageRows) break;
  }
  bench::execOrDie(c, "commit");
  std::fclose(f);
}

void gridBench(PGconn* c, long long rows, int runs, const QString& folder) {
  makeStaffTable(c, rows);
  db::Session session;
  db::ConnectionParams params;
  params.conninfo = bench::benchConninfo();
  session.open(params);
  // The grid's dataset holds its rows, as the screen does; "Exportar" reads them again.
  std::unique_ptr<db::Dataset> ds;
  std::unique_ptr<ui::DatasetGrid> grid;
  const auto openGrid = [&](long long n) {
    // The grid is built on a reference to the dataset, so it has to go before the dataset is
    // replaced. Declaring ds ahead of grid gives the same order when the function ends.
    grid.reset();
    ds = std::make_unique<db::Dataset>(session);
    ds->setSql(QString::fromUtf8(gridSelect(n)));
    ds->open();
    grid = std::make_unique<ui::DatasetGrid>(*ds, gridColumns());
  };
  openGrid(rows);
  const QString ours = QDir(folder).filePath(QStringLiteral("grade.csv"));
  const QString oursXlsx = QDir(folder).filePath(QStringLiteral("grade.xlsx"));
  const QString raw = QDir(folder).filePath(QStringLiteral("grade_crua.csv"));
  const auto exportGrid = [&](ex::Format format, const QString& path) {
    const std::unique_ptr<ex::RowSource> source = grid->exportRows();
    exportOrDie(format, *source, path);
  };
  constexpr int kPage = ui::DatasetRowSource::kPageRows;
  exportGrid(ex::Format::Csv, ours);
  rawGridCsv(c, rows, kPage, raw);
  QFile a(ours), b(raw);
  // Checked before any timing, because comparing speeds means something only if both sides produce
  // identical bytes.
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll()) {
    std::fprintf(stderr, "the grid's CSV and raw libpq's differ\n");
    std::exit(1);
  }
  std::printf("\nA grid's dataset (%lld staff rows, 8 columns) exported as \"Exportar\" does: the grid's rows read\n"
              "again page by page (%d rows) from the server through the session; raw libpq the same cursor:\n",
              rows, kPage);
  const auto t = timeRounds(runs, {
      [&] { exportGrid(ex::Format::Csv, ours); },
      [&] { exportGrid(ex::Format::Xlsx, oursXlsx); },
      [&] { rawGridCsv(c, rows, kPage, raw); },
  });
  printTime("ours, CSV", t[0], rows);
  printTime("ours, XLSX", t[1], rows);
  printTime("raw libpq + fwrite, CSV", t[2], rows);
  std::printf("  %-44s %8s %8s %8s\n", "ratios (per run)", "min", "median", "max");
  const Spread csv = ratios(t[2], t[0]);
  printRatio("CSV throughput, ours / raw fwrite", csv, csv.median() >= 0.8 ? "goal >= 0.8 ok" : "goal >= 0.8 MISSED");
  printRatio("XLSX time / our CSV time", ratios(t[1], t[0]), "(libxlsxwriter's own cost)");

  std::printf("  peak heap of the export, past the heap before it (the grid's rows are held already):\n");
  std::printf("  %-20s %14s %14s\n", "", "a tenth", "all rows");
  const auto peakOfGrid = [&](ex::Format format, const QString& path, long long n) {
    // The grid is reopened with n rows before the heap is read, so the rows it holds belong to the
    // starting level and not to the export's peak.
    openGrid(n);
    const long long before = bench::currentHeap();
    bench::resetPeakHeap();
    exportGrid(format, path);
    return bench::peakHeap() - before;
  };
  for (const auto& [name, format, path] : {std::tuple{"CSV", ex::Format::Csv, ours}, std::tuple{"XLSX", ex::Format::Xlsx, oursXlsx}}) {
    const long long few = peakOfGrid(format, path, std::max(1LL, rows / 10));
    const long long all = peakOfGrid(format, path, rows);
    std::printf("  %-20s %11.2f MB %11.2f MB\n", name, static_cast<double>(few) / 1e6, static_cast<double>(all) / 1e6);
  }
  // Taken down in order of dependence: the grid uses the dataset and the dataset uses the session.
  // With the session closed, no lock of its connection can hold up the drop, which runs on the
  // other one.
  grid.reset();
  ds.reset();
  session.close();
  bench::execOrDie(c, "drop table lista_grade");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const long long rows = argc > 1 ? std::atoll(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  const bench::RawConn conn = bench::rawConnect(bench::benchConninfo());
  PGconn* c = conn.get();
  // Hides the notices that "drop table if exists" sends when the table is not there.
  bench::execOrDie(c, "set client_min_messages = warning");
  makeTable(c, rows);
  QTemporaryDir dir;
  const QString ours = dir.filePath(QStringLiteral("lista.csv"));
  const QString oursXlsx = dir.filePath(QStringLiteral("lista.xlsx"));
  const QString raw = dir.filePath(QStringLiteral("crua.csv"));
  const QString rawSheet = dir.filePath(QStringLiteral("crua.xlsx"));
  constexpr int kPage = 5000;

  // Both sides write the same bytes.
  {
    {
      // The inner block ends the source, and with it the cursor's transaction, before rawCsv
      // begins its own on the same connection.
      PgRows source(c, rows, kPage);
      exportOrDie(ex::Format::Csv, source, ours);
    }
    rawCsv(c, rows, kPage, raw, false);
    QFile a(ours), b(raw);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll()) {
      std::fprintf(stderr, "the export's CSV and raw libpq's differ\n");
      return 1;
    }
  }

  std::printf("Export of %lld staff rows (10 columns), %d runs; ms min / median / max\n", rows, runs);
  // Page size 0 makes Pages read one whole result; the second pass uses the cursor.
  for (const int page : {0, kPage}) {
    std::printf("\nRead from the table through libpq, %s:\n",
                page ? "a cursor fetched 5,000 rows at a time" : "one whole result");
    const auto t = timeRounds(runs, {
        [&] { PgRows s(c, rows, page); exportOrDie(ex::Format::Csv, s, ours); },
        [&] { PgRows s(c, rows, page); exportOrDie(ex::Format::Xlsx, s, oursXlsx); },
        [&] { rawCsv(c, rows, page, raw, false); },
        [&] { rawCsv(c, rows, page, raw, true); },
        [&] { rawXlsx(c, rows, page, rawSheet); },
    });
    printTime("ours, CSV", t[0], rows);
    printTime("ours, XLSX", t[1], rows);
    printTime("raw libpq + fwrite, CSV", t[2], rows);
    printTime("raw libpq + fwrite + fsync, CSV", t[3], rows);
    printTime("raw libpq + libxlsxwriter, XLSX", t[4], rows);
    std::printf("  %-44s %8s %8s %8s\n", "ratios (per run)", "min", "median", "max");
    printRatio("CSV throughput, ours / raw fwrite", ratios(t[2], t[0]), "goal >= 0.8");
    printRatio("CSV throughput, ours / raw fwrite + fsync", ratios(t[3], t[0]), "");
    printRatio("XLSX time / our CSV time", ratios(t[1], t[0]), "goal <= 3");
    printRatio("XLSX throughput, ours / raw libxlsxwriter", ratios(t[4], t[1]), "");
    printRatio("raw libxlsxwriter time / raw fwrite CSV time", ratios(t[4], t[2]), "the format's own cost");
  }

  {
    std::printf("\nFrom rows held in memory (QVariant cells, as a report's data source):\n");
    const std::unique_ptr<ex::TableRowSource> table = inMemory(c, rows);
    const auto t = timeRounds(runs, {
        [&] { table->rewind(); exportOrDie(ex::Format::Csv, *table, ours); },
        [&] { table->rewind(); exportOrDie(ex::Format::Xlsx, *table, oursXlsx); },
    });
    printTime("ours, CSV", t[0], rows);
    printTime("ours, XLSX", t[1], rows);
    printRatio("XLSX time / our CSV time", ratios(t[1], t[0]), "goal <= 3");
  }

  std::printf("\nPeak heap of an export from a cursor (5,000 rows a page), past the heap before it:\n");
  std::printf("  %-20s %14s %14s\n", "", "a tenth", "all rows");
  const long long tenth = std::max(1LL, rows / 10);
  const auto peakRow = [&](const char* name, const std::function<void(long long)>& f) {
    const long long few = peakOf([&] { f(tenth); });
    // The full export runs after the tenth and writes to the same path, so the files left behind
    // hold all rows; the sizes printed at the end depend on this order.
    const long long all = peakOf([&] { f(rows); });
    std::printf("  %-20s %11.2f MB %11.2f MB\n", name, static_cast<double>(few) / 1e6, static_cast<double>(all) / 1e6);
  };
  peakRow("ours, CSV", [&](long long n) { PgRows s(c, n, kPage); exportOrDie(ex::Format::Csv, s, ours); });
  peakRow("ours, XLSX", [&](long long n) { PgRows s(c, n, kPage); exportOrDie(ex::Format::Xlsx, s, oursXlsx); });
  peakRow("raw libpq, CSV", [&](long long n) { rawCsv(c, n, kPage, raw, false); });
  peakRow("raw libxlsxwriter", [&](long long n) { rawXlsx(c, n, kPage, rawSheet); });
  std::printf("  (one whole result holds every row in libpq's memory on both sides: %.2f MB for all rows)\n",
              static_cast<double>(peakOf([&] { query(c, selectOf(rows).constData()); })) / 1e6);
  std::printf("  files: CSV %.1f MB, XLSX %.1f MB\n", static_cast<double>(QFile(ours).size()) / 1e6,
              static_cast<double>(QFile(oursXlsx).size()) / 1e6);

  bench::execOrDie(c, "drop table lista_export");

  gridBench(c, rows, runs, dir.path());
  return 0;
}
