/*
 * Shows a scene measured in millimetres at an adjustable scale, and draws rulers that stay level
 * with it. The view's transform holds the scale: setZoom writes it, pixelsPerMm reads it back, and
 * the rulers find their ticks by mapping page points through the view. Zooming, scrolling and
 * resizing emit shownAreaChanged, which makes a ruler repaint from the view's current state, so it
 * keeps no copy of scale or offset.
 */
#include "platform/report/designer/designerview.h"

#include "platform/report/designer/designerscene.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velorin::report {

DesignerView::DesignerView(DesignerScene* scene, QWidget* parent) : QGraphicsView(scene, parent), m_scene(scene) {
  setObjectName(QStringLiteral("pagina_designer"));
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setRenderHint(QPainter::Antialiasing, true);
  setRenderHint(QPainter::TextAntialiasing, true);
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  setDragMode(QGraphicsView::NoDrag);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, a widget gets move events only while a button is held, and the scene would
  // miss plain hovering.
  viewport()->setMouseTracking(true);
  setZoom(1.0);
}

double DesignerView::pixelsPerMm() const { return transform().m11(); }

// Needs a valid scene even during construction, as the constructor ends here. At 96 dpi, zoom 1
// gives 96 / 25.4, about 3.78 pixels per millimetre.
void DesignerView::setZoom(double zoom) {
  m_zoom = std::clamp(zoom, 0.25, 8.0);
  const double perMm = m_zoom * std::max(1, logicalDpiX()) / 25.4;
  setTransform(QTransform::fromScale(perMm, perMm));
  m_scene->refresh();
  Q_EMIT shownAreaChanged();
}

// With 1000 usable pixels at 96 dpi and a scene 250 mm wide, the zoom is 1000 / (250 * 3.78),
// about 1.06. setZoom still clamps the result.
void DesignerView::fitWidth() {
  const double perMmAtOne = std::max(1, logicalDpiX()) / 25.4;
  const double width = std::max(1, viewport()->width() - 4);
  setZoom(width / (sceneRect().width() * perMmAtOne));
  horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
  verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void DesignerView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers().testFlag(Qt::ControlModifier)) {
    // 0.8 is the inverse of 1.25, so a step in and a step out cancel unless a limit was hit.
    setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    event->accept();
    return;
  }
  QGraphicsView::wheelEvent(event);
}

void DesignerView::scrollContentsBy(int dx, int dy) {
  QGraphicsView::scrollContentsBy(dx, dy);
  Q_EMIT shownAreaChanged();
}

void DesignerView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  Q_EMIT shownAreaChanged();
}

DesignerRuler::DesignerRuler(Qt::Orientation orientation, DesignerView* view, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_view(view) {
  setObjectName(orientation == Qt::Horizontal ? QStringLiteral("regua_horizontal") : QStringLiteral("regua_vertical"));
  if (orientation == Qt::Horizontal) setFixedHeight(sizeHint().height());
  else setFixedWidth(sizeHint().width());
  connect(view, &DesignerView::shownAreaChanged, this, qOverload<>(&QWidget::update));
}

QSize DesignerRuler::sizeHint() const { return {22, 22}; }

// Goes through global coordinates because ruler and viewport are separate widgets with their own
// origins.
double DesignerRuler::position(double mm) const {
  const QPointF at = m_view->mapFromScene(QPointF(mm, mm));
  const QPoint global = m_view->viewport()->mapToGlobal(QPoint(0, 0));
  const QPoint local = mapFromGlobal(global);
  return m_orientation == Qt::Horizontal ? at.x() + local.x() : at.y() + local.y();
}

void DesignerRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(236, 238, 242));
  p.setPen(QColor(90, 96, 108));
  const bool horizontal = m_orientation == Qt::Horizontal;
  const int length = horizontal ? width() : height();
  const int depth = horizontal ? height() : width();
  const double perMm = m_view->pixelsPerMm();
  // Every millimetre when there is room for it, else every five.
  const int step = perMm >= 3 ? 1 : 5;
  const double first = -position(0) / perMm;  // the page millimetre at the ruler's start
  QFont f = font();
  f.setPixelSize(9);
  p.setFont(f);
  // Starts on a multiple of the step, never left of the page: with first at 37 and step 5 it
  // begins at 35, which the range check below then skips.
  for (int mm = std::max(0, static_cast<int>(std::floor(first / step)) * step); mm <= first + length / perMm + step;
       mm += step) {
    const double at = position(mm);
    if (at < 0 || at > length) continue;
    const int tick = mm % 10 == 0 ? depth : mm % 5 == 0 ? depth / 2 : depth / 4;
    if (horizontal) p.drawLine(QPointF(at, depth - tick), QPointF(at, depth));
    else p.drawLine(QPointF(depth - tick, at), QPointF(depth, at));
    // Under 2.5 pixels per millimetre, labels 10 mm apart would have less than 25 pixels each, so
    // only multiples of 50 keep theirs.
    if (mm % 10 == 0 && (perMm >= 2.5 || mm % 50 == 0)) {
      const QString label = QString::number(mm);
      if (horizontal) p.drawText(QPointF(at + 2, 10), label);
      else p.drawText(QPointF(2, at + 10), label);
    }
  }
  p.setPen(QColor(160, 165, 175));
  if (horizontal) p.drawLine(0, depth - 1, length, depth - 1);
  else p.drawLine(depth - 1, 0, depth - 1, length);
}

}  // namespace velorin::report
