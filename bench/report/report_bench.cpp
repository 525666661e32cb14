// Prepares the shipped staff list for 1,000 / 10,000 / 100,000 rows, opens the preview and
// saves the PDF; prints rows and pages per second and the peak memory of each size. Each size
// runs in a process of its own so that its peak is its own.
//   report_bench [rows…]
#include "platform/report/engine/paint.h"
#include "platform/report/preview/preview.h"
#include "platform/report/engine/report.h"
#include "reports/Uimpressao.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace velorin;

long statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').value(0).toLong();
  return -1;
}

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

int runOne(int rows) {
  int argc = 1;
  char name[] = "report_bench";
  char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  report::TableDataSource src = staff(rows);
  const long dataKb = statusKb("VmRSS:");
  report::Report r;
  r.setTemplate(report::parseTemplate(reports::ModeloPadrao(1), QStringLiteral("Relservidores.lrf")),
                QStringLiteral("Relservidores.lrf"));
  r.setDataSource(QStringLiteral("frDBDataSet1"), &src);

  QElapsedTimer t;
  t.start();
  r.prepare();
  const double prepareS = static_cast<double>(t.nsecsElapsed()) / 1e9;
  const int pages = r.prepared().pageCount();

  // The first preview page: the preview window built and shown with every page drawn.
  t.restart();
  double previewS = -1;
  if (rows <= 10000) {
    report::PreviewDialog preview(r.prepared(), reports::TituloRelatorio());
    preview.show();
    QCoreApplication::processEvents();
    previewS = static_cast<double>(t.nsecsElapsed()) / 1e9;
  }

  QTemporaryDir dir;
  t.restart();
  r.savePdf(dir.filePath(QStringLiteral("lista.pdf")));
  const double pdfS = static_cast<double>(t.nsecsElapsed()) / 1e9;
  const long pdfKb = static_cast<long>(QFile(dir.filePath(QStringLiteral("lista.pdf"))).size() / 1024);
  const long peakKb = statusKb("VmHWM:");

  std::printf("%8d rows %6d pages | prepare %7.3f s (%9.0f rows/s, %7.0f pages/s) | preview %s | "
              "pdf %7.3f s (%6.0f pages/s, %6ld KiB) | peak %6.1f MiB (data %6.1f MiB)\n",
              rows, pages, prepareS, rows / prepareS, pages / prepareS,
              previewS < 0 ? "   -   " : QByteArray::number(prepareS + previewS, 'f', 3).append(" s").constData(),
              pdfS, pages / pdfS, pdfKb, peakKb / 1024.0, dataKb / 1024.0);
  if (rows == 10000)
    std::printf("         10,000 rows to the first preview page: %.3f s (target under 1 s)\n", prepareS + previewS);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  int status = 0;
  for (int rows : sizes) {
    const pid_t pid = fork();
    if (pid == 0) _exit(runOne(rows));
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) status = 1;
  }
  return status;
}
