// Simulated clerks on one database: N sessions of the program's own database layer, each
// running a clerk's day (login check, staff search by a surname, open the record, save a
// change, list the documents, and the connection watch) with think time, then the same
// statements through pgbench at the same rate, side by side; and a check that every save was
// stored exactly once. bench/clerks/run.sh runs the scenarios on a throwaway cluster.
//
//   velorin-clerks --server CONNINFO --fill N
//       fills an empty database with the schema: N servants, the lists, three documents each
//   velorin-clerks --server CONNINFO [--conninfo CONNINFO] --clerks N --seconds S [options]
//       --server     a direct connection: set-up and the final count of stored rows
//       --conninfo   the clerks' path (a PgBouncer, say); the server's by default
//       --label TEXT             the scenario's name in the output
//       --think S / --ping S     seconds between a clerk's steps (3, varied ±50%) / watch ticks (3)
//       --pgbench PATH|none      pgbench at the same rate after the clerks (PostgreSQL 15's)
//       --restart-after S --restart-command CMD
//                                restarts the server S seconds into the day (CMD through sh) and
//                                measures how long until every clerk is served again
#include "day.h"
#include "pgbench.h"
#include "stats.h"

#include "platform/db/dataset.h"
#include "platform/db/session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace velorin;
using namespace velorin::clerks;

namespace {

// A fill other than zero selects the filling mode, and a negative restartAfter means that no
// restart was asked for, so that 0 can still mean a restart at the very start of the day. An empty
// conninfo is replaced by server at the end of parse.
struct Options {
  QString server;
  QString conninfo;
  QString label;
  int fill = 0;
  int clerks = 0;
  double seconds = 60;
  double think = 3;
  double ping = 3;
  QString pgbench = QStringLiteral("/usr/lib/postgresql/15/bin/pgbench");
  double restartAfter = -1;
  QString restartCommand;
};

// Exit status 2 marks a run that never began: bad arguments, or too few file descriptors. Status 1
// means that the database failed, holds no servants or did not pass the save check, and 3 that no
// session of the program's layer could connect.
[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "velorin-clerks: %s\n(see the head of bench/clerks/main.cpp)\n", why);
  std::exit(2);
}

Options parse(const QStringList& args) {
  Options o;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the value and moves the shared index past it, so the loop never reads a value as an
    // option: for "--clerks 200" at positions 1 and 2, next() leaves i at 2 and the loop goes on
    // at 3.
    const auto next = [&]() -> QString {
      if (i + 1 >= args.size()) usage(qPrintable(QStringLiteral("%1 needs a value").arg(a)));
      return args[++i];
    };
    if (a == QLatin1String("--server")) o.server = next();
    else if (a == QLatin1String("--conninfo")) o.conninfo = next();
    else if (a == QLatin1String("--label")) o.label = next();
    else if (a == QLatin1String("--fill")) o.fill = next().toInt();
    else if (a == QLatin1String("--clerks")) o.clerks = next().toInt();
    else if (a == QLatin1String("--seconds")) o.seconds = next().toDouble();
    else if (a == QLatin1String("--think")) o.think = next().toDouble();
    else if (a == QLatin1String("--ping")) o.ping = next().toDouble();
    else if (a == QLatin1String("--pgbench")) o.pgbench = next();
    else if (a == QLatin1String("--restart-after")) o.restartAfter = next().toDouble();
    else if (a == QLatin1String("--restart-command")) o.restartCommand = next();
    else usage(qPrintable(QStringLiteral("unknown argument %1").arg(a)));
  }
  if (o.server.isEmpty()) usage("--server is required");
  if (o.conninfo.isEmpty()) o.conninfo = o.server;
  // toInt gives 0 for text that is no number, so "--clerks abc" is stopped here just like a
  // missing --clerks.
  if (o.fill == 0 && o.clerks <= 0) usage("--clerks N or --fill N");
  // Both or neither: "--restart-after 10" without a command makes the left side true and the right
  // side false, which ends in usage. A delay of 0 counts as given.
  if ((o.restartAfter >= 0) != !o.restartCommand.isEmpty()) usage("--restart-after and --restart-command go together");
  return o;
}

// The control session goes by --server even when the clerks take another path, so the set-up and
// the final count do not depend on a pooler standing between.
db::ConnectionParams direct(const Options& o) {
  db::ConnectionParams p;
  p.conninfo = o.server;
  return p;
}

// The database: the lists of an office, `servants` servants named as clerks type them (a first
// name, a family name and a last name, SILVA for one in ten, else one of 8000 made-up names),
// three documents each (their files left out: no list reads them).
void fill(db::Session& s, int servants) {
  // The lists must go in before the servants, whose references are computed as the list's lowest
  // codigo plus an offset. Each offset stays below the number of rows made here (i % 300 for 300
  // job titles, i % 80 for 80 sectors, i % 40 for 40 secretariats), so changing a count means
  // changing its modulus too, and the codes must run without gaps.
  s.execScript(QStringLiteral(
      "insert into cargo (nome, data, hora) select 'CARGO ' || i, current_date, localtime from generate_series(1, 300) i;\n"
      "insert into setor (nome, data, hora) select 'SETOR ' || i, current_date, localtime from generate_series(1, 80) i;\n"
      "insert into secretaria (nome, data, hora) select 'SECRETARIA ' || i, current_date, localtime from generate_series(1, 40) i;\n"
      "insert into tipo_docs (nome, data, hora) select unnest(array['RG','CPF','CTPS']), current_date, localtime;\n"));
  // arg fills %1 first, then each %% becomes the SQL modulo sign. Names follow from i alone, so
  // every fill gives the same ones; the "1 +" is there because PostgreSQL arrays start at 1. For i
  // = 10 the parts are f[11], m[1] and SILVA: LUIZA SANTOS SILVA. For i = 61 they are f[2], m[6]
  // and s[1], s[2], s[1]: MARIA ALVES BABEBA. The documents come last, since they are a cross join
  // of the servants with the three document types.
  s.execScript(QStringLiteral(
                   "insert into servidores (nome, apelido, efetivo_simnao, idcargo, idsetor, idsecr, idsecr_atuacao,\n"
                   "  cnpjcpf, admatricula, salario, datanasc, dataadmissao, cidade, uf, data_cad)\n"
                   "select f[1 + i %% 12] || ' ' || m[1 + (i / 12) %% 10] || ' ' ||\n"
                   "       case when i %% 10 = 0 then 'SILVA'\n"
                   "            else s[1 + (i / 3) %% 20] || s[1 + (i / 60) %% 20] || s[1 + (i / 1200) %% 20] end,\n"
                   "       f[1 + i %% 12], case when i %% 3 = 0 then 'N' else 'S' end,\n"
                   "       (select min(codigo) from cargo) + i %% 300, (select min(codigo) from setor) + i %% 80,\n"
                   "       (select min(codigo) from secretaria) + i %% 40, (select min(codigo) from secretaria) + (i / 7) %% 40,\n"
                   "       lpad(i::text, 11, '0'), 'M' || i, 1000 + i %% 5000, date '1960-01-01' + i %% 15000,\n"
                   "       timestamp '2000-01-01' + (i %% 9000) * interval '1 day', 'SAO PAULO', 'SP', current_date\n"
                   "from generate_series(1, %1) i,\n"
                   "  (select array['ANA','MARIA','JOSE','JOAO','ANTONIO','FRANCISCA','CARLOS','PAULO',\n"
                   "                'PEDRO','LUCAS','LUIZA','MARCIA'] f,\n"
                   "          array['SANTOS','OLIVEIRA','SOUZA','RODRIGUES','FERREIRA','ALVES',\n"
                   "                'PEREIRA','LIMA','GOMES','COSTA'] m,\n"
                   "          array['BA','BE','BI','BO','BU','DA','DE','DI','DO','DU','MA','ME','MI',\n"
                   "                'MO','MU','RA','RE','RI','RO','RU'] s) a;\n"
                   "insert into docs (idsvr, nome, idtipo, ext, n_corredor, n_pasta, n_prateleira)\n"
                   "select s.codigo, t.nome, t.codigo, '.pdf', '1', (s.codigo / 100)::text, '2'\n"
                   "from servidores s cross join tipo_docs t;\n")
                   .arg(servants)
                   .replace(QStringLiteral("%%"), QStringLiteral("%")));
  // VACUUM cannot run inside a transaction block, so it is sent as a statement of its own after
  // the scripts. It leaves the planner with statistics for the new rows before anything is timed.
  s.execRaw(QStringLiteral("vacuum analyze"));
}

// Every update of a servant's note leaves one row here: a save applied twice leaves two.
void prepareCount(db::Session& s) {
  // Every statement can be repeated, because this runs after a fill and again at the start of each
  // day; rows of earlier runs stay in the table. The trigger writes in the same transaction as the
  // update, so a save that is rolled back leaves no row. The raised message level hides the notice
  // that the table already exists and, being "set local", ends with the transaction.
  s.execScript(QStringLiteral(
      "set local client_min_messages = warning;\n"
      "create table if not exists bench_saves (marker text not null, saved timestamptz not null default clock_timestamp());\n"
      "create or replace function bench_count_save() returns trigger language plpgsql as\n"
      "$$ begin insert into bench_saves (marker) values (new.observacao); return null; end $$;\n"
      "create or replace trigger bench_count_save after update on servidores for each row\n"
      "  when (new.observacao is not null) execute function bench_count_save();\n"));
}

// What a save of the record reads back: the record's columns but its blobs, in their order.
QString saveReturning(db::Session& s) {
  // Positive attnum leaves out the system columns, and dropped columns, which keep their entry in
  // pg_attribute, are filtered out too. Each name is quoted with its inner quotes doubled, so the
  // result can be pasted into a returning clause: columns codigo and nome give "codigo", "nome".
  const db::Result r = s.execRaw(QStringLiteral(
      "select string_agg('\"' || replace(attname, '\"', '\"\"') || '\"', ', ' order by attnum) from pg_attribute\n"
      "where attrelid = 'servidores'::regclass and attnum > 0 and not attisdropped and atttypid <> 'bytea'::regtype"));
  return r.value(0, 0).toString();
}

// Raises the soft limit to the hard one, which needs no privilege, then reads it back to judge
// what was really granted. Each clerk is counted as one descriptor, with 64 to spare for
// everything else: 2000 clerks need 2064. Stopping here gives one clear message instead of
// connections that fail halfway through. Child processes inherit the raised limit.
void raiseFileLimit(int clerks) {
  rlimit l{};
  if (getrlimit(RLIMIT_NOFILE, &l) != 0) return;
  l.rlim_cur = l.rlim_max;
  setrlimit(RLIMIT_NOFILE, &l);
  getrlimit(RLIMIT_NOFILE, &l);
  const auto need = static_cast<rlim_t>(clerks) + 64;
  if (l.rlim_cur < need) {
    std::fprintf(stderr, "the open-file limit (%llu) is below the %llu descriptors %d sessions need (ulimit -n)\n",
                 static_cast<unsigned long long>(l.rlim_cur), static_cast<unsigned long long>(need), clerks);
    std::exit(2);
  }
}

// A thread with a small stack: thousands of clerks, each mostly asleep.
class ClerkThread {
 public:
  // Uses pthread directly because std::thread offers no way to set the stack size; 1 << 20 is 1
  // MiB. The thread may run before the constructor returns, which works because m_f is initialized
  // before the body starts the thread.
  explicit ClerkThread(std::function<void()> f) : m_f(std::move(f)) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    // Ends the whole process, because main waits on a latch that counts every clerk: with one
    // thread missing it would wait for ever.
    if (pthread_create(&m_thread, &attr, &ClerkThread::entry, this) != 0) {
      std::perror("pthread_create");
      std::exit(1);
    }
    pthread_attr_destroy(&attr);
  }
  // Destroying the object waits for its clerk to finish, so clearing the vector in main is what
  // ends the day.
  ~ClerkThread() { pthread_join(m_thread, nullptr); }
  // The running thread holds a pointer to this object, so it must stay at one address. With
  // copying deleted there is no implicit move either, which is why main keeps the threads behind
  // unique_ptr.
  ClerkThread(const ClerkThread&) = delete;
  ClerkThread& operator=(const ClerkThread&) = delete;

 private:
  // pthread_create takes a plain function pointer, so this static function gets the object through
  // the void pointer and calls its stored function.
  static void* entry(void* self) {
    static_cast<ClerkThread*>(self)->m_f();
    return nullptr;
  }
  std::function<void()> m_f;
  pthread_t m_thread{};
};

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The first three counters hold what the clerks believe about their saves, the others what the
// table shows. An unknown save does not spoil ok() by being there or not, only by being there more
// than once.
struct SaveCheck {
  std::uint64_t stored = 0, notStored = 0, unknown = 0;
  std::uint64_t rows = 0, storedOnce = 0, duplicated = 0, missing = 0, unexpected = 0, unknownFound = 0;
  bool ok() const { return duplicated == 0 && missing == 0 && unexpected == 0; }
};

// Joins the two accounts of the day by marker: what each clerk was told about a save, and how many
// rows the trigger wrote for it. It must run after the clerks have ended, or a save still under
// way would be misjudged.
SaveCheck checkSaves(db::Session& s, const QString& runId, const QHash<QString, SaveState>& saves) {
  SaveCheck c;
  QHash<QString, qint64> found;
  // The control session may have gone with a restart of the server.
  try {
    // A cheap statement finds out whether the session still lives, so that the count below does
    // not fail on a connection that the restart cut. Only a connection failure leads to a reopen;
    // other errors go on to the caller.
    s.execRaw(QStringLiteral("select 1"));
  } catch (const db::DbError& e) {
    if (!e.isConnectionFailure()) throw;
    s.reopen();
  }
  // The run id keeps rows of earlier runs out. It also keeps out pgbench's saves, which fire the
  // same trigger but write a bare number as their note, without the "clk:" prefix. The id is made
  // of base 36 digits, so it holds no LIKE wildcard.
  const db::Result r = s.execRaw(QStringLiteral("select marker, count(*) from bench_saves where marker like $1 group by marker"),
                                 {db::Param::text(QStringLiteral("clk:%1:%").arg(runId))});
  for (int i = 0; i < r.rowCount(); ++i) {
    found.insert(r.value(i, 0).toString(), r.value(i, 1).toLongLong());
    c.rows += static_cast<std::uint64_t>(r.value(i, 1).toLongLong());
  }
  for (auto it = saves.constBegin(); it != saves.constEnd(); ++it) {
    // A marker without any row is absent from found and counts as 0.
    const qint64 n = found.value(it.key(), 0);
    switch (it.value()) {
      case SaveState::Stored:
        ++c.stored;
        if (n == 1) ++c.storedOnce;
        else if (n == 0) ++c.missing;
        else ++c.duplicated;
        break;
      // The clerk was told that this save did not happen, so even a single row contradicts the
      // report.
      case SaveState::NotStored:
        ++c.notStored;
        if (n > 0) ++c.unexpected;
        break;
      // The clerk never learned the outcome, so no row and one row are both acceptable; two rows
      // still mean that the save was applied twice.
      case SaveState::Unknown:
        ++c.unknown;
        if (n > 1) ++c.duplicated;
        if (n == 1) ++c.unknownFound;
        break;
    }
  }
  // The loop above starts from the clerks' markers and cannot see a row that no clerk reported, so
  // the rows are walked as well.
  for (auto it = found.constBegin(); it != found.constEnd(); ++it)
    if (!saves.contains(it.key())) ++c.unexpected;
  return c;
}

void printErrors(const char* side, std::array<OpStats, kOps>& ops) {
  for (int op = 0; op < kOps; ++op)
    for (const auto& [text, n] : ops[static_cast<std::size_t>(op)].errorTexts)
      std::printf("  %s %s error ×%llu: %s\n", side, opName(op), static_cast<unsigned long long>(n), text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const Options o = parse(app.arguments());
  // Line buffering makes each line appear at once even when the output goes to a file or a pipe,
  // and keeps it in step with stderr.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  db::Session control;
  try {
    control.open(direct(o));
    if (o.fill > 0) {
      fill(control, o.fill);
      prepareCount(control);
      std::printf("filled: %d servants, 300 job titles, 80 sectors, 40 secretariats, %d documents\n", o.fill, 3 * o.fill);
      return 0;
    }
    prepareCount(control);
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "the server (--server): %s\n", qPrintable(e.serverText()));
    return 1;
  }

  Statements statements = Statements::program();
  // Set before either side starts, so that the clerks and pgbench get the same Statements, with
  // the same columns to read back after a save.
  statements.saveReturning = saveReturning(control);
  const int servants = control.execRaw(QStringLiteral("select count(*) from servidores")).value(0, 0).toInt();
  if (servants == 0) {
    std::fprintf(stderr, "no servants in the database: fill it first (--fill N)\n");
    return 1;
  }
  raiseFileLimit(o.clerks);

  // The start second and the process id, both in base 36, set this run's markers apart from those
  // that earlier runs left in bench_saves.
  const QString runId = QStringLiteral("%1%2").arg(QDateTime::currentSecsSinceEpoch(), 0, 36).arg(QCoreApplication::applicationPid(), 0, 36);
  ClerkSettings settings;
  settings.conninfo = o.conninfo;
  settings.runId = runId;
  settings.servants = servants;
  settings.thinkSeconds = o.think;
  settings.pingSeconds = o.ping;
  settings.durationSeconds = o.seconds;

  std::printf("\n== %s: %d clerks for %.0f s, a step every %.1f s (±50%%) and the watch every %.1f s, %d servants\n",
              qPrintable(o.label.isEmpty() ? o.conninfo : o.label), o.clerks, o.seconds, o.think, o.ping, servants);

  // The day, through the program's layer.
  std::vector<ClerkResult> results(static_cast<std::size_t>(o.clerks));
  Restart restart;
  // One count for each clerk and one for main: 200 clerks make 201. Each clerk has to count down
  // even when it cannot connect, or neither main nor the others would get past the latch.
  std::latch connected(o.clerks + 1);
  const Clock::time_point launched = Clock::now();
  Clock::time_point begin, finished;
  double restartSeconds = 0;
  {
    std::vector<std::unique_ptr<ClerkThread>> threads;
    threads.reserve(static_cast<std::size_t>(o.clerks));
    for (int i = 0; i < o.clerks; ++i)
      threads.push_back(std::make_unique<ClerkThread>([&, i] {
        // The index is captured by value, since the loop variable changes while threads start; the
        // rest is shared by reference and outlives the threads. Each clerk writes only to its own
        // element of results, which was sized beforehand, so no element moves while the threads
        // run.
        runClerk(i, settings, statements, restart, connected, results[static_cast<std::size_t>(i)]);
      }));
    connected.arrive_and_wait();
    begin = Clock::now();
    // The other clerks are already running here, so this relies on connectError being settled
    // before a clerk counts down the latch. Without a single session there is nobody to measure a
    // restart with, and the server is left alone.
    const bool anyConnected =
        std::any_of(results.begin(), results.end(), [](const ClerkResult& r) { return r.connectError.isEmpty(); });
    if (o.restartAfter >= 0 && anyConnected) {
      // Counted from begin, the common start, so the time spent since then does not push the
      // restart back.
      std::this_thread::sleep_until(begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.restartAfter)));
      const Clock::time_point t0 = Clock::now();
      // Set before the command starts and followed by done after it returns, so the clerks, who
      // share this object, can tell a restart under way from one that is over.
      restart.began = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
      const int rc = std::system(o.restartCommand.toLocal8Bit().constData());
      const Clock::time_point t1 = Clock::now();
      restart.done = std::chrono::duration_cast<std::chrono::nanoseconds>(t1.time_since_epoch()).count();
      restartSeconds = secondsBetween(t0, t1);
      if (rc != 0) std::fprintf(stderr, "the restart command ended with %d\n", rc);
    }
    threads.clear();  // joins
    // Taken after the last clerk has ended, so steps that ran past the planned time are divided by
    // the time they really took.
    finished = Clock::now();
  }

  std::array<OpStats, kOps> ours;
  QHash<QString, SaveState> saves;
  int connectedCount = 0, connectRetries = 0;
  double slowestConnect = 0;
  QString connectError;
  ClerkResult total;
  std::vector<double> served;
  int notServed = 0;
  // Sums the clerks up once all threads are joined. Clerks that never connected are left out of
  // every total, and only the first of their errors is kept for printing.
  for (ClerkResult& r : results) {
    if (!r.connectError.isEmpty()) {
      if (connectError.isEmpty()) connectError = r.connectError;
      continue;
    }
    ++connectedCount;
    connectRetries += r.connectRetries;
    slowestConnect = std::max(slowestConnect, r.connectMs);
    for (int op = 0; op < kOps; ++op) ours[static_cast<std::size_t>(op)].add(r.ops[static_cast<std::size_t>(op)]);
    // insert replaces an equal key, so the merge relies on each marker belonging to one save of
    // one clerk.
    for (auto it = r.saves.constBegin(); it != r.saves.constEnd(); ++it) saves.insert(it.key(), it.value());
    total.reconnects += r.reconnects;
    total.reconnectFailures += r.reconnectFailures;
    total.settledStored += r.settledStored;
    total.settledNotStored += r.settledNotStored;
    total.settledUnknown += r.settledUnknown;
    total.unsentLost += r.unsentLost;
    // A negative value means that the clerk was not served again after the restart. Both served
    // and notServed are printed only when a restart was asked for.
    if (r.servedAgainSeconds >= 0) served.push_back(r.servedAgainSeconds);
    else ++notServed;
  }
  const double duration = secondsBetween(begin, finished);
  std::printf("sessions: %d of %d connected in %.2f s (slowest %.0f ms; %d attempts that failed were tried again "
              "3 s later)\n",
              connectedCount, o.clerks, secondsBetween(launched, begin), slowestConnect, connectRetries);
  bool oursRan = connectedCount > 0;
  if (!connectError.isEmpty()) {
    std::printf("  %s: %s\n", connectedCount == 0 ? "the program's layer cannot connect" : "some sessions could not connect",
                qPrintable(connectError.simplified()));
  }

  // The same statements through pgbench, at the clerks' rate (or the planned one).
  PgbenchResult bench;
  bool benchRan = false;
  // A day with a restart gets no pgbench side: its rates would include the outage, and its columns
  // show dashes instead.
  if (o.pgbench != QLatin1String("none") && o.restartAfter < 0) {
    PgbenchPlan plan;
    plan.program = o.pgbench;
    plan.conninfo = o.conninfo;
    // The directory and the scripts and logs in it vanish at the end of this block, so runPgbench
    // has to read the logs before it returns.
    QTemporaryDir work;
    plan.workDir = work.path();
    plan.clients = o.clerks;
    plan.seconds = static_cast<int>(std::lround(o.seconds));
    // Twice the time the clerks took to connect, rounded up, plus 2 seconds: 1.3 s gives 3 + 2 =
    // 5.
    plan.connectAllowance = static_cast<int>(std::ceil(2 * secondsBetween(launched, begin))) + 2;
    plan.servants = servants;
    for (int op = 0; op < kOps; ++op) {
      const OpStats& s = ours[static_cast<std::size_t>(op)];
      // The watch ticks on its own clock, while the other operations share the clerk's steps
      // evenly. With 300 clerks and both intervals at 3 s, that is 100 pings per second, and 100
      // steps per second divided by kDayOps for each other kind.
      const double planned = op == Ping ? o.clerks / o.ping : o.clerks / o.think / static_cast<double>(kDayOps);
      // Failed operations count towards the rate, because the clerks attempted them too. The
      // planned rate serves when no clerk connected, so pgbench can still be measured alone.
      plan.rate[static_cast<std::size_t>(op)] =
          oursRan && duration > 0 ? static_cast<double>(s.micros.size() + s.errors) / duration : planned;
    }
    bench = runPgbench(plan, statements);
    // When some clients aborted, the others still left latencies worth showing, so an error alone
    // does not discard the run.
    benchRan = bench.error.isEmpty() || bench.abortedClients > 0;
    if (!bench.error.isEmpty()) std::printf("  pgbench: %s\n", qPrintable(bench.error));
    else std::printf("pgbench: initial connection time %.0f ms, its own schedule lag p95 %.2f ms (taken off its latencies)\n",
                     bench.connectMs, bench.lagP95Ms);
  }

  if (!oursRan && !benchRan) {
    std::printf("nothing measured\n");
    return 3;
  }
  std::printf("%-7s | %8s %7s %7s %7s %6s | %8s %7s %7s %7s %6s | %s\n", "", "ours/s", "p50", "p95", "p99", "errors",
              "pgbench/s", "p50", "p95", "p99", "failed", "p95 ours/pgbench (goal <= 1.5)");
  // The span between first and last transaction is 0 when the log held fewer than two distinct
  // times; the planned length then avoids a division by zero.
  const double benchSeconds = bench.seconds > 0 ? bench.seconds : o.seconds;
  for (int op = 0; op < kOps; ++op) {
    OpStats& a = ours[static_cast<std::size_t>(op)];
    OpStats& b = bench.ops[static_cast<std::size_t>(op)];
    char left[96] = "", right[96] = "", ratio[64] = "";
    if (oursRan)
      std::snprintf(left, sizeof left, "%8.1f %7.2f %7.2f %7.2f %6llu", static_cast<double>(a.micros.size()) / duration,
                    a.quantileMs(0.5), a.quantileMs(0.95), a.quantileMs(0.99), static_cast<unsigned long long>(a.errors));
    else
      std::snprintf(left, sizeof left, "%8s %7s %7s %7s %6s", "-", "-", "-", "-", "-");
    if (benchRan && !b.micros.empty())
      std::snprintf(right, sizeof right, "%8.1f %7.2f %7.2f %7.2f %6llu", static_cast<double>(b.micros.size()) / benchSeconds,
                    b.quantileMs(0.5), b.quantileMs(0.95), b.quantileMs(0.99), static_cast<unsigned long long>(b.errors));
    else
      std::snprintf(right, sizeof right, "%8s %7s %7s %7s %6s", "-", "-", "-", "-", "-");
    // Both sides need samples, and pgbench's p95 must be above zero to be divided by; otherwise
    // the ratio stays blank. An operation at 6 ms against 4 ms gives 1.50 and is ok, but a single
    // error on our side turns it into MISSED. This verdict does not change the exit status.
    if (oursRan && benchRan && !a.micros.empty() && !b.micros.empty() && b.quantileMs(0.95) > 0) {
      const double q = a.quantileMs(0.95) / b.quantileMs(0.95);
      std::snprintf(ratio, sizeof ratio, "%.2f %s", q, q <= 1.5 && a.errors == 0 ? "ok" : "MISSED");
    }
    std::printf("%-7s | %s | %s | %s\n", opName(op), left, right, ratio);
  }
  if (oursRan) printErrors("ours", ours);
  if (benchRan) printErrors("pgbench", bench.ops);

  int status = 0;
  if (oursRan) {
    std::printf("reconnections: %llu (%llu failed); lost saves: %llu settled stored, %llu settled not stored (saved "
                "again), %llu unknown, %llu lost before they were sent\n",
                static_cast<unsigned long long>(total.reconnects), static_cast<unsigned long long>(total.reconnectFailures),
                static_cast<unsigned long long>(total.settledStored), static_cast<unsigned long long>(total.settledNotStored),
                static_cast<unsigned long long>(total.settledUnknown), static_cast<unsigned long long>(total.unsentLost));
    if (o.restartAfter >= 0) {
      std::sort(served.begin(), served.end());
      // Takes the value at index q × size of the sorted list: the median of 200 clerks is index
      // 100. The min keeps the index inside the list when q reaches 1, and an empty list gives 0.
      const auto at = [&](double q) {
        return served.empty() ? 0.0 : served[std::min(served.size() - 1, static_cast<std::size_t>(q * static_cast<double>(served.size())))];
      };
      // The goal needs all three: nobody left unserved, at least one clerk served, and the slowest
      // within 30 s. An empty list therefore prints MISSED beside its zeros.
      std::printf("restart %.0f s into the day: the command took %.2f s; every clerk served again within %.2f s of the "
                  "restart (p50 %.2f s, p95 %.2f s)%s; %d not served again before the end (goal: all within 30 s)\n",
                  o.restartAfter, restartSeconds, served.empty() ? 0.0 : served.back(), at(0.5), at(0.95),
                  notServed == 0 && !served.empty() && served.back() <= 30 ? " ok" : " MISSED", notServed);
    }
    // The count comes after pgbench as well as the clerks. If the rows cannot be read the run
    // fails, since the saves are then unproven.
    try {
      const SaveCheck c = checkSaves(control, runId, saves);
      std::printf("saves: %llu stored (acknowledged or settled), %llu not stored, %llu unknown; %llu rows written — "
                  "stored exactly once: %llu of %llu%s",
                  static_cast<unsigned long long>(c.stored), static_cast<unsigned long long>(c.notStored),
                  static_cast<unsigned long long>(c.unknown), static_cast<unsigned long long>(c.rows),
                  static_cast<unsigned long long>(c.storedOnce), static_cast<unsigned long long>(c.stored),
                  c.ok() ? " ok" : " FAILED");
      if (!c.ok())
        std::printf(" (stored twice or more: %llu, acknowledged but missing: %llu, stored though reported not stored: %llu)",
                    static_cast<unsigned long long>(c.duplicated), static_cast<unsigned long long>(c.missing),
                    static_cast<unsigned long long>(c.unexpected));
      if (c.unknown > 0) std::printf("; of the unknown, %llu are stored", static_cast<unsigned long long>(c.unknownFound));
      std::printf("\n");
      if (!c.ok()) status = 1;
    } catch (const db::DbError& e) {
      std::printf("saves: cannot count the rows: %s\n", qPrintable(e.serverText()));
      status = 1;
    }
  } else {
    // pgbench may have been measured, but without one session of the program's layer there is
    // nothing to compare and no save to check.
    status = 3;
  }
  return status;
}
