#pragma once

#include <QGraphicsView>
#include <QWidget>

namespace velorin::report {

class DesignerScene;

// The designer's page view: zoomed in steps (Ctrl and the wheel), telling its rulers when
// what it shows moves.
class DesignerView : public QGraphicsView {
  Q_OBJECT
 public:
  explicit DesignerView(DesignerScene* scene, QWidget* parent = nullptr);

  double zoom() const { return m_zoom; }
  void setZoom(double zoom);  // 1: the page at its real size on a screen of the usual resolution
  double pixelsPerMm() const;
  // The whole width of the page and its band names in view, from the top.
  void fitWidth();

 Q_SIGNALS:
  void shownAreaChanged();

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DesignerScene* m_scene;
  double m_zoom = 1.0;
};

// A ruler in millimetres along the top or the left of the view, counting from the page's
// top-left corner.
class DesignerRuler : public QWidget {
  Q_OBJECT
 public:
  DesignerRuler(Qt::Orientation orientation, DesignerView* view, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // Where millimetre `mm` of the page lies on the ruler, in pixels.
  double position(double mm) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Orientation m_orientation;
  DesignerView* m_view;
};

}  // namespace velorin::report
