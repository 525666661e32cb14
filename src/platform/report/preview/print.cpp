/*
 * Prints a range of a report's pages through one painter, asking the progress callback after each
 * page whether to go on.
 */
#include "platform/report/preview/print.h"

#include "platform/report/engine/reporterror.h"

#include <QPainter>
#include <QPrinter>

namespace velorin::report {

bool printReport(const PreparedReport& report, QPrinter& printer, int from, int to, const PageProgress& progress) {
  // Returns before the painter starts, so an empty report sends no job.
  if (report.pageCount() == 0) return true;
  // With 10 pages, -1 and -1 become 0 and 9.
  if (from < 0) from = 0;
  if (to < 0 || to >= report.pageCount()) to = report.pageCount() - 1;
  printer.setFullPage(true);
  QPainter p;
  if (!p.begin(&printer)) throw ReportError(QStringLiteral("Não foi possível iniciar a impressão."));
  // Dots per inch over 25.4 mm: 600 gives about 23.6 pixels per mm.
  const double pxPerMm = printer.resolution() / 25.4;
  // Full page: the painter's origin is the paper's corner.
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  const QRectF pageRect = printer.pageRect(QPrinter::DevicePixel);
  const QPointF origin = paper.topLeft() - pageRect.topLeft();
  const int total = to - from + 1;
  for (int i = from; i <= to; ++i) {
    // Only between pages, or a blank sheet would come out.
    if (i > from) printer.newPage();
    paintPage(p, report, i, origin, pxPerMm);
    if (progress && !progress(i - from + 1, total)) {
      printer.abort();
      p.end();
      return false;
    }
  }
  p.end();
  return true;
}

}  // namespace velorin::report
