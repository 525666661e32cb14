/*
 * Counts the process's heap through its own malloc family, times functions and reduces the times
 * to medians and ratios, and supplies a synthetic photo and libpq helpers. In a comparison,
 * medianPair collects one time per side each turn, pairOf reduces them, and ratioText and verdict
 * print the result. The two heap counters are the only shared state, so resetPeakHeap goes before
 * the work whose peak is wanted. The connection and statement helpers end the process on failure,
 * so their callers get no error to check.
 */
#include "benchutil.h"

#include <libpq-fe.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <malloc.h>

// Heap accounting: every allocation of the process goes through these wrappers, which keep the
// bytes in use and their peak. Exact where RSS is not (freed pages, mmap thresholds).
extern "C" {
// glibc's own entry points: calling malloc or free by name inside the wrappers would recurse.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

// fetch_add returns the old total, so delta is added again. A failed exchange reloads peak: with
// now at 120 and another thread's peak already 130, the loop stops and 130 stays.
void account(long long delta) {
  const long long now = g_inUse.fetch_add(delta, std::memory_order_relaxed) + delta;
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
// The usable size can exceed the size asked for, but it reads the same at allocation and at free,
// so the two cancel out.
long long sizeOf(void* p) { return p ? static_cast<long long>(malloc_usable_size(p)) : 0; }
}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  account(sizeOf(p));
  return p;
}
void* calloc(size_t n, size_t m) {
  void* p = __libc_calloc(n, m);
  account(sizeOf(p));
  return p;
}
void* realloc(void* old, size_t n) {
  // Read first, because the old block may be gone after the call. A failed growth leaves that
  // block alive, so the total then stays as it was.
  const long long before = sizeOf(old);
  void* p = __libc_realloc(old, n);
  if (p || n == 0) account(sizeOf(p) - before);
  return p;
}
void free(void* p) {
  // The size must be read while the block still exists.
  account(-sizeOf(p));
  __libc_free(p);
}
void* memalign(size_t a, size_t n) {
  void* p = __libc_memalign(a, n);
  account(sizeOf(p));
  return p;
}
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  *out = memalign(a, n);
  return *out ? 0 : 12;
}
}

namespace velorin::bench {

namespace {

double elapsedMs(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Works on a copy, so the caller's turn order survives the sort. An even count takes the upper
// middle: index 2 of four.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long long statusField(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray k(key);
  for (const QByteArray& line : f.readAll().split('\n')) {
    // "VmRSS:  1234 kB" loses its key, keeps the word 1234 and gives 1263616 bytes.
    if (line.startsWith(k)) return line.mid(k.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return 0;
}

}  // namespace

Spread spreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

// Pairs times by turn, skipping turns whose raw time is 0. Ours {2, 6, 3} over raw {1, 2, 3} gives
// 2, 3, 1, a median of 2, while ratio() gives 3 / 2 = 1.5.
Spread Pair::ratios() const {
  std::vector<double> r;
  for (size_t i = 0; i < oursRuns.size() && i < rawRuns.size(); ++i)
    if (rawRuns[i] > 0) r.push_back(oursRuns[i] / rawRuns[i]);
  return spreadOf(std::move(r));
}

Pair pairOf(std::vector<double> ours, std::vector<double> raw) {
  Pair p;
  p.ours = median(ours);
  p.raw = median(raw);
  p.oursRuns = std::move(ours);
  p.rawRuns = std::move(raw);
  return p;
}

std::string ratioText(const Pair& p) {
  const Spread s = p.ratios();
  char text[64];
  std::snprintf(text, sizeof text, "%6.3f [%5.3f %5.3f %5.3f]", p.ratio(), s.min, s.median, s.max);
  return text;
}

std::string verdict(double ratio, double bound) {
  char text[32];
  // Compares the unrounded ratio: 1.1504 prints as 1.150 in ratioText yet misses a bound of 1.15.
  std::snprintf(text, sizeof text, "<= %.2f %s", bound, ratio <= bound ? "ok" : "MISSED");
  return text;
}

Pair medianPair(int runs, const std::function<void()>& ours, const std::function<void()>& raw) {
  std::vector<double> a, b;
  ours();  // warm both paths once
  raw();
  for (int i = 0; i < runs; ++i) {
    // The order alternates so that neither side always runs on caches the other has just warmed.
    // With the warm-up, each function is called runs + 1 times.
    if (i % 2 == 0) {
      a.push_back(elapsedMs(ours));
      b.push_back(elapsedMs(raw));
    } else {
      b.push_back(elapsedMs(raw));
      a.push_back(elapsedMs(ours));
    }
  }
  return pairOf(std::move(a), std::move(b));
}

double medianMs(int runs, const std::function<void()>& f) {
  std::vector<double> v;
  for (int i = 0; i < runs; ++i) v.push_back(elapsedMs(f));
  return median(v);
}

// The peak restarts from the bytes now in use, not from 0.
void resetPeakHeap() { g_peak.store(g_inUse.load()); }
long long currentHeap() { return g_inUse.load(); }
long long peakHeap() { return g_peak.load(); }

long long currentRss() { return statusField("VmRSS:"); }

QByteArray cameraPhoto(int width, int height, qsizetype bytes) {
  QImage img(width, height, QImage::Format_RGB32);
  // A fixed seed gives the same pixels on every run.
  QRandomGenerator rng(42);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const int grao = static_cast<int>(rng.bounded(48));
      line[x] = qRgb((x / 16 + grao) & 0xFF, (y / 12 + grao) & 0xFF, ((x + y) / 28 + grao) & 0xFF);
    }
  }
  QByteArray jpeg;
  // Stops at the first quality that is large enough; the result at 100 is returned whatever its
  // size.
  for (int quality = 70; quality <= 100 && jpeg.size() < bytes; quality += 2) {
    jpeg.clear();
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", quality);
  }
  return jpeg;
}

void waitExposed(QWidget& window) {
  QElapsedTimer t;
  t.start();
  // The native handle may not exist yet, hence the null test. After 5 s it returns even if the
  // window is not exposed.
  while (!(window.windowHandle() && window.windowHandle()->isExposed()) && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString benchConninfo() {
  const QString conninfo = QProcessEnvironment::systemEnvironment().value(QStringLiteral("VELORIN_BENCH_CONNINFO"));
  if (conninfo.isEmpty()) {
    std::fprintf(stderr, "VELORIN_BENCH_CONNINFO is not set (run bench/run.sh)\n");
    std::exit(2);
  }
  return conninfo;
}

void PgConnCloser::operator()(pg_conn* c) const { PQfinish(c); }

RawConn rawConnect(const QString& conninfo) {
  RawConn c(PQconnectdb(conninfo.toUtf8().constData()));
  if (PQstatus(c.get()) != CONNECTION_OK) {
    std::fprintf(stderr, "%s", PQerrorMessage(c.get()));
    std::exit(1);
  }
  return c;
}

void execOrDie(pg_conn* c, const char* sql) {
  PGresult* r = PQexec(c, sql);
  // A select ends in TUPLES_OK, a statement without rows in COMMAND_OK.
  if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s\n%s", sql, PQerrorMessage(c));
    std::exit(1);
  }
  PQclear(r);
}

void settle(pg_conn* c, const char* table) {
  // Sent alone, since VACUUM cannot run inside a transaction block. The table name goes in
  // unquoted.
  execOrDie(c, QByteArray("vacuum analyze ").append(table).constData());
}

}  // namespace velorin::bench
