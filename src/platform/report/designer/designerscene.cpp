/*
 * Draws a report template as graphics items and turns mouse, key and drop input into edits of the
 * document, with one scene unit equal to one millimetre. The document owns the template and the
 * selection; its two change signals run rebuild(), which throws the items away and makes them
 * again. During a drag the changed template lives only in m_preview, which shown() puts in place
 * of the document's, so drawing and hit tests follow the mouse. A press chooses the kind of drag,
 * dragTo() recomputes the preview from the m_start snapshot, and finishDrag() hands the result to
 * the document as one named step.
 */
#include "platform/report/designer/designerscene.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace velorin::report {
namespace {

// These three are screen pixels; dividing them by the pixels per millimetre gives scene lengths,
// so they look and feel the same at any zoom.
constexpr double kHandlePx = 7;    // side of a resize handle
constexpr double kGrabPx = 4;      // how near the mouse must come to an edge or a line
constexpr double kDragStartPx = 3; // a press that moves less is a click
// Text sits this far inside its object's rectangle, as the engine lays it out.
constexpr double kPadX = 0.6;
constexpr double kPadY = 0.2;

const QColor kSelection(30, 110, 220);

// Rounds to the nearest multiple of the grid, halves away from zero: with a grid of 1, 12.4 gives
// 12 and 12.5 gives 13.
double snap(double v) { return std::round(v / DesignerScene::kGrid) * DesignerScene::kGrid; }

// A font of `points` drawn in tenths of a millimetre, whatever the device's resolution: a
// font's point size turns into device pixels before the view's scale applies.
QFont tenthMmFont(const FontSpec& style, const QPaintDevice* device) {
  QFont f(style.family);
  // A 10 pt font at 96 dpi becomes 10 * 254 / 96 = 26.46 pt, which Qt turns into 26.46 * 96 / 72 =
  // 35.3 units. At a tenth of a millimetre each that is 3.53 mm, the true height of 10 pt. The
  // max() keeps a device reporting 0 dpi from causing a division by zero.
  f.setPointSizeF(style.size * 254.0 / std::max(1, device->logicalDpiY()));
  f.setBold(style.bold);
  f.setItalic(style.italic);
  f.setUnderline(style.underline);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// Takes r in millimetres. The clip is set before the painter is scaled to tenths, and it
// intersects the clip already in force instead of replacing it, so long text is cut at the
// rectangle.
void drawTextIn(QPainter* p, const QRectF& r, const QString& text, const FontSpec& style, int flags, const QColor& color) {
  p->save();
  p->setClipRect(r, Qt::IntersectClip);
  p->translate(r.topLeft());
  p->scale(0.1, 0.1);
  p->setFont(tenthMmFont(style, p->device()));
  p->setPen(color);
  // The painter now counts in tenths, hence the factor 10. A rectangle narrower than its two
  // paddings gives a width of 0, not a negative one.
  const QRectF inner(kPadX * 10, kPadY * 10, std::max(0.0, r.width() - 2 * kPadX) * 10,
                     std::max(0.0, r.height() - 2 * kPadY) * 10);
  p->drawText(inner, flags, text);
  p->restore();
}

// At 4 px per mm a 0.2 mm line would be 0.8 px, so it gets the one-pixel cosmetic pen; 0.25 mm is
// exactly 1 px and keeps its real width.
QPen mmPen(const QColor& color, double widthMm, double pxPerMm) {
  // Never thinner than one pixel on screen.
  if (widthMm * pxPerMm < 1) {
    QPen pen(color, 0);
    pen.setCosmetic(true);
    return pen;
  }
  QPen pen(color, widthMm);
  pen.setCapStyle(Qt::SquareCap);
  return pen;
}

QPen cosmetic(const QColor& color, Qt::PenStyle style = Qt::SolidLine) {
  QPen pen(color, 0, style);
  pen.setCosmetic(true);
  return pen;
}

// The handles of an object, in page coordinates: a box's corners and side middles, clockwise
// from the top-left; a line's start and end.
std::vector<QPointF> handlePoints(const ReportObject& o, const QPointF& origin) {
  // The order of the points is a contract: handleCursor() and resized() identify a handle by its
  // index here, 0 to 7 for a box and 0 or 1 for a line.
  const QPointF a = origin + QPointF(o.x, o.y);
  if (o.kind == ReportObject::Kind::Line) return {a, a + QPointF(o.width, o.height)};
  const QRectF r(a, QSizeF(o.width, o.height));
  return {r.topLeft(),     QPointF(r.center().x(), r.top()),    r.topRight(), QPointF(r.right(), r.center().y()),
          r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
}

Qt::CursorShape handleCursor(const ReportObject& o, int handle) {
  if (o.kind == ReportObject::Kind::Line) return Qt::CrossCursor;
  // Indexes follow handlePoints(): 0 and 4 are the top-left and bottom-right corners, 2 and 6 the
  // other two, 1 and 5 the top and bottom middles, leaving 3 and 7 for the sides.
  switch (handle) {
    case 0: case 4: return Qt::SizeFDiagCursor;
    case 2: case 6: return Qt::SizeBDiagCursor;
    case 1: case 5: return Qt::SizeVerCursor;
    default: return Qt::SizeHorCursor;
  }
}

// Projects p onto the line through a and b and clamps the result to the segment. For p (5,3), a
// (0,0), b (10,0), t is 50 / 100 = 0.5, the nearest point is (5,0) and the distance 3. When a
// equals b, t stays 0 and the distance is that to the point.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double len2 = d.x() * d.x() + d.y() * d.y();
  double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const QPointF q = a + t * d - p;
  return std::sqrt(q.x() * q.x() + q.y() * q.y());
}

// The white sheet, its shadow and the dashed content area. It lies at z 0, beneath the bands at 1
// and the objects from 10 up; its bounding rectangle reaches 2 mm further right and down to cover
// the shadow.
class PageItem : public QGraphicsItem {
 public:
  PageItem(const QRectF& page, const QRectF& content) : m_page(page), m_content(content) { setZValue(0); }
  QRectF boundingRect() const override { return m_page.adjusted(0, 0, 2, 2); }
  void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
    p->fillRect(m_page.translated(0.8, 0.8), QColor(0, 0, 0, 60));
    p->fillRect(m_page, Qt::white);
    p->setPen(cosmetic(QColor(170, 170, 170), Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(m_content);
  }

 private:
  QRectF m_page, m_content;
};

// One band's background, grid, side label and height grip. The scale is fixed at construction, so
// the grip keeps its pixel size only as long as the item is rebuilt after a zoom.
class BandItem : public QGraphicsItem {
 public:
  BandItem(const QRectF& area, const QRectF& label, QString title, bool chosen, double pxPerMm)
      : m_area(area), m_label(label), m_title(std::move(title)), m_chosen(chosen), m_pxPerMm(pxPerMm) {
    setZValue(1);
    // Without this flag Qt does not narrow exposedRect to the part being repainted, and
    // paintGrid() would work through the whole band each time.
    setFlag(ItemUsesExtendedStyleOption);
  }
  QRectF boundingRect() const override { return m_area.united(m_label).adjusted(-1, -1, 1, 1); }
  void paint(QPainter* p, const QStyleOptionGraphicsItem* option, QWidget*) override {
    p->fillRect(m_area, m_chosen ? QColor(232, 241, 255) : QColor(248, 250, 253));
    paintGrid(p, option->exposedRect.intersected(m_area));
    p->setPen(cosmetic(QColor(120, 140, 175)));
    p->drawLine(QPointF(m_label.left(), m_area.bottom()), m_area.bottomRight());
    p->fillRect(m_label, m_chosen ? QColor(190, 212, 245) : QColor(222, 228, 238));
    FontSpec font;
    font.size = 7;
    drawTextIn(p, m_label, m_title, font, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QColor(40, 50, 70));
    // The grip that changes the band's height.
    const double grip = kHandlePx / m_pxPerMm;
    p->fillRect(QRectF(m_label.left(), m_area.bottom() - grip / 2, grip * 2, grip), QColor(120, 140, 175));
  }

 private:
  // Draws only the exposed part of the grid: a line on each column whose rounded distance from the
  // band's left is a multiple of 10 mm, dots on the other columns.
  void paintGrid(QPainter* p, const QRectF& area) const {
    if (area.isEmpty()) return;
    // When grid points would be less than 5 px apart, only every fifth one is drawn.
    const double step = m_pxPerMm * DesignerScene::kGrid >= 5 ? DesignerScene::kGrid : 5 * DesignerScene::kGrid;
    QList<QPointF> dots;
    QList<QLineF> lines;
    // Starts at the first grid position inside the exposed area, counted from the band's corner so
    // that partial repaints line up. With a step of 5, a band at 10 and an exposed left of 23,
    // ceil(13 / 5) = 3 gives 25.
    const double x0 = m_area.left() + std::ceil((area.left() - m_area.left()) / step) * step;
    const double y0 = m_area.top() + std::ceil((area.top() - m_area.top()) / step) * step;
    for (double x = x0; x <= area.right(); x += step) {
      const long mm = std::lround(x - m_area.left());
      if (mm % 10 == 0) lines.append(QLineF(x, area.top(), x, area.bottom()));
      else
        for (double y = y0; y <= area.bottom(); y += step) dots.append(QPointF(x, y));
    }
    p->setPen(cosmetic(QColor(215, 222, 232)));
    p->drawLines(lines);
    p->setPen(cosmetic(QColor(190, 198, 212)));
    p->drawPoints(dots);
  }

  QRectF m_area, m_label;
  QString m_title;
  bool m_chosen;
  double m_pxPerMm;
};

// Paints one object from its own copy, so the item does not depend on the template staying alive
// or unchanged. Only marks the sole chosen object, the one case in which handleAt() lets handles
// be dragged; its handles are white, those of a group filled.
class ObjectItem : public QGraphicsItem {
 public:
  enum class Chosen { No, OneOfMany, Only };
  ObjectItem(const ReportObject& o, QPointF origin, Chosen chosen, double pxPerMm)
      : m_o(o), m_origin(origin), m_chosen(chosen), m_pxPerMm(pxPerMm) {}

  QRectF boundingRect() const override {
    // Room for handles and thick strokes, which extend beyond the box; anything painted outside
    // the bounding rectangle could leave traces on screen.
    const double margin = kHandlePx / m_pxPerMm + std::max(m_o.lineWidth, m_o.frame.width) + 0.5;
    return box().adjusted(-margin, -margin, margin, margin);
  }

  void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = box();
    switch (m_o.kind) {
      case ReportObject::Kind::Text: {
        if (m_o.fill.isValid()) p->fillRect(r, m_o.fill);
        int flags = m_o.align == HAlign::Center ? Qt::AlignHCenter
                  : m_o.align == HAlign::Right  ? Qt::AlignRight
                  : m_o.align == HAlign::Justify ? Qt::AlignJustify : Qt::AlignLeft;
        flags |= m_o.valign == VAlign::Middle ? Qt::AlignVCenter : m_o.valign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignTop;
        if (m_o.wordWrap) flags |= Qt::TextWordWrap;
        drawTextIn(p, r, m_o.text, m_o.font, flags, m_o.color);
        paintOutline(p, r);
        break;
      }
      case ReportObject::Kind::Picture: {
        p->fillRect(r, m_o.fill.isValid() ? m_o.fill : QColor(236, 240, 246));
        p->setPen(cosmetic(QColor(170, 180, 200)));
        p->drawLine(r.topLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomLeft());
        FontSpec font;
        font.size = 7;
        drawTextIn(p, r, fieldExpression(m_o.field), font, Qt::AlignCenter | Qt::TextWordWrap, QColor(60, 70, 90));
        paintOutline(p, r);
        break;
      }
      case ReportObject::Kind::Line: {
        p->setPen(mmPen(m_o.color, m_o.lineWidth, m_pxPerMm));
        // Drawn from the raw start and size, not from the normalized box: a line with a width of
        // 20 and a height of -10 rises to the right, and the box's diagonal would make it fall.
        const QPointF a = m_origin + QPointF(m_o.x, m_o.y);
        p->drawLine(a, a + QPointF(m_o.width, m_o.height));
        break;
      }
      case ReportObject::Kind::Rect: {
        if (m_o.fill.isValid()) p->fillRect(r, m_o.fill);
        if (m_o.lineWidth > 0) {
          p->setPen(mmPen(m_o.color, m_o.lineWidth, m_pxPerMm));
          p->setBrush(Qt::NoBrush);
          p->drawRect(r);
        }
        // Not paintOutline(): a rectangle object gets no dotted helper outline when it has no
        // frame.
        paintFrame(p, r);
        break;
      }
    }
    p->restore();
    // Comes after restore(), so the selection marks are drawn without the antialiasing set for the
    // object.
    if (m_chosen != Chosen::No) paintChosen(p, r);
  }

 private:
  QRectF box() const {
    const QPointF a = m_origin + QPointF(m_o.x, m_o.y);
    // Lines may have a negative width or height. One starting at x 30 with width -20 gets a box
    // from 10 to 30.
    return QRectF(a, a + QPointF(m_o.width, m_o.height)).normalized();
  }

  void paintFrame(QPainter* p, const QRectF& r) const {
    if (!m_o.frame.any() || m_o.frame.width <= 0) return;
    p->setPen(mmPen(m_o.frame.color, m_o.frame.width, m_pxPerMm));
    if (m_o.frame.left) p->drawLine(r.topLeft(), r.bottomLeft());
    if (m_o.frame.top) p->drawLine(r.topLeft(), r.topRight());
    if (m_o.frame.right) p->drawLine(r.topRight(), r.bottomRight());
    if (m_o.frame.bottom) p->drawLine(r.bottomLeft(), r.bottomRight());
  }

  // The frame as it prints, or a faint outline that only the designer shows.
  void paintOutline(QPainter* p, const QRectF& r) const {
    if (m_o.frame.any()) {
      paintFrame(p, r);
      return;
    }
    p->setPen(cosmetic(QColor(180, 190, 205), Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r);
  }

  void paintChosen(QPainter* p, const QRectF& r) const {
    p->save();
    p->setPen(cosmetic(kSelection, Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    if (m_o.kind != ReportObject::Kind::Line) p->drawRect(r);
    // Seven pixels in millimetres, 1.75 mm at 4 px per mm, so handles do not grow with the zoom.
    const double h = kHandlePx / m_pxPerMm;
    p->setPen(cosmetic(kSelection));
    p->setBrush(m_chosen == Chosen::Only ? QBrush(Qt::white) : QBrush(kSelection));
    for (const QPointF& pt : handlePoints(m_o, m_origin)) p->drawRect(QRectF(pt.x() - h / 2, pt.y() - h / 2, h, h));
    p->restore();
  }

  ReportObject m_o;
  QPointF m_origin;
  Chosen m_chosen;
  double m_pxPerMm;
};

}  // namespace

// A drag source must offer this type with the field's name as UTF-8 bytes, which is how
// dropEvent() reads it.
QString DesignerScene::fieldMimeType() { return QStringLiteral("application/x-velorin-report-field"); }

DesignerScene::DesignerScene(DesignerDocument& doc, QObject* parent) : QGraphicsScene(parent), m_doc(doc) {
  setBackgroundBrush(QColor(128, 134, 142));
  // Every rebuild replaces all the items, so an index of their positions would be rebuilt each
  // time for little use.
  setItemIndexMethod(QGraphicsScene::NoIndex);
  connect(&m_doc, &DesignerDocument::templateChanged, this, &DesignerScene::rebuild);
  connect(&m_doc, &DesignerDocument::selectionChanged, this, &DesignerScene::rebuild);
  rebuild();
}

DesignerScene::~DesignerScene() = default;

// Drawing and hit tests must read the template through here; using the document's directly would
// lag behind a running drag. The reference is good only until the preview is replaced or cleared.
const Template& DesignerScene::shown() const { return m_preview ? *m_preview : m_doc.templ(); }

QRectF DesignerScene::pageRect() const {
  const Template& t = shown();
  // The sheet grows when the bands need more than the page: a stack bottom of 320 with a margin of
  // 10 gives 330 instead of a page height of 297.
  const double height = std::max(t.page.pageHeight(), stackBottom(t) + t.page.margins.bottom);
  return QRectF(0, 0, t.page.pageWidth(), height);
}

QRectF DesignerScene::bandRect(int band) const {
  const Template& t = shown();
  // An index out of range, such as the -1 that means no band, gives a null rectangle, which
  // bandLabelRect() tests for.
  if (band < 0 || band >= static_cast<int>(t.bands.size())) return {};
  return QRectF(t.page.margins.left, bandTop(t, band), contentWidth(t), t.bands[static_cast<size_t>(band)].height);
}

QRectF DesignerScene::bandLabelRect(int band) const {
  const QRectF area = bandRect(band);
  if (area.isNull()) return {};
  // Labels lie left of the page, at negative x, level with their band.
  return QRectF(-kLabelGap - kLabelWidth, area.top(), kLabelWidth, area.height());
}

QRectF DesignerScene::objectRect(ObjectRef ref) const {
  // A reference may have outlived its object, so it is checked before the free function of the
  // same name looks it up.
  if (!isValid(shown(), ref)) return {};
  return report::objectRect(shown(), ref);
}

// For changes the document does not signal, such as a new view scale: items keep the scale they
// were built with.
void DesignerScene::refresh() { rebuild(); }

double DesignerScene::pxPerMm() const {
  const QList<QGraphicsView*> list = views();
  // Only the first view counts. Without a view 4 px per mm is assumed, and the floor of 0.1 keeps
  // the divisions by this value finite.
  return list.isEmpty() ? 4.0 : std::max(0.1, list.first()->transform().m11());
}

double DesignerScene::tolerance() const { return kGrabPx / pxPerMm(); }

// Deletes only what it added itself. The rubber band is not in m_items and so survives a rebuild
// in the middle of a drag.
void DesignerScene::rebuild() {
  for (QGraphicsItem* item : m_items) {
    // removeItem() hands ownership back to the caller, hence the delete.
    removeItem(item);
    delete item;
  }
  m_items.clear();
  const Template& t = shown();
  const Selection& sel = m_doc.selection();
  const double scale = pxPerMm();
  const QRectF page = pageRect();
  const QRectF content(t.page.margins.left, t.page.margins.top, contentWidth(t),
                       t.page.pageHeight() - t.page.margins.top - t.page.margins.bottom);
  // Leaves 8 mm around the page and the label column: the width adds 16 because the left edge
  // already starts 8 further out.
  setSceneRect(QRectF(-kLabelGap - kLabelWidth - 8, -8, page.width() + kLabelGap + kLabelWidth + 16, page.height() + 16));

  auto add = [this](QGraphicsItem* item) {
    addItem(item);
    m_items.push_back(item);
  };
  add(new PageItem(page, content));
  // A band is highlighted only when no object is chosen, even though the selection still names a
  // band.
  const bool bandChosen = sel.objects.empty();
  for (int b = 0; b < static_cast<int>(t.bands.size()); ++b)
    add(new BandItem(bandRect(b), bandLabelRect(b), bandTitle(t.bands[static_cast<size_t>(b)]), bandChosen && sel.band == b, scale));
  double z = 10;
  for (int b = 0; b < static_cast<int>(t.bands.size()); ++b) {
    const QPointF origin(t.page.margins.left, bandTop(t, b));
    const auto& objects = t.bands[static_cast<size_t>(b)].objects;
    for (int i = 0; i < static_cast<int>(objects.size()); ++i) {
      const ObjectRef ref{b, i};
      const bool chosen = std::find(sel.objects.begin(), sel.objects.end(), ref) != sel.objects.end();
      auto* item = new ObjectItem(objects[static_cast<size_t>(i)], origin,
                                  !chosen ? ObjectItem::Chosen::No
                                  : sel.objects.size() == 1 ? ObjectItem::Chosen::Only : ObjectItem::Chosen::OneOfMany,
                                  scale);
      // Objects stack in band and list order; the chosen ones are raised above the rest so that
      // their handles are not covered.
      item->setZValue(chosen ? z + 100000 : z);
      z += 1;
      add(item);
    }
  }
}

// Returns a default reference when nothing is hit; callers test for a negative band. A line is hit
// by its distance to the segment, up to 4 px, because its box would also catch clicks far from it;
// other objects get 2 px around their rectangle.
ObjectRef DesignerScene::hitObject(QPointF pos) const {
  const Template& t = shown();
  const double tol = tolerance();
  // The object drawn last is on top.
  for (int b = static_cast<int>(t.bands.size()) - 1; b >= 0; --b) {
    const auto& objects = t.bands[static_cast<size_t>(b)].objects;
    for (int i = static_cast<int>(objects.size()) - 1; i >= 0; --i) {
      const ReportObject& o = objects[static_cast<size_t>(i)];
      const QPointF origin(t.page.margins.left, bandTop(t, b));
      if (o.kind == ReportObject::Kind::Line) {
        const QPointF a = origin + QPointF(o.x, o.y);
        if (distanceToSegment(pos, a, a + QPointF(o.width, o.height)) <= tol) return {b, i};
      } else if (report::objectRect(t, {b, i}).adjusted(-tol / 2, -tol / 2, tol / 2, tol / 2).contains(pos)) {
        return {b, i};
      }
    }
  }
  return {};
}

int DesignerScene::handleAt(QPointF pos) const {
  const Selection& sel = m_doc.selection();
  // Handles can be grabbed only when exactly one object is chosen, and a stale reference counts as
  // none.
  if (sel.objects.size() != 1 || !isValid(shown(), sel.objects.front())) return -1;
  const ObjectRef ref = sel.objects.front();
  const Template& t = shown();
  // Half a handle plus a quarter of the tolerance: 3.5 + 1 = 4.5 px each way from its centre.
  const double half = kHandlePx / pxPerMm() / 2 + tolerance() / 4;
  const auto points = handlePoints(report::objectAt(t, ref), QPointF(t.page.margins.left, bandTop(t, ref.band)));
  // Runs backwards, so where handles overlap the higher index wins: a line whose ends coincide is
  // grabbed by its end, not its start.
  for (int h = static_cast<int>(points.size()) - 1; h >= 0; --h) {
    const QPointF d = pos - points[static_cast<size_t>(h)];
    if (std::abs(d.x()) <= half && std::abs(d.y()) <= half) return h;
  }
  return -1;
}

// The bottom edge can be grabbed from the label's left side to the right margin. If several edges
// are within reach, the last band in the list wins.
int DesignerScene::bandEdgeAt(QPointF pos) const {
  const Template& t = shown();
  if (pos.x() < -kLabelGap - kLabelWidth || pos.x() > t.page.pageWidth() - t.page.margins.right) return -1;
  for (int b = static_cast<int>(t.bands.size()) - 1; b >= 0; --b)
    if (std::abs(pos.y() - bandRect(b).bottom()) <= tolerance()) return b;
  return -1;
}

// Unlike bandAt(), which is given only y, this needs the point inside the band or its label;
// margins and empty space give -1.
int DesignerScene::bandOrLabelAt(QPointF pos) const {
  const Template& t = shown();
  for (int b = 0; b < static_cast<int>(t.bands.size()); ++b)
    if (bandRect(b).contains(pos) || bandLabelRect(b).contains(pos)) return b;
  return -1;
}

// Tests in the same order as a press without Ctrl or Shift, so the cursor announces what the press
// will do. Change the two together.
void DesignerScene::updateCursor(QPointF pos) {
  const QList<QGraphicsView*> list = views();
  if (list.isEmpty()) return;
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (m_insert) {
    shape = Qt::CrossCursor;
  } else if (const int h = handleAt(pos); h >= 0) {
    shape = handleCursor(report::objectAt(shown(), m_doc.selection().objects.front()), h);
  } else if (bandEdgeAt(pos) >= 0) {
    shape = Qt::SizeVerCursor;
  } else if (hitObject(pos).band >= 0) {
    shape = Qt::SizeAllCursor;
  }
  list.first()->viewport()->setCursor(shape);
}

// Arms the next left press to place a copy of the prototype; the document is untouched until then.
// stepText becomes the name of that edit.
void DesignerScene::startInsert(ReportObject prototype, const QString& stepText) {
  m_insert = std::move(prototype);
  m_insertText = stepText;
  for (QGraphicsView* v : views()) v->viewport()->setCursor(Qt::CrossCursor);
}

void DesignerScene::cancelInsert() {
  const bool was = m_insert.has_value();
  m_insert.reset();
  for (QGraphicsView* v : views()) v->viewport()->setCursor(Qt::ArrowCursor);
  // Signals only if an insertion was really pending, so calling this at any time does no harm.
  if (was) Q_EMIT insertFinished();
}

// Places a field at a point in page millimetres, snapped to the grid inside its band. Returns
// false and edits nothing if no band lies at that height or the name is not usable.
bool DesignerScene::dropField(const QString& field, QPointF pagePos) {
  const Template& t = m_doc.templ();
  const int b = bandAt(t, pagePos.y());
  if (b < 0 || !isUsableFieldName(field)) return false;
  ReportObject o = fieldObject(field);
  o.x = snap(pagePos.x() - t.page.margins.left);
  o.y = snap(pagePos.y() - bandTop(t, b));
  m_doc.edit(QStringLiteral("inserir campo %1").arg(field),
             [&](Template& tt, Selection& s) { insertObjects(tt, s, b, {o}); });
  return true;
}

void DesignerScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  const QPointF pos = event->scenePos();
  const Template& t = m_doc.templ();
  m_pressPos = pos;
  m_moved = false;
  m_drag = Drag::None;
  // Each mouse move starts again from this snapshot, so snapping and rounding errors do not add up
  // during a drag.
  m_start = t;
  m_pressSelection = m_doc.selection();
  m_additive = event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::ShiftModifier);

  if (m_insert) {
    const int b = bandAt(t, pos.y());
    ReportObject o = *m_insert;
    const QString text = m_insertText;
    // A press outside the bands also ends the insertion, without adding anything. As m_insert is
    // already empty here, cancelInsert() only restores the cursor and stays silent, and the
    // explicit signal below is the only one.
    m_insert.reset();
    if (b >= 0) {
      o.x = snap(pos.x() - t.page.margins.left);
      o.y = snap(pos.y() - bandTop(t, b));
      m_doc.edit(text, [&](Template& tt, Selection& s) { insertObjects(tt, s, b, {o}); });
    }
    cancelInsert();
    Q_EMIT insertFinished();
    return;
  }
  // Handles and band edges come before objects because they overlap them; tested later, a handle
  // would be taken for the object under it. With Ctrl or Shift held they are skipped, so the press
  // goes to the selection.
  if (!m_additive) {
    if (const int h = handleAt(pos); h >= 0) {
      m_drag = Drag::Resize;
      m_handle = h;
      m_lead = m_doc.selection().objects.front();
      return;
    }
    if (const int b = bandEdgeAt(pos); b >= 0) {
      m_drag = Drag::BandHeight;
      m_band = b;
      return;
    }
  }
  if (const ObjectRef ref = hitObject(pos); ref.band >= 0) {
    Selection s = m_doc.selection();
    const auto it = std::find(s.objects.begin(), s.objects.end(), ref);
    if (m_additive) {
      // Ctrl or Shift adds the object to the choice, or takes it out.
      if (it == s.objects.end()) s.objects.push_back(ref);
      else s.objects.erase(it);
      s.band = ref.band;
      m_doc.setSelection(s);
      m_drag = Drag::None;
      return;
    }
    // Pressing an object that is already chosen keeps the whole group, so it can be dragged
    // together; finishDrag() reduces the choice if the mouse did not move.
    if (it == s.objects.end()) m_doc.setSelection(Selection{{ref}, ref.band});
    m_drag = Drag::Move;
    m_lead = ref;
    m_start = m_doc.templ();
    return;
  }
  if (!m_additive) m_doc.setSelection(Selection{{}, bandOrLabelAt(pos)});
  // Taken again after the selection changed, so a rubber band that catches nothing falls back to
  // the band just pressed.
  m_pressSelection = m_doc.selection();
  m_drag = Drag::Rubber;
}

void DesignerScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  if (!event->buttons().testFlag(Qt::LeftButton) || m_drag == Drag::None) {
    updateCursor(event->scenePos());
    return;
  }
  dragTo(event->scenePos(), event->modifiers());
}

void DesignerScene::dragTo(QPointF pos, Qt::KeyboardModifiers modifiers) {
  const QPointF d = pos - m_pressPos;
  // At 4 px per mm a shift of 0.5 mm is 2 px and still a click, 0.75 mm is 3 px and starts the
  // drag. Once m_moved is set, coming back near the start does not undo it.
  if (!m_moved && std::hypot(d.x(), d.y()) * pxPerMm() < kDragStartPx) return;
  m_moved = true;
  switch (m_drag) {
    case Drag::Move: {
      // The object under the mouse lands on the grid; the others keep their distance to it.
      const ReportObject& lead = report::objectAt(m_start, m_lead);
      // Snaps the position, not the distance. With a grid of 1, a lead at 12.3 dragged by 2.0 aims
      // at 14.3, lands on 14 and gives every object a dx of 1.7.
      const double dx = snap(lead.x + d.x()) - lead.x, dy = snap(lead.y + d.y()) - lead.y;
      Template t = m_start;
      moveObjects(t, m_doc.selection().objects, dx, dy);
      m_preview = std::move(t);
      break;
    }
    case Drag::Resize:
      m_preview = resized(m_start, pos, modifiers);
      break;
    case Drag::BandHeight: {
      Template t = m_start;
      t.bands[static_cast<size_t>(m_band)].height = std::max(0.0, snap(pos.y() - bandTop(t, m_band)));
      m_preview = std::move(t);
      break;
    }
    case Drag::Rubber: {
      // Created only once the drag has passed the threshold, so a plain click shows no rubber
      // band.
      if (!m_rubber) {
        m_rubber = addRect(QRectF(), cosmetic(kSelection, Qt::DashLine), QColor(30, 110, 220, 40));
        m_rubber->setZValue(1e9);
      }
      m_rubber->setRect(QRectF(m_pressPos, pos).normalized());
      // The template has not changed, so no rebuild is needed.
      return;
    }
    case Drag::None:
      return;
  }
  rebuild();
}

// Works on a copy and leaves the document and the preview alone. m_lead and m_handle, set by the
// press, say which object and which point follow the mouse.
Template DesignerScene::resized(const Template& start, QPointF pos, Qt::KeyboardModifiers modifiers) const {
  Template t = start;
  ReportObject& o = report::objectAt(t, m_lead);
  // The mouse in the band's own coordinates, on the grid.
  const double mx = snap(pos.x() - t.page.margins.left), my = snap(pos.y() - bandTop(t, m_lead.band));
  if (o.kind == ReportObject::Kind::Line) {
    double x0 = o.x, y0 = o.y, x1 = o.x + o.width, y1 = o.y + o.height;
    // References to the dragged end, so the writes below change x0, y0 or x1, y1 directly while
    // the other end stays put.
    double& px = m_handle == 0 ? x0 : x1;
    double& py = m_handle == 0 ? y0 : y1;
    px = mx;
    py = my;
    // Shift keeps the line level or upright.
    if (modifiers.testFlag(Qt::ShiftModifier)) {
      const double ox = m_handle == 0 ? x1 : x0, oy = m_handle == 0 ? y1 : y0;
      // With the fixed end at (10,10) and the mouse at (40,14), 30 is at least 4, so y becomes 10
      // and the line is level.
      if (std::abs(px - ox) >= std::abs(py - oy)) py = oy;
      else px = ox;
    }
    o.x = roundMm(x0);
    o.y = roundMm(y0);
    o.width = roundMm(x1 - x0);
    o.height = roundMm(y1 - y0);
    return t;
  }
  double left = o.x, top = o.y, right = o.x + o.width, bottom = o.y + o.height;
  // A corner handle moves two edges and a side handle one; the edges it does not move stay fixed.
  const bool moveLeft = m_handle == 0 || m_handle == 6 || m_handle == 7;
  const bool moveRight = m_handle == 2 || m_handle == 3 || m_handle == 4;
  const bool moveTop = m_handle == 0 || m_handle == 1 || m_handle == 2;
  const bool moveBottom = m_handle == 4 || m_handle == 5 || m_handle == 6;
  const double min = kGrid;
  // An edge stops one grid step short of the opposite one, so a box cannot turn inside out: with
  // right at 50 and the mouse at 60, left becomes 50 - min.
  if (moveLeft) left = std::min(mx, right - min);
  if (moveRight) right = std::max(mx, left + min);
  if (moveTop) top = std::min(my, bottom - min);
  if (moveBottom) bottom = std::max(my, top + min);
  o.x = roundMm(left);
  o.y = roundMm(top);
  o.width = roundMm(right - left);
  o.height = roundMm(bottom - top);
  return t;
}

void DesignerScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  // Releasing another button must not end a drag made with the left one.
  if (event->button() != Qt::LeftButton) return;
  finishDrag();
}

void DesignerScene::finishDrag() {
  const Drag drag = m_drag;
  // The drag state moves into locals first: the document's signals run rebuild() during the calls
  // below, and it should then draw the document, not the old preview.
  m_drag = Drag::None;
  std::optional<Template> preview = std::move(m_preview);
  // A moved-from optional still holds a value, so without this reset shown() would return an
  // emptied template.
  m_preview.reset();
  if (m_rubber) {
    const QRectF area = m_rubber->rect();
    delete m_rubber;
    m_rubber = nullptr;
    if (drag == Drag::Rubber && m_moved) {
      // With Ctrl or Shift the caught objects join those chosen before the press; otherwise they
      // replace them.
      Selection s = m_additive ? m_pressSelection : Selection{};
      const Template& t = m_doc.templ();
      for (int b = 0; b < static_cast<int>(t.bands.size()); ++b)
        for (int i = 0; i < static_cast<int>(t.bands[static_cast<size_t>(b)].objects.size()); ++i) {
          const ObjectRef ref{b, i};
          // Touching the rubber band is enough. The small margin matters for level and upright
          // lines, whose zero height or width would make intersects() false.
          const QRectF r = report::objectRect(t, ref).adjusted(-0.01, -0.01, 0.01, 0.01);
          if (r.intersects(area) && std::find(s.objects.begin(), s.objects.end(), ref) == s.objects.end())
            s.objects.push_back(ref);
        }
      s.band = s.objects.empty() ? m_pressSelection.band : s.objects.front().band;
      m_doc.setSelection(s);
    }
  }
  // Clicks end here, and so do rubber bands, which never make a preview.
  if (!m_moved || !preview) {
    // A click on one of several chosen objects, without moving them, chooses that one alone.
    if (drag == Drag::Move && !m_moved && m_doc.selection().objects.size() > 1)
      m_doc.setSelection(Selection{{m_lead}, m_lead.band});
    if (preview) rebuild();
    return;
  }
  switch (drag) {
    case Drag::Move: {
      Selection s = m_doc.selection();
      // Gets the moved template and a copy of the selection before both go to apply(), so that
      // they reach the document together.
      rebandObjects(*preview, s);
      m_doc.apply(QStringLiteral("mover"), std::move(*preview), s);
      break;
    }
    case Drag::Resize:
      m_doc.apply(QStringLiteral("redimensionar"), std::move(*preview), m_doc.selection());
      break;
    case Drag::BandHeight: {
      Selection s = m_doc.selection();
      // Changing a band's height also chooses that band, unless objects are chosen, whose
      // selection is kept.
      if (s.objects.empty()) s.band = m_band;
      m_doc.apply(QStringLiteral("altura da banda"), std::move(*preview), s);
      break;
    }
    default:
      break;
  }
  // The items on screen were made from the preview; this makes them match the document, whatever
  // apply() did.
  rebuild();
}

void DesignerScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || m_insert) return;
  const ObjectRef ref = hitObject(event->scenePos());
  if (ref.band < 0) return;
  // Chooses the object alone before the signal, so a listener finds it as the current selection.
  m_doc.setSelection(Selection{{ref}, ref.band});
  Q_EMIT editRequested();
}

void DesignerScene::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only when there is something to cancel; otherwise it goes on to the base class
  // like any other key.
  if (event->key() == Qt::Key_Escape && (m_insert || m_drag != Drag::None)) {
    if (m_drag != Drag::None) {
      m_preview.reset();
      m_moved = false;
      finishDrag();
    }
    cancelInsert();
    event->accept();
    return;
  }
  const int key = event->key();
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
    QGraphicsScene::keyPressEvent(event);
    return;
  }
  const Selection sel = m_doc.selection();
  if (sel.objects.empty() || m_drag != Drag::None) {
    // Ignored so that the view can use the arrow key itself, for instance to scroll.
    event->ignore();
    return;
  }
  event->accept();
  // Millimetres, not grid steps: the keys allow positions between grid points. With Ctrl the same
  // step changes the size instead of the position.
  const double step = event->modifiers().testFlag(Qt::ShiftModifier) ? 1.0 : 0.1;
  const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
  const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
  if (event->modifiers().testFlag(Qt::ControlModifier))
    m_doc.edit(QStringLiteral("redimensionar"), [&](Template& t, Selection& s) { resizeObjects(t, s.objects, dx, dy); },
               DesignerDocument::MergeResize);
  else
    m_doc.edit(QStringLiteral("mover"), [&](Template& t, Selection& s) { moveObjects(t, s.objects, dx, dy); },
               DesignerDocument::MergeMove);
}

void DesignerScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
  // Judges only the kind of data; whether the position is over a band is checked on each move.
  if (event->mimeData()->hasFormat(fieldMimeType())) event->acceptProposedAction();
  else event->ignore();
}

void DesignerScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event) {
  // Only the height counts, so a field may also be dropped beside a band; this matches the band
  // test in dropField().
  if (event->mimeData()->hasFormat(fieldMimeType()) && bandAt(m_doc.templ(), event->scenePos().y()) >= 0)
    event->acceptProposedAction();
  else event->ignore();
}

void DesignerScene::dropEvent(QGraphicsSceneDragDropEvent* event) {
  const QString field = QString::fromUtf8(event->mimeData()->data(fieldMimeType()));
  if (dropField(field, event->scenePos())) event->acceptProposedAction();
  else event->ignore();
}

}  // namespace velorin::report
