/*
 * Draws prepared pages with a QPainter, onto a screen, an image or a PDF. Items carry millimetre
 * rectangles and lines already broken by the layout, so painting only scales them and aligns the
 * text. paintPage() does the drawing for both renderPage() and writePdf(), which differ in the
 * device and resolution they set up. Within a page the font and text pen are remembered between
 * items, so code that sets another pen must mark the remembered one as stale.
 */
#include "platform/report/engine/paint.h"

#include "platform/files/wholefile.h"
#include "platform/report/engine/reporterror.h"

#include <QFontMetricsF>
#include <QPdfWriter>

#include <cmath>
#include <memory>
#include <vector>

namespace velorin::report {
namespace {

constexpr double kPadX = kTextPadX;
constexpr double kPadY = kTextPadY;

void drawFrame(QPainter& p, const QRectF& r, const Frame& f, double pxPerMm) {
  if (!f.any() || f.width <= 0) return;
  QPen pen(f.color, std::max(0.5, f.width * pxPerMm));
  // Square caps reach past the line ends, so that two sides close the corner where they meet.
  pen.setCapStyle(Qt::SquareCap);
  p.setPen(pen);
  if (f.left) p.drawLine(r.topLeft(), r.bottomLeft());
  if (f.top) p.drawLine(r.topLeft(), r.topRight());
  if (f.right) p.drawLine(r.topRight(), r.bottomRight());
  if (f.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

}  // namespace

namespace {

// Font and metrics of each style on the device being painted, built on first use.
struct StyleCache {
  std::vector<std::unique_ptr<QFontMetricsF>> metrics;
  // Metrics are indexed by style number and tied to the device of the first call, so a cache
  // serves one report on one device. paintPage() makes a new one for each call.
  const QFontMetricsF& get(const PreparedReport& report, int style, QPaintDevice* device) {
    if (metrics.size() != report.styles.size()) metrics.resize(report.styles.size());
    auto& m = metrics[static_cast<size_t>(style)];
    if (!m) m = std::make_unique<QFontMetricsF>(report.styles[static_cast<size_t>(style)].font, device);
    return *m;
  }
};

void paintText(QPainter& p, const DisplayItem& item, const ItemStyle& st, const QFontMetricsF& fm, const QRectF& r,
               double pxPerMm) {
  const double lh = fm.lineSpacing();
  const double padX = kPadX * pxPerMm, padY = kPadY * pxPerMm;
  const QRectF inner = r.adjusted(padX, padY, -padX, -padY);
  const bool single = !item.text.contains(QLatin1Char('\n'));
  const QStringList lines = single ? QStringList{item.text} : item.text.split(QLatin1Char('\n'));
  const double block = lh * static_cast<double>(lines.size());
  double y = inner.top();
  // A block taller than the box starts at the top whatever its alignment, so its first lines are
  // the ones seen. In the middle, 24 px of text in 40 px starts 8 px down.
  if (block <= inner.height()) {
    if (st.valign == VAlign::Middle) y = inner.top() + (inner.height() - block) / 2;
    else if (st.valign == VAlign::Bottom) y = inner.bottom() - block;
  }
  // Only text that does not fit its rectangle is clipped: clipping is costly on PDF and print.
  bool clip = y + block > r.bottom() + 0.5;
  std::vector<double> widths(lines.size());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // A single line reuses the width measured by the layout, scaled to pixels; a negative width
    // means it was not measured.
    widths[static_cast<size_t>(i)] = single && item.textWidth >= 0 ? item.textWidth * pxPerMm : fm.horizontalAdvance(lines[i]);
    // A line may run into the right padding by one padX before it counts as too wide.
    if (widths[static_cast<size_t>(i)] > inner.width() + padX) clip = true;
  }
  if (clip) {
    p.save();
    // Intersecting keeps any clip the caller has already set on the painter.
    p.setClipRect(r, Qt::IntersectClip);
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (y >= r.bottom()) break;
    const double w = widths[static_cast<size_t>(i)];
    double x = inner.left();
    if (st.align == HAlign::Right) x = inner.right() - w;
    else if (st.align == HAlign::Center) x = inner.left() + (inner.width() - w) / 2;
    // A line wider than its box starts at the box's left edge.
    if (w > inner.width()) x = inner.left();
    // drawText() at a point expects the baseline, so the ascent is added to the top of the line.
    p.drawText(QPointF(x, y + fm.ascent()), lines[i]);
    y += lh;
  }
  if (clip) p.restore();
}

}  // namespace

// `origin` and the drawing are in device pixels, while `area` is in page millimetres like the item
// rectangles. An empty area paints the whole page, and a page index out of range paints nothing.
void paintPage(QPainter& p, const PreparedReport& report, int pageIndex, QPointF origin,
               double pxPerMm, int highlight, const QRectF& area) {
  if (pageIndex < 0 || pageIndex >= report.pageCount()) return;
  const PreparedPage& page = report.pages[static_cast<size_t>(pageIndex)];
  auto toPx = [&](const QRectF& mm) {
    return QRectF(origin.x() + mm.x() * pxPerMm, origin.y() + mm.y() * pxPerMm,
                  mm.width() * pxPerMm, mm.height() * pxPerMm);
  };
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  StyleCache cache;
  const QFont* currentFont = nullptr;
  QColor currentPen;
  for (size_t i = 0; i < page.items.size(); ++i) {
    const DisplayItem& item = page.items[i];
    // Lines can have negative or zero extents: normalizing and widening by 1 mm lets them
    // intersect, and also leaves room for pen width.
    if (!area.isEmpty() && !area.intersects(item.rect.normalized().adjusted(-1, -1, 1, 1))) continue;
    const ItemStyle& st = report.styles[static_cast<size_t>(item.style)];
    const QRectF r = toPx(item.rect);
    switch (item.kind) {
      case DisplayItem::Kind::Text: {
        if (st.fill.isValid()) p.fillRect(r, st.fill);
        if (static_cast<int>(i) == highlight) p.fillRect(r, QColor(255, 210, 0, 150));
        if (!item.text.isEmpty()) {
          if (!currentFont || !(*currentFont == st.font)) {
            p.setFont(st.font);
            currentFont = &st.font;
          }
          if (currentPen != st.color || p.pen().style() != Qt::SolidLine || p.pen().widthF() > 1.5) {
            p.setPen(QPen(st.color));
            currentPen = st.color;
          }
          paintText(p, item, st, cache.get(report, item.style, p.device()), r, pxPerMm);
        }
        if (st.frame.any()) {
          drawFrame(p, r, st.frame, pxPerMm);
          // The frame has changed the painter's pen; an invalid colour here makes the next text
          // set its own again.
          currentPen = QColor();
        }
        break;
      }
      case DisplayItem::Kind::Image: {
        if (st.fill.isValid()) p.fillRect(r, st.fill);
        const QImage& image = report.images[static_cast<size_t>(item.image)];
        QRectF target = r;
        if (st.keepAspect && !image.isNull()) {
          // A 400 x 300 image in a 100 x 100 box becomes 100 x 75, and centring it moves it down
          // by 12.5.
          QSizeF size = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
          target = QRectF(r.topLeft(), size);
          if (st.center)
            target.moveCenter(r.center());
        }
        p.drawImage(target, image);
        drawFrame(p, r, st.frame, pxPerMm);
        currentPen = QColor();
        break;
      }
      case DisplayItem::Kind::Line: {
        if (st.lineWidth <= 0) break;
        QPen pen(st.color, std::max(0.5, st.lineWidth * pxPerMm));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        currentPen = QColor();
        // Corner to corner, so the signs of the width and height give the direction of the slope.
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
      }
      case DisplayItem::Kind::Rect: {
        if (st.fill.isValid()) p.fillRect(r, st.fill);
        if (st.lineWidth > 0) {
          QPen pen(st.color, std::max(0.5, st.lineWidth * pxPerMm));
          pen.setJoinStyle(Qt::MiterJoin);
          p.setPen(pen);
          p.setBrush(Qt::NoBrush);
          p.drawRect(r);
        }
        drawFrame(p, r, st.frame, pxPerMm);
        currentPen = QColor();
        break;
      }
    }
  }
  p.restore();
}

QPageLayout pageLayoutOf(const PreparedReport& report) {
  const double w = report.pageWidth, h = report.pageHeight;
  // The size is given upright and the orientation turns it: a 297 x 210 page becomes 210 x 297 in
  // landscape. Margins are zero because the item positions already include them.
  const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter);
  return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QImage renderPage(const PreparedReport& report, int page, double dpi) {
  const double pxPerMm = dpi / 25.4;
  // At 96 dpi a 210 x 297 mm page gives 794 x 1123 pixels.
  QImage image(static_cast<int>(std::lround(report.pageWidth * pxPerMm)),
               static_cast<int>(std::lround(report.pageHeight * pxPerMm)), QImage::Format_RGB32);
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  // Set before the painter starts, since fonts sized in points follow the image's resolution.
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  image.fill(Qt::white);
  QPainter p(&image);
  paintPage(p, report, page, QPointF(0, 0), pxPerMm);
  return image;
}

// Returns false when the callback cancels; file errors come out as ReportError.
bool writePdf(const PreparedReport& report, const QString& path, int dpi, const PageProgress& progress) {
  try {
    files::AtomicFile file(path);
    file.open();
    {
      // This inner block destroys the painter and the writer before commit(), so the PDF is
      // completely written by then.
      QPdfWriter writer(&file.device());
      writer.setResolution(dpi);
      writer.setTitle(report.title);
      writer.setCreator(QStringLiteral("Velorin"));
      writer.setPageLayout(pageLayoutOf(report));
      QPainter p;
      if (!p.begin(&writer)) throw files::FileError(files::FileError::Step::Write, path, QString());
      const double pxPerMm = writer.resolution() / 25.4;
      for (int i = 0; i < report.pageCount(); ++i) {
        // The writer begins with a page already open, so the first one needs no newPage().
        if (i > 0) writer.newPage();
        paintPage(p, report, i, QPointF(0, 0), pxPerMm);
        if (progress && !progress(i + 1, report.pageCount())) {
          // The painter must finish with the writer before the file under it is cancelled.
          p.end();
          file.cancel();
          return false;
        }
      }
      // An empty report still makes a one-page document.
      p.end();
    }
    file.commit();
  } catch (const files::FileError& e) {
    throw ReportError(e);
  }
  return true;
}

}  // namespace velorin::report
