// The registry screen's search through its widgets (Enter in the search entry until the grid is
// painted) beside the same statements through raw libpq on the same connection, on a job title
// table of 100,000 rows vacuumed after its fill, as a running server keeps it. Goal: the ends-with
// and the contains search within 1.3 times the raw statements.
#include "benchutil.h"
#include "modules.h"

#include "registries/Ucargo.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace velorin;

namespace {

constexpr int kRows = 100000;
const char* const kSearch = "select * from cargo where  nome like $1 and codigo>0 order by codigo";

// Job titles up to `rows`, named from three syllables and a number, so that a name ends with a
// syllable pair for a few hundred rows and contains one for some thousands.
void fillJobTitles(PGconn* c, int rows) {
  const QByteArray sql = QStringLiteral(
                             "insert into cargo (nome, data, hora)\n"
                             "select 'CARGO ' || s[1 + i % 20] || s[1 + (i / 20) % 20] || ' ' || i || ' ' ||\n"
                             "       s[1 + (i / 400) % 20] || s[1 + (i / 7) % 20], current_date, localtime\n"
                             "from generate_series((select count(*) from cargo) + 1, %1) i,\n"
                             "  (select array['BA','BE','BI','BO','BU','DA','DE','DI','DO','DU','MA','ME','MI',\n"
                             "                'MO','MU','RA','RE','RI','RO','RU'] s) a")
                             .arg(rows)
                             .toUtf8();
  bench::execOrDie(c, sql.constData());
  bench::settle(c, "cargo");
}

// The same passes as the screen: the names that end with the text, then those that contain it.
int rawSearch(PGconn* c, const QByteArray& text) {
  int rows = 0;
  for (const QByteArray& pattern : {QByteArray("%") + text, QByteArray("%") + text + "%"}) {
    const char* values[] = {pattern.constData()};
    PGresult* r = PQexecParams(c, kSearch, 1, nullptr, values, nullptr, nullptr, 1);
    rows = PQntuples(r);
    PQclear(r);
    if (rows > 0) break;
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString conninfo = bench::benchConninfo();
  bench::Modules modulos(conninfo);
  if (!modulos.isOpen()) return 1;
  PGconn* raw = modulos.raw();  // one connection for both paths
  fillJobTitles(raw, kRows);

  registries::TfrmCargo frm;
  frm.show();
  frm.PageControl->showPage(frm.TabConsulta);
  if (!QTest::qWaitForWindowExposed(&frm)) return 1;

  constexpr int kRuns = 21;
  constexpr double kGoal = 1.3;
  std::printf("\nJob title search through the screen (Enter to grid painted) vs raw libpq; %d rows; "
              "median ms of %d runs; ratio [min median max of the runs]\n",
              kRows, kRuns);
  std::printf("%-14s %8s %10s %10s %29s  %s\n", "search", "rows", "screen", "libpq", "ratio", "goal");
  const struct {
    const char* label;
    QString text;
    bool goal;
  } cases[] = {{"empty", QString(), false},
               {"ends-with", QStringLiteral("mira"), true},
               {"contains-only", QStringLiteral("1234"), true}};
  int status = 0;
  for (const auto& c : cases) {
    int shown = 0, found = 0;
    const QByteArray upper = c.text.toUpper().toUtf8();
    const bench::Pair t = bench::medianPair(
        kRuns,
        [&] {
          frm.EditCon->setText(c.text);
          QTest::keyClick(frm.EditCon, Qt::Key_Return);
          frm.DBGrid1->viewport()->repaint();
          shown = frm.DBGrid1->model()->rowCount();
        },
        [&] { found = rawSearch(raw, upper); });
    if (shown != found) {
      std::fprintf(stderr, "mismatch: %d vs %d\n", shown, found);
      status = 1;
    }
    std::printf("%-14s %8d %10.2f %10.2f %29s  %s\n", c.label, shown, t.ours, t.raw, bench::ratioText(t).c_str(),
                c.goal ? bench::verdict(t.ratio(), kGoal).c_str() : "");
  }
  return status;
}
