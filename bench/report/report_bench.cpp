// The report engine on the shipped staff list: preparation, the preview and the PDF for
// 1,000 / 10,000 / 100,000 rows, and templates a new user may build that ask too much of it.
// Each case runs in a process of its own so that its peak is its own.
//   report_bench                 every case
//   report_bench rows N…         the staff list of N rows
//   report_bench hostile NAME…   objects | text | field | header
#include "benchutil.h"

#include "platform/report/engine/paint.h"
#include "platform/report/engine/report.h"
#include "platform/report/engine/reporterror.h"
#include "platform/report/preview/pageview.h"
#include "platform/report/preview/preview.h"
#include "reports/impressao.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace velorin;

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }
double mib(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Builds the same table for the same row count, so runs can be compared. Row 7, for example, gets
// the third name, "100007/7-MG", "MG-3000007" and 8 January 2019; the last column repeats the row
// count on every row.
report::TableDataSource staff(int rows) {
  report::TableDataSource src({QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("ctps"),
                               QStringLiteral("rgie"), QStringLiteral("data_cad"), QStringLiteral("total")});
  src.reserve(static_cast<size_t>(rows));
  static const char* const names[] = {"Ana Beatriz Conceição", "Bruno Henrique Araújo",
                                      "Maria das Graças Vasconcelos de Sá Cavalcanti Rodrigues",
                                      "João Pedro de Albuquerque", "Luís Otávio Ramos"};
  for (int i = 1; i <= rows; ++i)
    src.addRow({i, QString::fromUtf8(names[i % 5]), QStringLiteral("%1/%2-MG").arg(100000 + i).arg(i % 90),
                QStringLiteral("MG-%1").arg(3000000 + i), QDate(2019, 1, 1).addDays(i % 2000), qint64(rows)});
  return src;
}

// Parsed anew on each call, so a case can alter its template without touching another's.
report::Template staffTemplate() {
  return report::parseTemplate(reports::ModeloPadrao(1), QStringLiteral("Relservidores.lrf"));
}

// The reference points into t.bands, so inserting a band can leave it dangling. A template without
// such a band aborts the process.
report::Band& bandOf(report::Template& t, report::BandKind kind) {
  for (report::Band& b : t.bands)
    if (b.kind == kind) return b;
  std::abort();
}

// The largest pause between two progress calls while preparing: how long a click on
// "Cancelar" may wait for an answer.
struct Prepared {
  bool ok = false;
  // Text of the ReportError that ended the preparation; empty when none was thrown.
  QString refused;
  double ms = 0;
  double longestPauseMs = 0;
  long long heapBytes = 0;  // what the prepared pages hold
};

// Runs the preparation once with a timing callback attached. A ReportError becomes text in the
// result instead of leaving the function, so the caller can still print the times up to the
// refusal.
Prepared prepare(report::Report& r) {
  Prepared p;
  QElapsedTimer t, sinceLast;
  r.setProgress([&](int, int) {
    p.longestPauseMs = std::max(p.longestPauseMs, msSince(sinceLast));
    sinceLast.restart();
    return true;
  });
  const long long before = bench::currentHeap();
  t.start();
  // Must run before prepare(), because the first progress call already reads it.
  sinceLast.start();
  try {
    p.ok = r.prepare();
  } catch (const report::ReportError& e) {
    p.refused = e.text();
  }
  p.ms = msSince(t);
  // The stretch after the last progress call counts as a pause too; without a single call, the
  // pause is the whole run.
  p.longestPauseMs = std::max(p.longestPauseMs, msSince(sinceLast));
  p.heapBytes = bench::currentHeap() - before;
  // The callback refers to p and sinceLast, which end with this function, so it must not stay in
  // the report.
  r.setProgress({});
  return p;
}

// The preview opened on the prepared pages: time to the first page painted, the heap it adds,
// and the time to paint pages gone to at random.
struct Previewed {
  double openMs = 0;
  long long heapBytes = 0;     // all the preview adds, its window's pixels included
  long long windowBytes = 0;   // the window's pixels (the offscreen platform keeps them on the heap)
  long long pagingBytes = 0;   // what going through the pages added
  double paintMedianMs = 0, paintWorstMs = 0;
  int pagesPainted = 0;
  double findMissMs = 0;  // a text that is nowhere: every page searched
};

// Opens the dialog, paints a set of pages and searches the whole text, reading the heap while the
// dialog is still alive. At least five pages are painted, however small samples is.
Previewed preview(const report::PreparedReport& pages, int samples) {
  Previewed v;
  const long long before = bench::currentHeap();
  QElapsedTimer t;
  t.start();
  report::PreviewDialog dialog(pages, reports::TituloRelatorio());
  dialog.show();
  bench::waitExposed(dialog);
  // repaint() paints before it returns, so the time read next includes the painting.
  dialog.pageView()->viewport()->repaint();
  v.openMs = msSince(t);
  // Events still pending are handled before the heap is read, so that their allocations are not
  // counted as paging.
  QCoreApplication::processEvents();
  const QSize window = dialog.size() * dialog.devicePixelRatio();
  // Four bytes per device pixel: a 1000 x 800 window at ratio 1 counts as 3,200,000 bytes.
  v.windowBytes = static_cast<long long>(window.width()) * window.height() * 4;
  const long long shown = bench::currentHeap();
  std::vector<double> paints;
  // The start, the middle and the end come first, then random pages up to the sample count.
  std::vector<int> targets{1, 2, pages.pageCount() / 2, pages.pageCount() - 1, pages.pageCount()};
  // The fixed seed gives the same page sequence for the same page count. bounded(n) yields 0 to n
  // - 1, hence the 1 added for page numbers.
  QRandomGenerator random(42);
  while (static_cast<int>(targets.size()) < samples) targets.push_back(1 + random.bounded(pages.pageCount()));
  for (int page : targets) {
    t.restart();
    dialog.goToPage(page);
    dialog.pageView()->viewport()->repaint();
    paints.push_back(msSince(t));
  }
  t.restart();
  // A hit could end the search early and make the time meaningless, so it aborts.
  if (pages.find(QStringLiteral("texto que não está em lugar nenhum")).valid()) std::abort();
  v.findMissMs = msSince(t);
  v.heapBytes = bench::currentHeap() - before;
  // Includes what the search left on the heap as well as the page painting.
  v.pagingBytes = bench::currentHeap() - shown;
  v.pagesPainted = static_cast<int>(paints.size());
  std::sort(paints.begin(), paints.end());
  // With an even count this is the upper of the two middle values: of 40 samples, the 21st
  // smallest.
  v.paintMedianMs = paints[paints.size() / 2];
  v.paintWorstMs = paints.back();
  return v;
}

// Takes one staff list through preparation, preview and PDF in that order, all on the same
// prepared report. src is handed over by address and so is declared before r, which makes it
// outlive the report.
int runRows(int rows) {
  report::TableDataSource src = staff(rows);
  report::Report r;
  r.setTemplate(staffTemplate(), QStringLiteral("Relservidores.lrf"));
  r.setDataSource(QStringLiteral("frDBDataSet1"), &src);
  const Prepared p = prepare(r);
  const int pages = r.prepared().pageCount();
  const Previewed v = preview(r.prepared(), 40);

  QTemporaryDir dir;
  QElapsedTimer t;
  t.start();
  r.savePdf(dir.filePath(QStringLiteral("lista.pdf")));
  const double pdfS = msSince(t) / 1000;
  const long pdfKb = static_cast<long>(QFile(dir.filePath(QStringLiteral("lista.pdf"))).size() / 1024);

  std::printf("%7d rows %5d pages | prepare %7.1f ms (%7.0f rows/s) | preview open %5.1f ms, "
              "page painted median %4.1f ms, worst %4.1f ms (%d pages), find through all %6.1f ms | pdf %6.2f s (%4.0f pages/s, %6ld KiB)\n",
              rows, pages, p.ms, rows / (p.ms / 1000), v.openMs, v.paintMedianMs, v.paintWorstMs, v.pagesPainted, v.findMissMs, pdfS,
              pages / pdfS, pdfKb);
  // The window's pixels depend on the window's size, not on the report. With 40 MiB prepared and 6
  // MiB added, 4 of them pixels, the ratios are 46/40 = 1.15 and 42/40 = 1.05.
  const long long own = v.heapBytes - v.windowBytes;
  std::printf("%7s memory: prepared pages %6.1f MiB | preview adds %5.2f MiB (window pixels %4.2f, paging %4.2f) | "
              "(prepared + preview) / prepared %4.2f, without the window's pixels %4.2f (target <= 1.5) | peak %6.1f MiB\n",
              "", mib(p.heapBytes), mib(v.heapBytes), mib(v.windowBytes), mib(v.pagingBytes),
              static_cast<double>(p.heapBytes + v.heapBytes) / p.heapBytes,
              static_cast<double>(p.heapBytes + own) / p.heapBytes, mib(bench::peakHeap()));
  std::fflush(stdout);
  return 0;
}

// ---- templates that ask too much ----------------------------------------------------------

struct Hostile {
  const char* name;
  const char* what;
  // Called only when the case runs, so listing the cases for their names builds no template.
  std::function<report::Template()> build;
};

std::vector<Hostile> hostiles() {
  return {
      {"objects", "100,000 text objects in the data band",
       [] {
         report::Template t = staffTemplate();
         report::Band& data = bandOf(t, report::BandKind::MasterData);
         // A copy, not a reference: push_back below may move the objects in memory. x then cycles
         // through 0 to 159.
         report::ReportObject o = data.objects[1];
         for (int i = 0; i < 100000; ++i) {
           o.x = i % 160;
           data.objects.push_back(o);
         }
         return t;
       }},
      {"text", "a 200,000-character text that can grow in the data band",
       [] {
         report::Template t = staffTemplate();
         report::Band& data = bandOf(t, report::BandKind::MasterData);
         data.canGrow = true;
         report::ReportObject o = data.objects[1];
         o.wordWrap = true;
         o.width = 180;
         o.x = 0;
         QString text;
         while (text.size() < 200000) text += QStringLiteral("Texto longo que cresce sem parar. ");
         // The loop overshoots by part of a phrase: 5,883 phrases of 34 characters make 200,022,
         // cut here to exactly 200,000.
         o.text = text.left(200000);
         data.objects.push_back(o);
         return t;
       }},
      {"field", "a 200,000-character name on every row, in a text that can grow",
       [] {
         report::Template t = staffTemplate();
         report::Band& data = bandOf(t, report::BandKind::MasterData);
         // The template only lets the name wrap and the band grow; the long name itself comes from
         // the table runHostile() builds for this case.
         data.canGrow = true;
         for (report::ReportObject& o : data.objects)
           if (o.text == QLatin1String("[nome]")) o.wordWrap = true;
         return t;
       }},
      {"header", "a 5,000 mm group header that starts a new page",
       [] {
         report::Template t = staffTemplate();
         report::Band header;
         header.kind = report::BandKind::GroupHeader;
         // codigo differs on every row, so each row opens a group of its own and brings the tall
         // header again.
         header.groupField = QStringLiteral("codigo");
         header.height = 5000;
         header.startNewPage = true;
         header.keepWithData = true;
         report::ReportObject o = bandOf(t, report::BandKind::MasterData).objects[1];
         o.text = QStringLiteral("Grupo [codigo]");
         header.objects.push_back(o);
         for (auto it = t.bands.begin(); it != t.bands.end(); ++it)
           if (it->kind == report::BandKind::MasterData) {
             // Inserting invalidates the iterator, so the loop must stop right after it. The
             // header lands directly before the data band.
             t.bands.insert(it, header);
             break;
           }
         return t;
       }},
  };
}

// Prepares one case and prints either the refusal or the preview's times. A refusal is a result
// like any other, so the return value is 0 in both cases.
int runHostile(const Hostile& h) {
  constexpr int kRows = 10000;
  report::TableDataSource src = staff(kRows);
  // This case is matched by its name in hostiles(); renaming it there alone would bring back the
  // ordinary short names.
  if (std::string(h.name) == "field") {
    QString name;
    while (name.size() < 200000) name += QStringLiteral("Nome muito longo de servidor ");
    name.truncate(200000);
    report::TableDataSource big(src.fieldNames());
    for (int i = 1; i <= kRows; ++i) big.addRow({i, name, {}, {}, QDate(2020, 1, 1), qint64(kRows)});
    // Replaced before the report receives the address of src, so the report sees only the long
    // names.
    src = std::move(big);
  }
  report::Report r;
  r.setTemplate(h.build(), QStringLiteral("Relservidores.lrf"));
  r.setDataSource(QStringLiteral("frDBDataSet1"), &src);
  const Prepared p = prepare(r);
  std::printf("hostile %-8s %s, %d rows:\n", h.name, h.what, kRows);
  if (!p.refused.isEmpty()) {
    std::printf("         refused after %.1f ms (longest pause %.1f ms): %s\n", p.ms, p.longestPauseMs,
                p.refused.toUtf8().constData());
  } else {
    const Previewed v = preview(r.prepared(), 20);
    std::printf("         prepared %d pages in %.1f ms, longest pause %.1f ms | preview open %.1f ms, page painted "
                "median %.1f ms, worst %.1f ms, find through all %.1f ms\n",
                r.prepared().pageCount(), p.ms, p.longestPauseMs, v.openMs, v.paintMedianMs, v.paintWorstMs, v.findMissMs);
  }
  std::printf("         peak heap %.1f MiB (limit 1 GiB)\n", mib(bench::peakHeap()));
  std::fflush(stdout);
  return 0;
}

// Forks, runs the job in the child and waits for it, so jobs never overlap. The parent creates no
// QApplication; each child makes its own after the fork.
int inProcess(const std::function<int()>& job) {
  const pid_t pid = fork();
  if (pid == 0) {
    int argc = 1;
    char name[] = "report_bench";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Reset once the application exists, so the reported peak leaves out a higher one from
    // start-up.
    bench::resetPeakHeap();
    // _exit() skips destructors and does not flush stdio, which is why the jobs flush stdout
    // themselves before returning.
    _exit(job());
  }
  int st = 0;
  waitpid(pid, &st, 0);
  // A child ended by a signal, such as an abort, has no exit code and counts as 1, so the
  // remaining cases still run.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  std::vector<std::string> hostile;
  const std::string mode = argc > 1 ? argv[1] : "";
  for (int i = 2; i < argc; ++i) {
    if (mode == "rows") sizes.push_back(std::atoi(argv[i]));
    if (mode == "hostile") hostile.emplace_back(argv[i]);
  }
  // Without arguments, the three standard sizes and every case in hostiles() run.
  if (mode.empty()) {
    sizes = {1000, 10000, 100000};
    for (const Hostile& h : hostiles()) hostile.emplace_back(h.name);
  }
  int status = 0;
  // Exit codes are joined with a bitwise or, so one failed job keeps the status non-zero whatever
  // follows.
  for (int rows : sizes) status |= inProcess([rows] { return runRows(rows); });
  for (const std::string& name : hostile)
    for (const Hostile& h : hostiles())
      if (name == h.name) status |= inProcess([&h] { return runHostile(h); });
  return status;
}
