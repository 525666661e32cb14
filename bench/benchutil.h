#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct pg_conn;
class QWidget;

namespace velorin::bench {

// The least, the median and the greatest of a run's figures.
struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};
Spread spreadOf(std::vector<double> values);

// Wall times in milliseconds of `runs` calls of each function, interleaved so that both see the
// same machine state: the medians, and each turn's pair.
struct Pair {
  double ours = 0;
  double raw = 0;
  std::vector<double> oursRuns, rawRuns;
  // The goal's figure: the median of ours over the median of raw.
  double ratio() const { return raw > 0 ? ours / raw : 0; }
  // How the turns spread: each turn's ours over the same turn's raw.
  Spread ratios() const;
};
Pair medianPair(int runs, const std::function<void()>& ours, const std::function<void()>& raw);
// A pair from times taken elsewhere, turn by turn.
Pair pairOf(std::vector<double> ours, std::vector<double> raw);

// "1.234 [1.101 1.230 1.402]": the ratio, then the least, median and greatest of the turns'.
std::string ratioText(const Pair& p);
// The pass/fail word of a goal "ratio <= bound": "<= 1.30 ok" or "<= 1.30 MISSED".
std::string verdict(double ratio, double bound);

double medianMs(int runs, const std::function<void()>& f);

// Heap bytes in use and their peak since the last reset (every malloc of the process).
void resetPeakHeap();
long long currentHeap();
long long peakHeap();
// Resident set size in bytes (Linux).
long long currentRss();

// A photo as a camera gives it: a JPEG of width × height of at least `bytes` (smooth shades with
// grain, the quality raised until it is that large).
QByteArray cameraPhoto(int width, int height, qsizetype bytes);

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
// A table just filled, made as a running server keeps it (autovacuum would, within a minute):
// vacuumed, so that a trigram index has no pending entries to read through and index-only scans
// see every page visible, and analysed, so that the planner knows its rows.
void settle(pg_conn* c, const char* table);

}  // namespace velorin::bench
