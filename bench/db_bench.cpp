// The staff name search, one-row round trips, every value of a 1,000,000-row answer and large
// document fetches through our layers, beside raw libpq, and the search over a verified TLS
// session beside a plain one. Statements are awaited on the socket with a wait hook installed,
// as in the program; the servants' table is vacuumed after each fill, as a running server keeps it.
#include "benchutil.h"

#include "platform/db/dataset.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velorin;
using bench::Pair;

namespace {

const QString kSearchLine = QString::fromUtf8(
    "select codigo,nome,apelido,case WHEN efetivo_simnao='S' THEN 'Efetivo'WHEN efetivo_simnao='N' THEN 'Não "
    "Efetivo'end AS QUADRO from servidores where nome like :Nome ");
const QString kOrderLine = QStringLiteral(" order by codigo");

// Grows servidores to `rows` generated servants whose last name is one of 8000 made-up ones.
void fillServants(PGconn* c, int rows) {
  const QByteArray sql = QStringLiteral(
                             "insert into servidores (nome, apelido, efetivo_simnao)\n"
                             "select f[1 + i %% 12] || ' ' || l[1 + (i / 12) %% 10] || ' ' ||\n"
                             "       initcap(s[1 + i %% 20] || s[1 + (i / 20) %% 20] || s[1 + (i / 400) %% 20]),\n"
                             "       f[1 + i %% 12], case when i %% 3 = 0 then 'N' else 'S' end\n"
                             "from generate_series((select count(*) from servidores) + 1, %1) i,\n"
                             "  (select array['Ana','Maria','José','João','Antônio','Francisca','Carlos','Paulo',\n"
                             "                'Pedro','Lucas','Luíza','Márcia'] f,\n"
                             "          array['Silva','Santos','Oliveira','Souza','Rodrigues','Ferreira','Alves',\n"
                             "                'Pereira','Lima','Gomes'] l,\n"
                             "          array['ba','be','bi','bo','bu','da','de','di','do','du','ma','me','mi',\n"
                             "                'mo','mu','ra','re','ri','ro','ru'] s) a")
                             .arg(rows)
                             .replace(QStringLiteral("%%"), QStringLiteral("%"))
                             .toUtf8();
  bench::execOrDie(c, sql.constData());
  bench::settle(c, "servidores");
}

long long searchThroughDataset(db::Session& s, const QString& pattern) {
  db::Dataset ds(s);
  ds.sql() = QStringList{kSearchLine, kOrderLine};
  ds.setParam(QStringLiteral("Nome"), db::Param::text(pattern));
  ds.open();
  long long touched = 0;
  const int cols = static_cast<int>(ds.fieldNames().size());
  for (int r = 0; r < ds.rowCount(); ++r)
    for (int c = 0; c < cols; ++c) touched += ds.value(r, c).toString().size();
  return touched;
}

long long searchThroughLibpq(PGconn* c, const QString& pattern) {
  const QByteArray sql = QString(kSearchLine + QLatin1Char('\n') + kOrderLine).replace(QStringLiteral(":Nome"), QStringLiteral("$1")).toUtf8();
  const QByteArray p = pattern.toUtf8();
  const char* values[] = {p.constData()};
  PGresult* r = PQexecParams(c, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
  long long touched = 0;
  const int rows = PQntuples(r), cols = PQnfields(r);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k) touched += QString::fromUtf8(PQgetvalue(r, i, k), PQgetlength(r, i, k)).size();
  PQclear(r);
  return touched;
}

// The empty search's answer alone (every servant: at 1,000,000 rows, long work that streams in
// while the session waits on the socket), both binary, no cell decoded on either side: what the
// wait costs beside the library's blocking call.
void benchLongAnswer(db::Session& s, int size) {
  const QByteArray sql = QString(kSearchLine + QLatin1Char('\n') + kOrderLine).replace(QStringLiteral(":Nome"), QStringLiteral("$1")).toUtf8();
  const QString text = QString::fromUtf8(sql);
  long long rows = 0;
  const Pair t = bench::medianPair(
      5, [&] { rows += s.execRaw(text, {db::Param::text(QStringLiteral("%"))}).rowCount(); },
      [&] {
        const char* values[] = {"%"};
        PGresult* r = PQexecParams(s.handle(), sql.constData(), 1, nullptr, values, nullptr, nullptr, 1);
        rows += PQntuples(r);
        PQclear(r);
      });
  std::printf("%-9d %-12s %8d %10.2f %10.2f %29s\n", size, "answer-only", size, t.ours, t.raw, bench::ratioText(t).c_str());
}

// Every value of the whole list (code, name, user name, "Quadro") read as a caller wants it: the
// code as a number, the texts as QString. Ours: the dataset opened and each field read in bulk
// through its column, or each value through Dataset::value as a QVariant; raw: the same statement
// through libpq in binary, each value read from PQgetvalue. The count of characters and the sum of
// the codes, which both sides must agree on.
struct EveryValue {
  long long characters = 0;
  long long codes = 0;
  bool operator==(const EveryValue&) const = default;
};

EveryValue everyValueByColumns(db::Session& s) {
  db::Dataset ds(s);
  ds.sql() = QStringList{kSearchLine, kOrderLine};
  ds.setParam(QStringLiteral("Nome"), db::Param::text(QStringLiteral("%")));
  ds.open();
  EveryValue v;
  const int rows = ds.rowCount();
  const db::Dataset::Column codigo = ds.column(0);
  for (int r = 0; r < rows; ++r) v.codes += codigo.integer(r);
  for (int c = 1; c < 4; ++c) {
    const db::Dataset::Column texts = ds.column(c);
    for (int r = 0; r < rows; ++r) v.characters += texts.text(r).size();
  }
  return v;
}

EveryValue everyValueByVariant(db::Session& s) {
  db::Dataset ds(s);
  ds.sql() = QStringList{kSearchLine, kOrderLine};
  ds.setParam(QStringLiteral("Nome"), db::Param::text(QStringLiteral("%")));
  ds.open();
  EveryValue v;
  for (int r = 0; r < ds.rowCount(); ++r) {
    v.codes += ds.value(r, 0).toLongLong();
    for (int c = 1; c < 4; ++c) v.characters += ds.value(r, c).toString().size();
  }
  return v;
}

EveryValue everyValueRaw(PGconn* c) {
  const QByteArray sql =
      QString(kSearchLine + QLatin1Char('\n') + kOrderLine).replace(QStringLiteral(":Nome"), QStringLiteral("$1")).toUtf8();
  const char* values[] = {"%"};
  PGresult* r = PQexecParams(c, sql.constData(), 1, nullptr, values, nullptr, nullptr, 1);
  EveryValue v;
  const int rows = PQntuples(r);
  for (int i = 0; i < rows; ++i) {
    quint32 be;
    std::memcpy(&be, PQgetvalue(r, i, 0), 4);
    v.codes += static_cast<qint32>(qFromBigEndian(be));
  }
  for (int k = 1; k < 4; ++k)
    for (int i = 0; i < rows; ++i) v.characters += QString::fromUtf8(PQgetvalue(r, i, k), PQgetlength(r, i, k)).size();
  PQclear(r);
  return v;
}

// Goal: the columns within 1.05 times raw libpq at 1,000,000 rows.
void benchEveryValue(db::Session& s, int size) {
  constexpr int kRuns = 9;
  EveryValue a, b, c;
  const Pair byColumns = bench::medianPair(kRuns, [&] { a = everyValueByColumns(s); }, [&] { b = everyValueRaw(s.handle()); });
  const Pair byVariant = bench::medianPair(kRuns, [&] { c = everyValueByVariant(s); }, [&] { b = everyValueRaw(s.handle()); });
  if (!(a == b) || !(c == b)) std::fprintf(stderr, "mismatch reading every value\n");
  std::printf("\nEvery value of the whole list of %d servants (4 fields; the code as a number, the texts as QString) vs\n"
              "raw libpq reading each value from its binary result; median ms of %d runs, ratio [min median max]\n",
              size, kRuns);
  std::printf("%-34s %10s %10s %29s  %s\n", "through", "ours", "libpq", "ratio", "goal");
  std::printf("%-34s %10.2f %10.2f %29s  %s\n", "Dataset::column (read in bulk)", byColumns.ours, byColumns.raw,
              bench::ratioText(byColumns).c_str(), size == 1000000 ? bench::verdict(byColumns.ratio(), 1.05).c_str() : "");
  std::printf("%-34s %10.2f %10.2f %29s\n", "Dataset::value (a QVariant a cell)", byVariant.ours, byVariant.raw,
              bench::ratioText(byVariant).c_str());
}

// Stands in for the program's wait notice: the hook only runs once a slice has gone by without
// an answer, so it must cost nothing on a quick statement.
struct CountingHook : db::WaitHook {
  long long slices = 0;
  void waiting(db::Session&, std::chrono::milliseconds) override { ++slices; }
  void waitEnded(db::Session&) override {}
};

// Sessions with and without TLS for the same search. A TLS session is a server process of its
// own, and processes differ by more than TLS costs (core, caches): each side takes its turns
// over a few of them, so that neither side is one process's luck.
struct TlsSides {
  std::vector<std::unique_ptr<db::Session>> tls;
  std::vector<std::unique_ptr<db::Session>> plain;
};

TlsSides openTlsSides(const QString& plainConninfo, const QString& tlsConninfo, CountingHook& hook) {
  TlsSides sides;
  const auto open = [&](const QString& conninfo, bool wantTls) -> std::unique_ptr<db::Session> {
    auto s = std::make_unique<db::Session>();
    s->setWaitHook(&hook);
    db::ConnectionParams p;
    p.conninfo = conninfo;
    try {
      s->open(p);
    } catch (const db::DbError& e) {
      std::fprintf(stderr, "no %s session: %s\n", wantTls ? "TLS" : "plain", e.what());
      return nullptr;
    }
    if ((PQsslInUse(s->handle()) != 0) != wantTls) return nullptr;
    return s;
  };
  for (int i = 0; i < 3; ++i) {
    auto t = open(tlsConninfo, true);
    auto p = open(plainConninfo, false);
    if (!t || !p) return {};
    sides.tls.push_back(std::move(t));
    sides.plain.push_back(std::move(p));
  }
  return sides;
}

// The search through the dataset on both sides: what TLS adds to the round trip.
std::string benchTlsSearch(TlsSides& sides, int size, const char* label, const QString& pattern) {
  long long a = 0, b = 0;
  size_t ti = 0, pi = 0;
  const Pair t = bench::medianPair(
      30, [&] { a = searchThroughDataset(*sides.tls[ti++ % sides.tls.size()], pattern); },
      [&] { b = searchThroughDataset(*sides.plain[pi++ % sides.plain.size()], pattern); });
  if (a != b) std::fprintf(stderr, "mismatch over TLS: %lld vs %lld\n", a, b);
  char line[200];
  std::snprintf(line, sizeof line, "%-9d %-12s %10.2f %10.2f %29s\n", size, label, t.ours, t.raw, bench::ratioText(t).c_str());
  return line;
}

// Both paths run on the same server connection, so that only the client layers differ
// (separate backends land on different cores and differ by more than the layers do).
void benchSearch(db::Session& s, PGconn* raw, TlsSides* tls) {
  std::vector<std::string> tlsRows;
  std::printf("\nStaff name search (Dataset vs raw libpq; median ms of 15 runs; the whole list's answer alone, 5;\n"
              "ratio [min median max of the runs])\n");
  std::printf("%-9s %-12s %8s %10s %10s %29s\n", "rows", "pattern", "matches", "Dataset", "libpq", "ratio");
  const struct {
    const char* label;
    QString pattern;
  } patterns[] = {{"ends-with", QStringLiteral("%%Mirado")},
                  {"contains", QStringLiteral("%Mirado%")},
                  {"no-match", QStringLiteral("%%Xyzw")}};
  for (int size : {10000, 100000, 1000000}) {
    fillServants(raw, size);
    for (const auto& p : patterns) {
      long long a = 0, b = 0;
      const Pair t = bench::medianPair(15, [&] { a = searchThroughDataset(s, p.pattern); },
                                       [&] { b = searchThroughLibpq(s.handle(), p.pattern); });
      if (a != b) std::fprintf(stderr, "mismatch: %lld vs %lld\n", a, b);
      db::Dataset count(s);
      count.setSql(QStringLiteral("select count(*) from servidores where nome like :n"));
      count.setParam(QStringLiteral("n"), p.pattern);
      count.open();
      std::printf("%-9d %-12s %8lld %10.2f %10.2f %29s\n", size, p.label, count.value(0).toLongLong(), t.ours,
                  t.raw, bench::ratioText(t).c_str());
      if (tls) tlsRows.push_back(benchTlsSearch(*tls, size, p.label, p.pattern));
    }
    if (tls && size <= 100000) tlsRows.push_back(benchTlsSearch(*tls, size, "whole-list", QStringLiteral("%")));
    benchLongAnswer(s, size);
  }
  benchEveryValue(s, 1000000);
  if (!tls) return;
  std::printf("\nStaff name search over verified TLS (Dataset on verify-full sessions vs Dataset without TLS,\n"
              "each side taking turns over three server processes; median ms of 30 runs; ratio [min median max])\n");
  std::printf("%-9s %-12s %10s %10s %29s\n", "rows", "pattern", "TLS", "plain", "ratio");
  for (const std::string& row : tlsRows) std::printf("%s", row.c_str());
}


// The smallest statement, as the program runs many (the rights check, the server's date): the
// session's asynchronous wait and the dataset beside the library's blocking call.
void benchRoundTrip(db::Session& s) {
  constexpr int kCalls = 2000;
  const char* const sql = "select current_date as DataAtual";
  const QString text = QString::fromLatin1(sql);
  std::printf("\nRound trip (one-row statement; median µs per call of 15 runs of %d calls; ratio [min median max])\n",
              kCalls);
  std::printf("%-22s %10s %10s %29s\n", "through", "ours", "libpq", "ratio");
  long long sink = 0;
  auto viaLibpq = [&] {
    for (int i = 0; i < kCalls; ++i) {
      PGresult* r = PQexecParams(s.handle(), sql, 0, nullptr, nullptr, nullptr, nullptr, 1);
      sink += PQntuples(r) + PQgetlength(r, 0, 0);
      PQclear(r);
    }
  };
  auto viaSession = [&] {
    for (int i = 0; i < kCalls; ++i) {
      const db::Result r = s.execRaw(text);
      sink += r.rowCount() + r.rawLength(0, 0);
    }
  };
  auto viaDataset = [&] {
    for (int i = 0; i < kCalls; ++i) {
      db::Dataset ds(s);
      ds.setSql(text);
      ds.open();
      sink += ds.rowCount() + ds.value(0).toDate().day();
    }
  };
  const struct {
    const char* label;
    std::function<void()> ours;
  } paths[] = {{"Session::execRaw", viaSession}, {"Dataset open + value", viaDataset}};
  for (const auto& p : paths) {
    const Pair t = bench::medianPair(15, p.ours, viaLibpq);
    std::printf("%-22s %10.1f %10.1f %29s\n", p.label, t.ours * 1000 / kCalls, t.raw * 1000 / kCalls,
                bench::ratioText(t).c_str());
  }
  if (sink == 42) std::printf(" ");
}

void benchBlobs(db::Session& s, PGconn* raw) {
  // The fetches, like the searches, share the session's connection.
  std::printf("\nDocument fetch (bytea, binary; median ms of 7 runs; ratio [min median max]; peak heap above the baseline)\n");
  std::printf("%-7s %10s %10s %29s %14s %14s\n", "MB", "Dataset", "libpq", "ratio", "peak Dataset", "peak libpq");
  bench::execOrDie(raw, "insert into servidores (nome) values ('Documentos do Benchmark')");
  for (int mb : {20, 100}) {
    QByteArray blob(mb * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(static_cast<quint32>(mb));
    gen.fillRange(reinterpret_cast<quint32*>(blob.data()), blob.size() / 4);
    const int id = s.exec(QStringLiteral("insert into docs (idsvr, nome, doc, ext) values\n"
                                         "((select max(codigo) from servidores), 'PDF', :doc, '.pdf') returning idgeral"),
                          {{QStringLiteral("doc"), db::Param::bytes(blob)}})
                       .value(0, 0)
                       .toInt();
    const long long blobBytes = blob.size();
    blob = QByteArray();
    const QByteArray idText = QByteArray::number(id);

    long long sink = 0;
    auto ours = [&] {
      db::Dataset ds(s);
      ds.setSql(QStringLiteral("select doc from docs where idgeral=:id"));
      ds.setParam(QStringLiteral("id"), id);
      ds.open();
      const QByteArrayView v = ds.rawBytes(QStringLiteral("doc"));
      sink += v.size() + static_cast<unsigned char>(v[v.size() / 2]);
    };
    auto viaLibpq = [&] {
      const char* values[] = {idText.constData()};
      PGresult* r =
          PQexecParams(s.handle(), "select doc from docs where idgeral=$1", 1, nullptr, values, nullptr, nullptr, 1);
      const int len = PQgetlength(r, 0, 0);
      sink += len + static_cast<unsigned char>(PQgetvalue(r, 0, 0)[len / 2]);
      PQclear(r);
    };
    const Pair t = bench::medianPair(7, ours, viaLibpq);
    auto peakOf = [&](const std::function<void()>& f) {
      bench::resetPeakHeap();
      const long long base = bench::currentHeap();
      f();
      return bench::peakHeap() - base;
    };
    const long long peakOurs = peakOf(ours);
    const long long peakRaw = peakOf(viaLibpq);
    std::printf("%-7d %10.2f %10.2f %29s %9.2f×blob %9.2f×blob\n", mb, t.ours, t.raw, bench::ratioText(t).c_str(),
                static_cast<double>(peakOurs) / static_cast<double>(blobBytes),
                static_cast<double>(peakRaw) / static_cast<double>(blobBytes));
    if (sink == 42) std::printf(" ");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString conninfo = bench::benchConninfo();
  db::Session session;
  CountingHook hook;
  session.setWaitHook(&hook);
  db::ConnectionParams p;
  p.conninfo = conninfo;
  session.open(p);
  const bench::RawConn raw = bench::rawConnect(conninfo);
  // Sessions over verified TLS, when the server speaks it (bench/run.sh turns it on).
  const QString tlsConninfo = qEnvironmentVariable("VELORIN_BENCH_TLS_CONNINFO");
  TlsSides tls;
  if (!tlsConninfo.isEmpty()) tls = openTlsSides(conninfo, tlsConninfo, hook);
  const QStringList args = QCoreApplication::arguments();
  if (!args.contains(QStringLiteral("--blobs-only"))) {
    benchRoundTrip(session);
    benchSearch(session, raw.get(), tls.tls.empty() ? nullptr : &tls);
  }
  if (!args.contains(QStringLiteral("--search-only"))) benchBlobs(session, raw.get());
  std::printf("\nwait hook slices: %lld\n", hook.slices);
  return 0;
}
