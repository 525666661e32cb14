/*
 * Turns the clerks' statements into pgbench scripts, runs pgbench on them at a given rate and
 * reads its log back into the same statistics as the clerks'. runPgbench writes one script for
 * each operation with a rate above zero and passes the rates on as script weights plus one total
 * rate. The log names a script only by its position, so the list built while writing the scripts
 * is needed to match each latency to its operation. Failures come back in the result's error text
 * or among the operations' errors, not as exceptions.
 */
#include "pgbench.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace velorin::clerks {

namespace {

// pgbench reads `:name` as its variable name: the program's parameter names are kept, and each
// is given a value by the script.
QString scriptOf(int op, const Statements& s, int servants) {
  // The scripts draw their keys from 1 to this number, so they find a row each time only while the
  // servants' codes run from 1 without gaps.
  const QString n = QString::number(servants);
  switch (op) {
    case Login:
      return QStringLiteral("\\set C random(1, %1)\n%2;\n").arg(n, s.login);
    case Search: {
      // pgbench has no text values of its own: each surname's pattern comes in a variable of its own.
      QString out = QStringLiteral("\\set k random(0, %1)\n").arg(surnames().size() - 1);
      for (int i = 0; i < surnames().size(); ++i) {
        // Builds one chain, "\if :k = 0", "\elif :k = 1" and so on, so a transaction runs the
        // search for just one surname.
        out += QStringLiteral("%1 :k = %2\n").arg(i == 0 ? QStringLiteral("\\if") : QStringLiteral("\\elif")).arg(i);
        QString sql = s.search;
        sql.replace(QStringLiteral(":Nome"), QStringLiteral(":n%1").arg(i));
        out += sql + QStringLiteral(";\n");
      }
      return out + QStringLiteral("\\endif\n");
    }
    // The record and all its lists form one script, so pgbench logs a single latency for the whole
    // opening.
    case Open: {
      QString out = QStringLiteral("\\set %1 random(1, %2)\n%3;\n").arg(s.recordParam, n, s.record);
      for (const QString& list : s.lists) out += list + QStringLiteral(";\n");
      return out;
    }
    case Save:
      // What the record's post sends for a change of the note and the stamp, in its two round
      // trips: the transaction opened and its id read, then the update and the commit.
      return QStringLiteral("\\set k random(1, %1)\n\\set m random(1, 2000000000)\n"
                            "\\startpipeline\n"
                            "begin isolation level read committed;\n"
                            "select pg_current_xact_id()::text;\n"
                            "\\endpipeline\n"
                            "\\startpipeline\n"
                            "update \"public\".\"servidores\" set \"observacao\" = :m, \"dth_alter\" = :t "
                            "where \"codigo\" = :k returning %2;\n"
                            "commit;\n"
                            "\\endpipeline\n")
          .arg(n, s.saveReturning);
    case Docs:
      return QStringLiteral("\\set p1 random(1, %1)\n%2;\n").arg(n, s.docs);
    case Ping:
      return QStringLiteral(";\n");  // an empty statement, as the watch sends
  }
  return {};
}

// Sorts the caller's vector in place and turns microseconds into milliseconds; an empty vector
// gives 0.
double quantile(std::vector<std::uint32_t>& v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))] / 1000.0;
}

}  // namespace

PgbenchResult runPgbench(const PgbenchPlan& plan, const Statements& statements) {
  PgbenchResult out;
  QDir dir(plan.workDir);
  dir.mkpath(QStringLiteral("."));
  const QString logs = QStringLiteral("pgbench_log");
  // The logs are found again by their prefix, so files left from an earlier run would be counted
  // into this one.
  for (const QString& old : dir.entryList({logs + QLatin1Char('*')}, QDir::Files)) dir.remove(old);

  // -n skips the vacuum of pgbench's own tables, which this schema does not have, and -M extended
  // sends parameters apart from the statement text. There are at most 16 threads and never more
  // than clients. The fixed seed repeats the same random choices from run to run.
  QStringList args{QStringLiteral("-n"), QStringLiteral("-M"), QStringLiteral("extended"),
                   QStringLiteral("-c"), QString::number(plan.clients),
                   QStringLiteral("-j"), QString::number(std::min(plan.clients, 16)),
                   QStringLiteral("-T"), QString::number(plan.seconds + plan.connectAllowance),
                   QStringLiteral("-l"), QStringLiteral("--log-prefix=%1").arg(dir.filePath(logs)),
                   QStringLiteral("--random-seed=7")};
  // Scripts in the order given are numbered from 0 in the log.
  std::vector<int> scriptOp;
  double total = 0;
  for (int op = 0; op < kOps; ++op) {
    if (plan.rate[static_cast<std::size_t>(op)] <= 0) continue;
    const QString file = dir.filePath(QStringLiteral("%1.sql").arg(QString::fromLatin1(opName(op))));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      out.error = QStringLiteral("cannot write %1").arg(file);
      return out;
    }
    f.write(scriptOf(op, statements, plan.servants).toUtf8());
    f.close();
    // Weights are whole numbers, so the rate is scaled by 1000 to keep three decimals: 33.3334 per
    // second becomes 33333. The floor of 1 keeps a very rare operation from getting weight 0 and
    // never running.
    const auto weight = std::max<long long>(1, std::llround(plan.rate[static_cast<std::size_t>(op)] * 1000));
    args << QStringLiteral("-f") << QStringLiteral("%1@%2").arg(file).arg(weight);
    scriptOp.push_back(op);
    total += plan.rate[static_cast<std::size_t>(op)];
  }
  // The total rate covers all clients together; shared out by the weights, it gives each operation
  // its own rate.
  args << QStringLiteral("-R") << QString::number(total, 'f', 3);
  for (int i = 0; i < surnames().size(); ++i)
    args << QStringLiteral("-D") << QStringLiteral("n%1=%2").arg(i).arg(searchPattern(surnames()[i]));
  args << QStringLiteral("-D") << QStringLiteral("t=%1").arg(QDateTime::currentDateTime().toString(Qt::ISODate));
  // The connection string stands where pgbench expects the database name, after all options; libpq
  // accepts it there.
  args << plan.conninfo;

  QProcess p;
  p.setProgram(plan.program);
  p.setArguments(args);
  p.start();
  // Connecting thousands of clients takes a while before the run itself.
  if (!p.waitForStarted(10000) || !p.waitForFinished((plan.seconds + 600) * 1000)) {
    p.kill();
    p.waitForFinished(5000);
    out.error = QStringLiteral("pgbench did not finish: %1").arg(p.errorString());
    return out;
  }
  const QString stdoutText = QString::fromUtf8(p.readAllStandardOutput());
  const QString stderrText = QString::fromUtf8(p.readAllStandardError());
  const QRegularExpressionMatch connect =
      QRegularExpression(QStringLiteral("initial connection time = ([0-9.]+) ms")).match(stdoutText);
  if (connect.hasMatch()) out.connectMs = connect.captured(1).toDouble();
  const QRegularExpressionMatch failed =
      QRegularExpression(QStringLiteral("number of failed transactions: ([0-9]+)")).match(stdoutText);
  if (failed.hasMatch()) out.failed = failed.captured(1).toULongLong();
  out.abortedClients = static_cast<int>(stderrText.count(QRegularExpression(QStringLiteral("client [0-9]+ aborted"))));
  // pgbench also ends with a nonzero code when clients aborted; those are reported below as errors
  // of an operation, and the log is still read.
  if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && out.abortedClients == 0)) {
    const QStringList lines = (stderrText + stdoutText).trimmed().split(QLatin1Char('\n'));
    out.error = QStringLiteral("pgbench ended with %1: %2").arg(p.exitCode()).arg(lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(QStringLiteral(" / ")));
  }
  if (out.abortedClients > 0) {
    const QRegularExpressionMatch why =
        QRegularExpression(QStringLiteral("client [0-9]+ aborted[^\n]*\n?([^\n]*)")).match(stderrText);
    // The aborted clients are listed under Ping whatever script they were running, with the first
    // client's message standing for all of them.
    out.ops[Ping].errorTexts["pgbench: " + why.captured(0).simplified().toStdString()] = static_cast<std::uint64_t>(out.abortedClients);
  }

  // client_id transaction_no time script_no time_epoch time_us schedule_lag, times in µs, the
  // latency counted from the scheduled start: the lag is taken off.
  std::vector<std::uint32_t> lags;
  double first = 0, last = 0;
  for (const QString& name : dir.entryList({logs + QLatin1Char('*')}, QDir::Files)) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    QTextStream in(&f);
    QString line;
    while (in.readLineInto(&line)) {
      // For "3 12 5400 1 1700000000 250000 400", script 1 ended at 1700000000.25 and took 5400 -
      // 400 = 5000 µs.
      const QStringList v = line.split(QLatin1Char(' '));
      if (v.size() < 7) continue;
      const int script = v[3].toInt();
      if (script < 0 || static_cast<std::size_t>(script) >= scriptOp.size()) continue;
      OpStats& stats = out.ops[static_cast<std::size_t>(scriptOp[static_cast<std::size_t>(script)])];
      bool ok = false;
      const long long latency = v[2].toLongLong(&ok);
      // A failed or skipped transaction has a word in place of its latency; it is counted as an
      // error under that word and adds no time.
      if (!ok) {
        stats.fail("pgbench: " + v[2].toStdString());
        continue;
      }
      const double at = v[4].toDouble() + v[5].toDouble() / 1e6;
      if (first == 0 || at < first) first = at;
      last = std::max(last, at);
      const long long lag = v[6].toLongLong();
      // Clamped at 0, because a negative difference would wrap to a huge value in the unsigned
      // type.
      stats.micros.push_back(static_cast<std::uint32_t>(std::max(0LL, latency - lag)));
      lags.push_back(static_cast<std::uint32_t>(std::max(0LL, lag)));
    }
  }
  out.lagP95Ms = quantile(lags, 0.95);
  out.seconds = last - first;
  return out;
}

}  // namespace velorin::clerks
