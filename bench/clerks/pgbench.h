#pragma once

// The same statements driven by pgbench at the same rate: one script per operation of the day,
// weighted as the clerks ran them, their latencies read from pgbench's transaction log.

#include "day.h"
#include "stats.h"

#include <QString>

#include <array>
#include <cstdint>

namespace velorin::clerks {

struct PgbenchPlan {
  QString program;   // the pgbench executable
  QString conninfo;  // the same path as the clerks' sessions
  QString workDir;   // scripts and logs
  int clients = 0;
  int seconds = 0;
  // pgbench's -T counts its connections too: that much more, so that its transactions run for
  // `seconds` all the same
  int connectAllowance = 0;
  int servants = 0;
  std::array<double, kOps> rate{};  // operations per second of each kind, all clients together
};

struct PgbenchResult {
  QString error;  // pgbench did not run, or ended in failure (its last words)
  std::array<OpStats, kOps> ops;  // latencies without pgbench's own schedule lag
  double connectMs = 0;           // pgbench's "initial connection time"
  std::uint64_t failed = 0;
  int abortedClients = 0;
  double lagP95Ms = 0;  // how late pgbench itself started its transactions
  double seconds = 0;   // from its first transaction to its last
};

PgbenchResult runPgbench(const PgbenchPlan& plan, const Statements& statements);

}  // namespace velorin::clerks
