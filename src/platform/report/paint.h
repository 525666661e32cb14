#pragma once

#include "platform/report/prepared.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>

class QPrinter;

namespace velorin::report {

// Draws one prepared page with its top-left corner at `origin` (device pixels) and
// `pxPerMm` device pixels per millimetre. Fonts keep their point size on every device, so the
// painter must not carry a window or scale transform that would shrink them. `highlight` is
// the index of a text item to mark (a find hit), or -1.
void paintPage(QPainter& painter, const PreparedReport& report, int page, QPointF origin,
               double pxPerMm, int highlight = -1);

// The page size and orientation of a prepared report, without margins.
QPageLayout pageLayoutOf(const PreparedReport& report);

// A page drawn on white at `dpi` dots per inch.
QImage renderPage(const PreparedReport& report, int page, double dpi);

// Writes the report as PDF, the whole file or nothing; fonts are embedded. Throws ReportError
// naming the file when it cannot be written.
void writePdf(const PreparedReport& report, const QString& path, int dpi = 600);

// Draws pages [from, to] (0-based, inclusive; -1 for all) on a printer set to full page.
// `highlight` marks a text item on page `highlightPage`.
void printReport(const PreparedReport& report, QPrinter& printer, int from = -1, int to = -1,
                 int highlightPage = -1, int highlight = -1);

}  // namespace velorin::report
