// The staff search page at 100,000 and 1,000,000 servants: from Enter in the name box until the
// list is painted, beside the same attempts through raw libpq on the same connection, for a common
// surname, a rare one, a rare text found only by the second attempt, and a text nobody has. Runs
// on a database of its own, so that the other benchmarks' servants do not count, vacuumed after
// each fill. Goal: within 1.15 times raw libpq wherever raw takes more than 5 ms.
#include "benchutil.h"
#include "modules.h"

#include "platform/db/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "staff/Uservidor.h"
#include "staff/consulta/UservidorConsulta.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace velorin;

namespace {

constexpr int kRuns = 21;

// Grows servidores to `rows` servants named as clerks type them: a first name, a family name, and
// a last name that is SILVA for one servant in ten and one of 8000 made-up three-syllable names
// (BADEMI, RUDOBA…) for the others, about one in 8900 each.
void enche(PGconn* c, int rows) {
  const QByteArray sql = QStringLiteral(
                             "insert into servidores (nome, apelido, efetivo_simnao)\n"
                             "select f[1 + i %% 12] || ' ' || m[1 + (i / 12) %% 10] || ' ' ||\n"
                             "       case when i %% 10 = 0 then 'SILVA'\n"
                             "            else s[1 + (i / 3) %% 20] || s[1 + (i / 60) %% 20] || s[1 + (i / 1200) %% 20] end,\n"
                             "       f[1 + i %% 12], case when i %% 3 = 0 then 'N' else 'S' end\n"
                             "from generate_series((select count(*) from servidores) + 1, %1) i,\n"
                             "  (select array['ANA','MARIA','JOSÉ','JOÃO','ANTÔNIO','FRANCISCA','CARLOS','PAULO',\n"
                             "                'PEDRO','LUCAS','LUÍZA','MÁRCIA'] f,\n"
                             "          array['SANTOS','OLIVEIRA','SOUZA','RODRIGUES','FERREIRA','ALVES',\n"
                             "                'PEREIRA','LIMA','GOMES','COSTA'] m,\n"
                             "          array['BA','BE','BI','BO','BU','DA','DE','DI','DO','DU','MA','ME','MI',\n"
                             "                'MO','MU','RA','RE','RI','RO','RU'] s) a")
                             .arg(rows)
                             .replace(QStringLiteral("%%"), QStringLiteral("%"))
                             .toUtf8();
  bench::execOrDie(c, sql.constData());
  bench::settle(c, "servidores");
}

// The page's attempts through raw libpq: the same lines, $1 for :Nome, binary results; the second
// only when the first returns nothing.
int consultaCrua(PGconn* c, const QString& nome) {
  int linhas = 0;
  for (const db::SearchAttempt tentativa : {db::SearchAttempt::EndsWith, db::SearchAttempt::Contains}) {
    const staff::TTentativaConsulta t = staff::TentativaConsulta(tentativa, {.nome = nome}, {});
    const QByteArray sql = t.sql.join(QLatin1Char('\n')).replace(QStringLiteral(":Nome"), QStringLiteral("$1")).toUtf8();
    const QByteArray padrao = t.parametros.front().second.value().toString().toUtf8();
    const char* values[] = {padrao.constData()};
    PGresult* r = PQexecParams(c, sql.constData(), 1, nullptr, values, nullptr, nullptr, 1);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      std::fprintf(stderr, "%s", PQerrorMessage(c));
      std::exit(1);
    }
    linhas = PQntuples(r);
    PQclear(r);
    if (linhas > 0) break;
  }
  return linhas;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int status = 0;
  {
    const bench::OwnDatabase banco("velorin_bench_consulta");
    bench::Modules modulos(banco.conninfo());
    if (!modulos.isOpen()) return 1;
    PGconn* raw = modulos.raw();  // one connection for both paths

    staff::TfrmServidor frm;
    frm.show();
    frm.MostrarPagina(staff::TPagina::Consulta);
    if (!QTest::qWaitForWindowExposed(&frm)) return 1;
    staff::TPaginaConsulta* con = frm.TabConsulta;

    std::printf("\nStaff search page: Enter in the name box until the list is painted, vs the same attempts through "
                "raw libpq; median ms of %d runs; ratio [min median max of the runs]\n",
                kRuns);
    std::printf("%-9s %-14s %-9s %8s %9s %9s %29s  %s\n", "servants", "search", "text", "rows", "page", "libpq", "ratio",
                "goal");
    const struct {
      const char* rotulo;
      QString texto;
    } casos[] = {{"common", QStringLiteral("SILVA")},
                 {"rare", QStringLiteral("BADEMI")},
                 {"second-pass", QStringLiteral("BADEM")},
                 {"no-match", QStringLiteral("XYZWQ")}};
    for (int servidores : {100000, 1000000}) {
      enche(raw, servidores);
      for (const auto& c : casos) {
        int mostradas = 0, achadas = 0;
        const bench::Pair t = bench::medianPair(
            kRuns,
            [&] {
              con->EditNome->setText(c.texto);
              QTest::keyClick(con->EditNome, Qt::Key_Return);
              con->DBGrid1->viewport()->repaint();
              mostradas = con->DBGrid1->model()->rowCount();
            },
            [&] { achadas = consultaCrua(raw, c.texto); });
        if (mostradas != achadas) {
          std::fprintf(stderr, "mismatch: %d shown, %d found\n", mostradas, achadas);
          status = 1;
        }
        std::string alvo;
        if (t.raw > 5.0) alvo = bench::verdict(t.ratio(), 1.15);
        if (servidores == 1000000 && mostradas == 0)
          alvo += std::string(alvo.empty() ? "" : ", ") + "page < 20 ms " + (t.ours < 20.0 ? "ok" : "MISSED");
        std::printf("%-9d %-14s %-9s %8d %9.2f %9.2f %29s  %s\n", servidores, c.rotulo, c.texto.toUtf8().constData(),
                    mostradas, t.ours, t.raw, bench::ratioText(t).c_str(), alvo.c_str());
      }
    }
  }
  return status;
}
