#pragma once

#include "platform/report/engine/prepared.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>

#include <functional>

namespace velorin::report {

// Told after each page drawn for a printer or a file, with the pages done and the pages in
// the job; returning false stops the job.
using PageProgress = std::function<bool(int done, int total)>;

// Draws one prepared page with its top-left corner at `origin` (device pixels) and
// `pxPerMm` device pixels per millimetre. Fonts keep their point size on every device, so the
// painter must not carry a window or scale transform that would shrink them. `highlight` is
// the index of a text item to mark (a find hit), or -1. Items wholly outside `area` (mm; empty:
// the whole page) are skipped, so that a view can draw the strip it shows.
void paintPage(QPainter& painter, const PreparedReport& report, int page, QPointF origin,
               double pxPerMm, int highlight = -1, const QRectF& area = {});

// The page size and orientation of a prepared report, without margins.
QPageLayout pageLayoutOf(const PreparedReport& report);

// A page drawn on white at `dpi` dots per inch.
QImage renderPage(const PreparedReport& report, int page, double dpi);

// Writes the report as PDF, the whole file or nothing; fonts are embedded. Throws ReportError
// naming the file when it cannot be written. False when `progress` stopped it: no file then.
bool writePdf(const PreparedReport& report, const QString& path, int dpi = 600, const PageProgress& progress = {});

}  // namespace velorin::report
