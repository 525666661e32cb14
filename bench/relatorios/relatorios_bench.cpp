// The staff list report of 10,000 and 100,000 servants (or the sizes given) from a click on
// "Imprimir" to the first preview page painted, through the real screen, its query, the
// template sync and the engine; beside the work it cannot do without, timed alone in the same
// run (the query through the screen's dataset, the template read from its file, the report
// prepared over those rows), and the query beside raw libpq. Works in a database of its own,
// created next to the one of VELORIN_BENCH_CONNINFO and dropped at the end.
//   relatorios_bench [rows…]
#include "benchutil.h"

#include "core/Udmdados.h"
#include "platform/report/engine/report.h"
#include "platform/report/preview/pageview.h"
#include "platform/report/preview/preview.h"
#include "reports/fontedados.h"
#include "reports/Urelservidores.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace velorin;

namespace {

const QString kBanco = QStringLiteral("velorin_bench_relatorios");

QString conninfoDoBanco() { return bench::benchConninfo() + QStringLiteral(" dbname=") + kBanco; }

void criaBanco() {
  db::Session admin;
  db::ConnectionParams p;
  p.conninfo = bench::benchConninfo();
  admin.open(p);
  admin.exec(QStringLiteral("set client_min_messages = warning"));
  admin.exec(QStringLiteral("drop database if exists %1").arg(kBanco));
  admin.exec(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(kBanco));
  db::Session s;
  p.conninfo = conninfoDoBanco();
  s.open(p);
  QFile esquema(QStringLiteral(VELORIN_SOURCE_DIR "/db/schema.sql"));
  if (!esquema.open(QIODevice::ReadOnly)) throw db::DbError(QStringLiteral("db/schema.sql not found"));
  s.execScript(QString::fromUtf8(esquema.readAll()));
  s.exec(QStringLiteral("insert into relatorios (codigo, arquivo) values (1, :a)"),
         {{QStringLiteral("a"), db::Param::bytes(reports::ModeloPadrao(1))}});
}

void apagaBanco() {
  db::Session admin;
  db::ConnectionParams p;
  p.conninfo = bench::benchConninfo();
  admin.open(p);
  admin.exec(QStringLiteral("drop database if exists %1 with (force)").arg(kBanco));
}

// Grows servidores to `rows` servants with the report's fields filled, then settles the table.
void enche(db::Session& s, PGconn* raw, int rows) {
  s.exec(QStringLiteral(
             "insert into servidores (nome, ctps, rgie, data_cad, efetivo_simnao, idtipo_servidor)\n"
             "select f[1 + i % 8] || ' ' || l[1 + (i / 8) % 8] || ' ' || l[1 + (i / 64) % 8] || ' ' || i,\n"
             "       lpad(i::text, 7, '0') || '/0010-MG', 'MG-' || (1000000 + i), date '2000-01-01' + (i % 7000)::int,\n"
             "       case when i % 3 = 0 then 'N' else 'S' end, (1 + i % 3)::text\n"
             "from generate_series((select count(*) from servidores) + 1, :n) i,\n"
             "  (select array['Ana','Maria','José','João','Antônio','Francisca','Carlos','Paulo'] f,\n"
             "          array['Silva','Santos','Oliveira','Souza','Rodrigues','Ferreira','Alves','Pereira'] l) a"),
         {{QStringLiteral("n"), db::Param::integer(rows)}});
  bench::settle(raw, "servidores");
}

// The statement through raw libpq, every value read as text.
long long consultaCrua(PGconn* c, const QByteArray& sql) {
  PGresult* r = PQexecParams(c, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s", PQerrorMessage(c));
    std::exit(1);
  }
  long long lidos = 0;
  const int rows = PQntuples(r), cols = PQnfields(r);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k) lidos += QString::fromUtf8(PQgetvalue(r, i, k), PQgetlength(r, i, k)).size();
  PQclear(r);
  return lidos;
}

// The same statement through the screen's Dataset, every value read as text through its columns.
long long consultaDataset(db::Session& s, const reports::SqlRelServidor& sql) {
  db::Dataset ds(s);
  for (const QString& l : sql.linhas) ds.sql().append(l);
  ds.open();
  long long lidos = 0;
  const int cols = static_cast<int>(ds.fieldNames().size());
  for (int c = 0; c < cols; ++c) {
    const db::Dataset::Column column = ds.column(c);
    for (int r = 0; r < ds.rowCount(); ++r) lidos += column.text(r).size();
  }
  return lidos;
}

// The same statement through the report's data source, every field of every row read by name as
// the engine reads it (a value of the field's own type); the count of values that are not NULL.
long long consultaFonte(db::Session& s, const reports::SqlRelServidor& sql) {
  db::Dataset ds(s);
  for (const QString& l : sql.linhas) ds.sql().append(l);
  ds.open();
  reports::TFonteDados fonte(ds);
  const QStringList campos = ds.fieldNames();
  long long lidos = 0;
  if (!fonte.open()) return 0;
  do {
    for (const QString& campo : campos) lidos += !fonte.value(campo).isNull();
  } while (fonte.next());
  return lidos;
}

// Raw libpq's count of the values that are not NULL, each read as text.
long long naoNulosCrus(PGconn* c, const QByteArray& sql) {
  PGresult* r = PQexecParams(c, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  long long lidos = 0;
  const int rows = PQntuples(r), cols = PQnfields(r);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k)
      if (!PQgetisnull(r, i, k)) lidos += !QString::fromUtf8(PQgetvalue(r, i, k), PQgetlength(r, i, k)).isNull();
  PQclear(r);
  return lidos;
}

void mede(int rows) {
  criaBanco();
  QTemporaryDir pasta;
  qputenv("XDG_DATA_HOME", pasta.filePath(QStringLiteral("dados")).toUtf8());
  db::ConnectionParams p;
  p.conninfo = conninfoDoBanco();
  core::TDmdados dm([p] { return p; });
  dm.TConexao.stop();
  const bench::RawConn raw = bench::rawConnect(conninfoDoBanco());
  enche(dm.DataBase, raw.get(), rows);

  const reports::SqlRelServidor sql = reports::MontaSqlRelServidor({});
  const QByteArray texto = sql.linhas.join(QLatin1Char('\n')).toUtf8();
  long long a = 0, b = 0;
  const bench::Pair consulta = bench::medianPair(
      15, [&] { a = consultaDataset(dm.DataBase, sql); }, [&] { b = consultaCrua(raw.get(), texto); });
  if (a != b) std::fprintf(stderr, "mismatch: %lld vs %lld\n", a, b);
  long long fa = 0, fb = 0;
  const bench::Pair pelaFonte = bench::medianPair(
      15, [&] { fa = consultaFonte(dm.DataBase, sql); }, [&] { fb = naoNulosCrus(raw.get(), texto); });
  if (fa != fb) std::fprintf(stderr, "mismatch through the data source: %lld vs %lld\n", fa, fb);

  const QString programa = pasta.filePath(QStringLiteral("programa"));
  QDir().mkpath(programa);
  reports::TfrmRelServidor frm(nullptr, programa);
  frm.show();
  QCoreApplication::processEvents();

  // "Imprimir" to the first preview page painted, with what the preview adds to the heap.
  QElapsedTimer relogio;
  double primeiraPagina = 0;
  long long previaBytes = 0;
  int paginas = 0;
  frm.Impressao.setVisualizador([&](const report::PreparedReport& pages, const QString& titulo, QWidget* owner) {
    const long long antes = bench::currentHeap();
    report::PreviewDialog preview(pages, titulo, {}, owner);
    preview.show();
    bench::waitExposed(preview);
    preview.pageView()->viewport()->repaint();
    primeiraPagina = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
    previaBytes = bench::currentHeap() - antes;
    paginas = preview.pageCount();
  });
  frm.BitBtn1->click();  // the first print writes the template file
  const QString modelo = QDir(programa).filePath(QString::fromLatin1(reports::kRelServidores.arquivo));

  // The parts alone: query, template load, prepare.
  double consultaMs = 0, carregaMs = 0, preparaMs = 0;
  long long preparadoBytes = 0;
  auto partes = [&] {
    QElapsedTimer t;
    t.start();
    db::Dataset ds(dm.DataBase);
    for (const QString& l : sql.linhas) ds.sql().append(l);
    ds.open();
    ds.first();
    consultaMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    t.restart();
    report::Report r;
    r.loadFromFile(modelo);
    carregaMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    t.restart();
    reports::TFonteDados fonte(ds);
    r.setDataSource(QStringLiteral("frDBDataSet1"), &fonte);
    const long long antes = bench::currentHeap();
    r.prepare();
    preparaMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    preparadoBytes = bench::currentHeap() - antes;
  };
  auto clique = [&] {
    relogio.start();
    frm.BitBtn1->click();
  };
  std::vector<double> total, consultas, cargas, preparos;
  for (int i = 0; i < 5; ++i) {
    if (i % 2 == 0) {
      clique();
      partes();
    } else {
      partes();
      clique();
    }
    total.push_back(primeiraPagina);
    consultas.push_back(consultaMs);
    cargas.push_back(carregaMs);
    preparos.push_back(preparaMs);
  }
  auto mediana = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double t = mediana(total);
  const double base = mediana(consultas) + mediana(cargas) + mediana(preparos);
  std::printf("\nStaff list of %d servants, %d pages (medians of 5, interleaved; the query's of 15, ratio [min median "
              "max of the runs])\n",
              rows, paginas);
  std::printf("  query, every value read as text: Dataset columns %8.2f ms | raw libpq %8.2f ms | ratio %s  %s\n",
              consulta.ours, consulta.raw, bench::ratioText(consulta).c_str(), bench::verdict(consulta.ratio(), 1.2).c_str());
  std::printf("  query, every value read by name as the engine reads it: data source %8.2f ms | raw libpq %8.2f ms | "
              "ratio %s\n",
              pelaFonte.ours, pelaFonte.raw, bench::ratioText(pelaFonte).c_str());
  std::printf("  alone: query %8.2f ms + template load %6.2f ms + prepare %8.2f ms = %8.2f ms\n", mediana(consultas),
              mediana(cargas), mediana(preparos), base);
  std::printf("  \"Imprimir\" to the first preview page painted %8.2f ms | ratio to the parts alone %5.3f (target <= 1.3)\n",
              t, base > 0 ? t / base : 0);
  std::printf("  memory: prepared pages %7.2f MiB | the preview adds %5.2f MiB | (prepared + preview) / prepared %5.3f "
              "(target <= 1.5)\n",
              preparadoBytes / 1048576.0, previaBytes / 1048576.0,
              preparadoBytes > 0 ? static_cast<double>(preparadoBytes + previaBytes) / preparadoBytes : 0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000};
  int status = 0;
  for (int rows : sizes) {
    try {
      mede(rows);
    } catch (const db::DbError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      status = 1;
    }
  }
  try {
    apagaBanco();
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return status;
}
