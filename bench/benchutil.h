#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <vector>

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

// Connection string: VELORIN_BENCH_CONNINFO.
QString benchConninfo();

}  // namespace velorin::bench
