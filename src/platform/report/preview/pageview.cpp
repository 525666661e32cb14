/*
 * A scrolling view of a prepared report, with the pages stacked in one column. Positions are kept
 * in content pixels, derived from the zoom and the rounded page size; subtracting the scroll bar
 * values turns them into viewport positions. Zooming, resizing and jumping to a page or a find hit
 * all end in moving the scroll bars, and painting draws just the exposed strip. While code moves
 * the bars, m_scrolling is set so that scrollContentsBy does not pick the current page; scrolling
 * by the user does pick it.
 */
#include "platform/report/preview/pageview.h"

#include "platform/report/engine/paint.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velorin::report {
namespace {

constexpr int kMargin = 16;  // around the pages, in pixels
constexpr int kGap = 16;     // between two pages
constexpr double kWheelStep = 1.25;
const QColor kBackground(0x80, 0x80, 0x80);
const QColor kShadow(0x50, 0x50, 0x50);

}  // namespace

PageView::PageView(const PreparedReport& report, QWidget* parent) : QAbstractScrollArea(parent), m_report(report) {
  setObjectName(QStringLiteral("paginas"));
  setFrameShape(QFrame::NoFrame);
  // Always there, so that fitting the width does not make it come and go.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  // Qt no longer clears the viewport before painting, so paintEvent has to cover the whole exposed
  // area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(40);
  horizontalScrollBar()->setSingleStep(40);
}

double PageView::basePxPerMm() const { return viewport()->logicalDpiX() / 25.4; }

// Rounded to whole pixels, and at least 1, because page positions are built from it. At 96 dpi and
// zoom 1 a 210x297 mm page is 794x1123, which makes the stride 1139.
QSize PageView::pageSize() const {
  const double px = basePxPerMm() * m_zoom;
  return {std::max(1, static_cast<int>(std::lround(m_report.pageWidth * px))),
          std::max(1, static_cast<int>(std::lround(m_report.pageHeight * px)))};
}

int PageView::stride() const { return pageSize().height() + kGap; }

int PageView::pageTop(int page) const { return kMargin + page * stride(); }

// The gap is shared between its neighbours: with a stride of 1139, y 1146 still belongs to page 0
// and 1147 to page 1. Positions beyond either end give the first or last page, and an empty report
// gives 0.
int PageView::pageAtContentY(int y) const {
  const int last = std::max(0, pageCount() - 1);
  return std::clamp((y - kMargin + kGap / 2) / stride(), 0, last);
}

QRect PageView::pageRect(int page) const {
  const QSize size = pageSize();
  const int contentWidth = size.width() + 2 * kMargin;
  // A page that fits is centred; a wider one follows the horizontal bar.
  const int x = contentWidth <= viewport()->width() ? (viewport()->width() - size.width()) / 2
                                                    : kMargin - horizontalScrollBar()->value();
  return {QPoint(x, pageTop(page) - verticalScrollBar()->value()), size};
}

// The zoom at which the page plus a margin on each side fills the viewport; the whole-page mode
// takes the tighter of the two directions. A viewport smaller than its margins gives a negative
// value, which the clamp lifts to kMinZoom.
double PageView::fitZoom(ZoomMode mode) const {
  const double base = basePxPerMm();
  const double width = (viewport()->width() - 2.0 * kMargin) / (m_report.pageWidth * base);
  if (mode == ZoomMode::FitWidth) return std::clamp(width, kMinZoom, kMaxZoom);
  const double height = (viewport()->height() - 2.0 * kMargin) / (m_report.pageHeight * base);
  return std::clamp(std::min(width, height), kMinZoom, kMaxZoom);
}

void PageView::updateScrollBars() {
  const QSize size = pageSize();
  const int pages = std::max(1, pageCount());
  // Three pages of 1123 px need 32 + 3369 + 32 = 3433 px; in an 800 px viewport the bar then runs
  // from 0 to 2633.
  const int contentHeight = 2 * kMargin + pages * size.height() + (pages - 1) * kGap;
  const int contentWidth = size.width() + 2 * kMargin;
  verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

// setValue calls scrollContentsBy before it returns, so the flag has to be up around it.
void PageView::scrollToContentY(int y) {
  m_scrolling = true;
  verticalScrollBar()->setValue(y);
  m_scrolling = false;
}

// The signal goes out only on a real change, so a listener that sets the same page again starts no
// loop.
void PageView::setCurrent(int page) {
  if (page == m_current) return;
  m_current = page;
  Q_EMIT currentPageChanged(page);
}

void PageView::setCurrentPage(int page) {
  page = std::clamp(page, 0, std::max(0, pageCount() - 1));
  scrollToContentY(pageTop(page) - kMargin);
  // Set explicitly: near the end of the report the bar may stop before the page reaches the top,
  // and probing the position could name another page.
  setCurrent(page);
}

void PageView::applyZoom(double zoom) {
  // The current page keeps the part of it that was at the top of the view.
  const int current = m_current;
  // Measured with the old zoom, as a fraction of a page stride. It is negative when the current
  // page starts below the top of the view.
  const double within = static_cast<double>(verticalScrollBar()->value() - (pageTop(current) - kMargin)) / stride();
  // With nothing to scroll sideways, 0.5 makes a page that outgrows the view open at its middle.
  const double across = horizontalScrollBar()->maximum() > 0
                            ? static_cast<double>(horizontalScrollBar()->value()) / horizontalScrollBar()->maximum()
                            : 0.5;
  const bool changed = zoom != m_zoom;
  m_zoom = zoom;
  m_scrolling = true;
  // The ranges must grow before the values are set, because a scroll bar clamps its value to its
  // range. pageTop and stride already use the new zoom here.
  updateScrollBars();
  verticalScrollBar()->setValue(pageTop(current) - kMargin + static_cast<int>(std::lround(within * stride())));
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(across * horizontalScrollBar()->maximum())));
  m_scrolling = false;
  viewport()->update();
  if (changed) Q_EMIT zoomChanged(m_zoom);
}

// Leaves any fit mode, so later resizes keep this zoom.
void PageView::setZoom(double zoom) {
  m_mode = ZoomMode::Custom;
  applyZoom(std::clamp(zoom, kMinZoom, kMaxZoom));
}

void PageView::setZoomMode(ZoomMode mode) {
  m_mode = mode;
  if (mode != ZoomMode::Custom) applyZoom(fitZoom(mode));
}

// The hit is stored even when it is not valid, which clears the old mark on the repaint below. An
// item index outside the page leaves an empty rectangle, and the view then goes by the top of the
// page.
void PageView::showHit(FindHit hit) {
  m_hit = hit;
  if (hit.valid() && hit.page < pageCount()) {
    const auto& items = m_report.pages[static_cast<size_t>(hit.page)].items;
    const QRectF mm = hit.item >= 0 && hit.item < static_cast<int>(items.size())
                          ? items[static_cast<size_t>(hit.item)].rect.normalized()
                          : QRectF();
    const double px = basePxPerMm() * m_zoom;
    const int top = pageTop(hit.page) + static_cast<int>(mm.top() * px);
    const int bottom = pageTop(hit.page) + static_cast<int>(std::ceil(mm.bottom() * px));
    const int shownTop = verticalScrollBar()->value();
    const int shownBottom = shownTop + viewport()->height();
    // A hit out of view comes to the upper third of it.
    if (top < shownTop || bottom > shownBottom) scrollToContentY(top - viewport()->height() / 3);
    const int left = kMargin + static_cast<int>(mm.left() * px);
    const int right = kMargin + static_cast<int>(std::ceil(mm.right() * px));
    const int shownLeft = horizontalScrollBar()->value();
    if (left < shownLeft || right > shownLeft + viewport()->width()) {
      m_scrolling = true;
      // When the page fits the width, the bar's range is 0 and this leaves it where it is.
      horizontalScrollBar()->setValue(left - kMargin);
      m_scrolling = false;
    }
    setCurrent(hit.page);
  }
  viewport()->update();
}

void PageView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect dirty = event->rect();
  p.fillRect(dirty, kBackground);
  if (pageCount() == 0) return;
  const int scroll = verticalScrollBar()->value();
  // Widened by a gap on both sides so that a page whose shadow alone reaches the exposed area is
  // still visited.
  const int first = pageAtContentY(scroll + dirty.top() - kGap);
  const int last = pageAtContentY(scroll + dirty.bottom() + kGap);
  const double base = basePxPerMm();
  const double px = base * m_zoom;
  for (int i = first; i <= last; ++i) {
    const QRect page = pageRect(i);
    if (!page.adjusted(0, 0, 3, 3).intersects(dirty)) continue;
    p.fillRect(page.translated(3, 3), kShadow);
    const QRect shown = page.intersected(dirty);
    if (shown.isEmpty()) continue;
    p.fillRect(shown, Qt::white);
    // The strip to draw, in millimetres of the page.
    const QRectF area((shown.left() - page.left()) / px, (shown.top() - page.top()) / px, shown.width() / px,
                      shown.height() / px);
    p.save();
    p.setClipRect(shown);
    p.translate(page.topLeft());
    // The whole page scales, its fonts included, as it would on paper of that size.
    p.scale(m_zoom, m_zoom);
    // Takes the unzoomed scale because the painter already carries the zoom; passing `px` would
    // apply it twice.
    paintPage(p, m_report, i, QPointF(0, 0), base, m_hit.page == i ? m_hit.item : -1, area);
    p.restore();
  }
}

void PageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Runs even when the zoom stays the same, as the scroll ranges depend on the viewport's size.
  applyZoom(m_mode == ZoomMode::Custom ? m_zoom : fitZoom(m_mode));
}

void PageView::scrollContentsBy(int dx, int dy) {
  viewport()->scroll(dx, dy);
  if (m_scrolling || dy == 0) return;
  // Looks half a page below the top, or half a view if that is less: with 300 px pages in a 900 px
  // view it probes 150 px down, so the current page is the one near the top rather than the one in
  // the middle.
  const int probe = verticalScrollBar()->value() + std::min(viewport()->height(), pageSize().height()) / 2;
  setCurrent(pageAtContentY(probe));
}

void PageView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // Qt counts 120 per wheel notch: 240 is two steps and takes zoom 1 to 1.5625, while -120 takes
  // it to 0.8.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) setZoom(m_zoom * std::pow(kWheelStep, steps));
  event->accept();
}

}  // namespace velorin::report
