#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

struct pg_conn;
class QWidget;

namespace velorin::bench {

// Median wall time in milliseconds of `runs` calls of each function, interleaved so that both
// see the same machine state.
struct Pair {
  double ours;
  double raw;
  double ratio() const { return raw > 0 ? ours / raw : 0; }
};
Pair medianPair(int runs, const std::function<void()>& ours, const std::function<void()>& raw);

double medianMs(int runs, const std::function<void()>& f);

// Heap bytes in use and their peak since the last reset (every malloc of the process).
void resetPeakHeap();
long long currentHeap();
long long peakHeap();
// Resident set size in bytes (Linux).
long long currentRss();

// Runs the event loop until a window just shown is on screen, so that what it paints next is
// really painted.
void waitExposed(QWidget& window);

// Connection string: VELORIN_BENCH_CONNINFO; without it the benchmark ends (exit 2).
QString benchConninfo();

// A raw libpq connection for the comparison side and for setting up data.
struct PgConnCloser {
  void operator()(pg_conn* c) const;
};
using RawConn = std::unique_ptr<pg_conn, PgConnCloser>;
// Connects or ends the process with the library's message.
RawConn rawConnect(const QString& conninfo);
// Runs a statement or ends the process with the server's message.
void execOrDie(pg_conn* c, const char* sql);

}  // namespace velorin::bench
