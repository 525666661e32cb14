/*
 * Draws prepared pages, whose items are placed in millimetres, onto an image, a PDF or a printer.
 * renderPage, writePdf and printReport each set up their device, work out its pixels per
 * millimetre and leave the drawing to paintPage. Fonts are sized in points, so the device's own
 * resolution decides how large letters come out, and it must agree with the scale passed for the
 * rectangles. Items are drawn in list order, later ones over earlier ones, with their looks taken
 * from the style and image tables the whole report shares.
 */
#include "platform/report/paint.h"

#include "platform/report/reporterror.h"

#include <QFontMetricsF>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>
#include <memory>

namespace velorin::report {
namespace {

// Must match the padding used when the lines were broken, or lines that fitted then would run past
// the box here.
constexpr double kPadX = 0.6;  // as laid out
constexpr double kPadY = 0.2;

// Justify takes the default branch and is drawn flush left. There is no vertical flag because
// paintPage works out the y of each line itself.
int alignFlags(HAlign a) {
  switch (a) {
    case HAlign::Center: return Qt::AlignHCenter;
    case HAlign::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

void drawFrame(QPainter& p, const QRectF& r, const Frame& f, double pxPerMm) {
  if (!f.any() || f.width <= 0) return;
  // Never thinner than half a pixel, so hairlines survive low resolutions: 0.2 mm at 48 dpi is
  // about 0.38 px and is drawn as 0.5.
  QPen pen(f.color, std::max(0.5, f.width * pxPerMm));
  // Square caps reach half a pen width past each end, which fills the corner where two sides meet.
  pen.setCapStyle(Qt::SquareCap);
  p.setPen(pen);
  if (f.left) p.drawLine(r.topLeft(), r.bottomLeft());
  if (f.top) p.drawLine(r.topLeft(), r.topRight());
  if (f.right) p.drawLine(r.topRight(), r.bottomRight());
  if (f.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

}  // namespace

// An index outside the report draws nothing, so renderPage then returns a plain white page. The
// style and image indices of the items are used unchecked and must be valid for this report.
void paintPage(QPainter& p, const PreparedReport& report, int pageIndex, QPointF origin,
               double pxPerMm, int highlight) {
  if (pageIndex < 0 || pageIndex >= report.pageCount()) return;
  const PreparedPage& page = report.pages[static_cast<size_t>(pageIndex)];
  // Keeps the sign of width and height: a line item with a negative height still runs upwards.
  auto toPx = [&](const QRectF& mm) {
    return QRectF(origin.x() + mm.x() * pxPerMm, origin.y() + mm.y() * pxPerMm,
                  mm.width() * pxPerMm, mm.height() * pxPerMm);
  };
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The font and its metrics are rebuilt only when the style changes from one text to the next.
  // The inner save and restore pairs start after setFont, so a restore brings back this same font.
  int fontStyle = -1;
  std::unique_ptr<QFontMetricsF> fm;
  for (size_t i = 0; i < page.items.size(); ++i) {
    const DisplayItem& item = page.items[i];
    const ItemStyle& st = report.styles[static_cast<size_t>(item.style)];
    const QRectF r = toPx(item.rect);
    switch (item.kind) {
      case DisplayItem::Kind::Text: {
        if (st.fill.isValid()) p.fillRect(r, st.fill);
        // Painted over the fill but under the letters, which stay readable. Only text items are
        // marked.
        if (static_cast<int>(i) == highlight) p.fillRect(r, QColor(255, 210, 0, 150));
        if (!item.text.isEmpty()) {
          if (fontStyle != item.style) {
            p.setFont(st.font);
            fm = std::make_unique<QFontMetricsF>(st.font, p.device());
            fontStyle = item.style;
          }
          p.setPen(st.color);
          const QStringList lines = item.text.split(QLatin1Char('\n'));
          const double lh = fm->lineSpacing();
          const double padX = kPadX * pxPerMm, padY = kPadY * pxPerMm;
          const QRectF inner = r.adjusted(padX, padY, -padX, -padY);
          const double block = lh * static_cast<double>(lines.size());
          double y = inner.top();
          if (st.valign == VAlign::Middle) y = inner.top() + (inner.height() - block) / 2;
          else if (st.valign == VAlign::Bottom) y = inner.bottom() - block;
          // Text taller than its box starts at the top whatever its alignment, so that the first
          // lines are the ones seen.
          if (block > inner.height()) y = inner.top();
          // Clipping is set only where text would leave the box; the half pixel absorbs rounding.
          const bool tall = y + block > r.bottom() + 0.5;
          if (tall) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
          }
          for (const QString& line : lines) {
            if (y >= r.bottom()) break;
            const QRectF lineRect(inner.left(), y, inner.width(), lh);
            // A line may use up the padding on one side before it counts as too wide:
            // left-aligned, it then ends exactly at the box's right edge. When the block is tall
            // the clip is already set, so none is added per line.
            const bool wide = fm->horizontalAdvance(line) > inner.width() + padX;
            if (wide && !tall) {
              p.save();
              p.setClipRect(r, Qt::IntersectClip);
            }
            p.drawText(lineRect, alignFlags(st.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, line);
            if (wide && !tall) p.restore();
            y += lh;
          }
          if (tall) p.restore();
        }
        drawFrame(p, r, st.frame, pxPerMm);
        break;
      }
      case DisplayItem::Kind::Image: {
        if (st.fill.isValid()) p.fillRect(r, st.fill);
        const QImage& image = report.images[static_cast<size_t>(item.image)];
        QRectF target = r;
        if (st.keepAspect && !image.isNull()) {
          // A 400x300 picture in a 40x40 box becomes 40x30 and, centred, leaves 5 above and below.
          // The frame further down still follows the box, not the picture.
          QSizeF size = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
          target = QRectF(r.topLeft(), size);
          if (st.center)
            target.moveCenter(r.center());
        }
        p.drawImage(target, image);
        drawFrame(p, r, st.frame, pxPerMm);
        break;
      }
      case DisplayItem::Kind::Line: {
        if (st.lineWidth <= 0) break;
        QPen pen(st.color, std::max(0.5, st.lineWidth * pxPerMm));
        // Flat caps end the line exactly at its two points.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
      }
      case DisplayItem::Kind::Rect: {
        if (st.fill.isValid()) p.fillRect(r, st.fill);
        if (st.lineWidth > 0) {
          QPen pen(st.color, std::max(0.5, st.lineWidth * pxPerMm));
          pen.setJoinStyle(Qt::MiterJoin);
          p.setPen(pen);
          // A brush left set by the caller would otherwise fill the rectangle.
          p.setBrush(Qt::NoBrush);
          p.drawRect(r);
        }
        drawFrame(p, r, st.frame, pxPerMm);
        break;
      }
    }
  }
  p.restore();
}

QPageLayout pageLayoutOf(const PreparedReport& report) {
  const double w = report.pageWidth, h = report.pageHeight;
  // QPageSize is given the portrait size and the orientation turns it: a 297x210 page becomes
  // 210x297 with Landscape. Margins are zero because item positions count from the page's corner.
  const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter);
  return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QImage renderPage(const PreparedReport& report, int page, double dpi) {
  const double pxPerMm = dpi / 25.4;
  // A 210x297 mm page at 96 dpi gives 794x1123 pixels.
  QImage image(static_cast<int>(std::lround(report.pageWidth * pxPerMm)),
               static_cast<int>(std::lround(report.pageHeight * pxPerMm)), QImage::Format_RGB32);
  // Without the image's own resolution, point-sized fonts would not follow `dpi` while the
  // rectangles did.
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  image.fill(Qt::white);
  QPainter p(&image);
  paintPage(p, report, page, QPointF(0, 0), pxPerMm);
  return image;
}

void writePdf(const PreparedReport& report, const QString& path, int dpi) {
  // QSaveFile writes to a temporary file until commit, so a throw before that leaves an existing
  // file at `path` as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw ReportError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
  {
    QPdfWriter writer(&file);
    writer.setResolution(dpi);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Velorin"));
    writer.setPageLayout(pageLayoutOf(report));
    QPainter p;
    if (!p.begin(&writer))
      throw ReportError(QStringLiteral("Não foi possível gravar o arquivo %1").arg(path));
    const double pxPerMm = writer.resolution() / 25.4;
    for (int i = 0; i < report.pageCount(); ++i) {
      // begin has already opened the first page, so three pages need only two newPage calls.
      if (i > 0) writer.newPage();
      paintPage(p, report, i, QPointF(0, 0), pxPerMm);
    }
    // An empty report still makes a one-page document.
    p.end();
  }
  if (!file.commit())
    throw ReportError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
}

// Out-of-range bounds are pulled in: with 5 pages, from -1 to 9 prints pages 0 to 4. An empty
// report returns before a print job is begun.
void printReport(const PreparedReport& report, QPrinter& printer, int from, int to,
                 int highlightPage, int highlight) {
  if (report.pageCount() == 0) return;
  if (from < 0) from = 0;
  if (to < 0 || to >= report.pageCount()) to = report.pageCount() - 1;
  printer.setFullPage(true);
  QPainter p;
  if (!p.begin(&printer)) throw ReportError(QStringLiteral("Não foi possível iniciar a impressão."));
  const double pxPerMm = printer.resolution() / 25.4;
  // Full page: the painter's origin is the paper's corner.
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  const QRectF pageRect = printer.pageRect(QPrinter::DevicePixel);
  // Zero when both rectangles share a corner; if the page area starts 100 px inside the paper, the
  // origin becomes -100 and the page still lines up with the paper.
  const QPointF origin = paper.topLeft() - pageRect.topLeft();
  for (int i = from; i <= to; ++i) {
    if (i > from) printer.newPage();
    paintPage(p, report, i, origin, pxPerMm, i == highlightPage ? highlight : -1);
  }
  p.end();
}

}  // namespace velorin::report
