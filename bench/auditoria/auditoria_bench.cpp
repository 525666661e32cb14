// The audit trail's cost, in one run on one server. A staff save (one servant's phone changed
// through the dataset, the clerk named in the round trip that opens its transaction, as the
// program's session does) and a record opening (the record and its three lists, then the read
// recorded through core/trilha) on a database with the trail, beside the same on a copy whose
// trail triggers are dropped (no clerk named, no read recorded). Goal:
// each within 1.15 times. Then the Auditoria screen's first page over 1,000,000 events, whole
// period and one servant's, beside the same statement's bare index walk: goal under 100 ms.
#include "benchutil.h"
#include "modules.h"

#include "auditoria/trilharegras.h"
#include "core/trilha.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>

#include <cstdio>

using namespace velorin;

namespace {

constexpr int kRuns = 301;
constexpr int kServidores = 2000;

void preencher(PGconn* c) {
  bench::execOrDie(c, "insert into cargo (nome) select 'CARGO ' || i from generate_series(1, 300) i");
  bench::execOrDie(c, "insert into setor (nome) select 'SETOR ' || i from generate_series(1, 80) i");
  bench::execOrDie(c, "insert into secretaria (nome) select 'SECRETARIA ' || i from generate_series(1, 40) i");
  const QByteArray sql = QByteArrayLiteral(
                             "insert into servidores (nome, apelido, fone1, cnpjcpf, idcargo, idsetor, idsecr) "
                             "select 'SERVIDOR ' || i, 'S' || i, '(38) 3221-' || lpad(i::text, 4, '0'), "
                             "lpad(i::text, 11, '0'), 1 + i % 300, 1 + i % 80, 1 + i % 40 from generate_series(1, ") +
                         QByteArray::number(kServidores) + ") i";
  bench::execOrDie(c, sql.constData());
  for (const char* t : {"cargo", "setor", "secretaria", "servidores"}) bench::settle(c, t);
}

// The trail as velorin-admin installs it.
void instalaTrilha(PGconn* c) {
  QFile script(QStringLiteral(VELORIN_SOURCE_DIR "/db/auditoria.sql"));
  if (!script.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "db/auditoria.sql not found\n");
    std::exit(1);
  }
  bench::execOrDie(c, (QByteArrayLiteral("begin;\n") + script.readAll() + QByteArrayLiteral("\ncommit;")).constData());
}

db::ConnectionParams params(const QString& conninfo) {
  db::ConnectionParams p;
  p.conninfo = conninfo;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bench::OwnDatabase comTrilha("velorin_bench_trilha");
  const bench::OwnDatabase semTrilha("velorin_bench_sem_trilha");
  bench::RawConn a = bench::rawConnect(comTrilha.conninfo());
  bench::RawConn b = bench::rawConnect(semTrilha.conninfo());
  instalaTrilha(a.get());
  instalaTrilha(b.get());
  preencher(a.get());
  preencher(b.get());
  bench::execOrDie(b.get(),
                   "do $$ declare r record; begin for r in select tgname, tgrelid::regclass as t from pg_trigger "
                   "where tgname like 'auditoria%' and not tgisinternal loop "
                   "execute format('drop trigger %I on %s', r.tgname, r.t); end loop; end $$");

  db::Session sa, sb;
  sa.open(params(comTrilha.conninfo()));
  sb.open(params(semTrilha.conninfo()));

  // -- a staff save, as the screen's dataset posts it --
  sa.setWritePrefix([] {
    return std::vector<db::Session::Statement>{
        {QStringLiteral("select set_config('velorin.usuario', $1, true), set_config('velorin.estacao', $2, true)"),
         {db::Param::text(QStringLiteral("1")), db::Param::text(QStringLiteral("RH-01"))}}};
  });
  int volta = 0;
  db::Dataset da(sa), db_(sb);
  for (db::Dataset* d : {&da, &db_}) {
    d->setSql(QStringLiteral("select * from servidores where codigo = :C"));
    d->setParam(QStringLiteral("C"), db::Param::integer(1));
    d->open();
  }
  const auto salva = [&](db::Dataset& d) {
    d.close();
    d.setParam(QStringLiteral("C"), db::Param::integer(1 + volta % kServidores));
    d.open();
    d.setValue(QStringLiteral("fone1"), QStringLiteral("(38) 9%1").arg(++volta, 7, 10, QLatin1Char('0')));
    d.post();
  };
  const bench::Pair salvar = bench::medianPair(kRuns, [&] { salva(da); }, [&] { salva(db_); });

  // -- a record opening --
  const auto abre = [](db::Session& s, int c) {
    s.exec(QStringLiteral("select * from servidores where codigo = :C"), {{QStringLiteral("C"), db::Param::integer(c)}});
    s.exec(QStringLiteral("select codigo,nome from cargo order by codigo"));
    s.exec(QStringLiteral("select * from setor order by codigo"));
    s.exec(QStringLiteral("select * from secretaria order by codigo"));
  };
  const bench::Pair abrir = bench::medianPair(
      kRuns,
      [&] {
        const int c = 1 + ++volta % kServidores;
        abre(sa, c);
        core::RegistraLeitura(sa, core::Leitura::RegistroAberto, {.servidor = c});
      },
      [&] { abre(sb, 1 + ++volta % kServidores); });

  std::printf("staff save, trail on / off:      %s  %s  (%.3f / %.3f ms)\n", bench::ratioText(salvar).c_str(),
              bench::verdict(salvar.ratio(), 1.15).c_str(), salvar.ours, salvar.raw);
  std::printf("record opening, trail on / off:  %s  %s  (%.3f / %.3f ms)\n", bench::ratioText(abrir).c_str(),
              bench::verdict(abrir.ratio(), 1.15).c_str(), abrir.ours, abrir.raw);

  // -- the Auditoria screen over 1,000,000 events, spread over a year --
  bench::execOrDie(a.get(),
                   "select auditoria.garante_particoes(now() - make_interval(months => m)) from generate_series(0, 12) m");
  bench::execOrDie(a.get(),
                   "insert into auditoria.eventos (quando, usuario, estacao, tabela, chave, servidor, acao, dados) "
                   "select now() - (i * interval '31 seconds'), 1 + i % 50, 'RH-' || (i % 9), 'servidores', 1 + i % 2000, "
                   "1 + i % 2000, case when i % 3 = 0 then 'registro_aberto' else 'update' end, "
                   "case when i % 3 = 0 then null else jsonb_build_object('fone1', jsonb_build_object('de', 'a', 'para', 'b')) end "
                   "from generate_series(1, 1000000) i");
  bench::execOrDie(a.get(), "vacuum analyze auditoria.eventos");
  const QDate hoje = QDate::currentDate();
  for (const auto& [nome, filtro] :
       {std::pair{"a year, everyone", auditoria::FiltroTrilha{.de = hoje.addYears(-1), .ate = hoje}},
        std::pair{"a year, one servant", auditoria::FiltroTrilha{.de = hoje.addYears(-1), .ate = hoje, .servidor = 777}},
        std::pair{"a year, one clerk, updates",
                  auditoria::FiltroTrilha{.de = hoje.addYears(-1), .ate = hoje, .usuario = 7, .acao = QStringLiteral("update")}}}) {
    const auditoria::Consulta c = auditoria::SqlPaginaTrilha(filtro, std::nullopt);
    const QString sql = c.sql.join(u'\n');
    int linhas = 0;
    const double ms = bench::medianMs(21, [&] { linhas = sa.exec(sql, c.params).rowCount(); });
    std::printf("Auditoria first page, %-28s %7.2f ms (%d rows)  %s\n", nome, ms, linhas, ms < 100 ? "< 100 ok" : "< 100 MISSED");
  }
  return 0;
}
