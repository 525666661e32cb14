#pragma once

#include "platform/report/designer/designerdocument.h"

#include <QGraphicsScene>

#include <optional>
#include <vector>

class QGraphicsItem;
class QGraphicsRectItem;

namespace velorin::report {

// The designer's drawing: the page with its margins, the bands stacked as in the template with
// their names on the left of the page, and the objects drawn as they print. Scene units are
// millimetres from the page's top-left corner. The mouse chooses, moves and resizes objects
// (snapping to a 1 mm grid in band coordinates) and changes band heights by their bottom edge;
// the arrow keys move the chosen objects by 0.1 mm (1 mm with Shift), and resize them with Ctrl.
class DesignerScene : public QGraphicsScene {
  Q_OBJECT
 public:
  static constexpr double kGrid = 1.0;         // mm
  static constexpr double kLabelWidth = 34.0;  // the band names' column, left of the page
  static constexpr double kLabelGap = 2.0;

  explicit DesignerScene(DesignerDocument& doc, QObject* parent = nullptr);
  ~DesignerScene() override;

  // The template on screen: the document's, or the one a mouse drag is shaping.
  const Template& shown() const;
  QRectF pageRect() const;
  QRectF bandRect(int band) const;       // the band's area inside the margins
  QRectF bandLabelRect(int band) const;  // its name, left of the page
  QRectF objectRect(ObjectRef ref) const;

  // The next click on a band places `prototype` there, its top-left corner on the grid; Esc
  // or a click outside every band gives up.
  void startInsert(ReportObject prototype, const QString& stepText);
  void cancelInsert();
  bool isInserting() const { return m_insert.has_value(); }

  // A text printing `field`, placed at a page point of the band there; false outside the bands.
  bool dropField(const QString& field, QPointF pagePos);

  // Draws again, e.g. after a zoom changed the size of the handles.
  void refresh();

  static QString fieldMimeType();

 Q_SIGNALS:
  void editRequested();   // a double click on an object
  void insertFinished();  // placed or given up

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
  void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
  void dropEvent(QGraphicsSceneDragDropEvent* event) override;

 private:
  enum class Drag { None, Move, Resize, BandHeight, Rubber };

  void rebuild();
  double pxPerMm() const;
  double tolerance() const;  // a few pixels, in mm
  ObjectRef hitObject(QPointF pos) const;
  int handleAt(QPointF pos) const;
  int bandEdgeAt(QPointF pos) const;
  int bandOrLabelAt(QPointF pos) const;
  void updateCursor(QPointF pos);
  void dragTo(QPointF pos, Qt::KeyboardModifiers modifiers);
  void finishDrag();
  Template resized(const Template& start, QPointF pos, Qt::KeyboardModifiers modifiers) const;

  DesignerDocument& m_doc;
  std::vector<QGraphicsItem*> m_items;
  std::optional<Template> m_preview;
  std::optional<ReportObject> m_insert;
  QString m_insertText;

  Drag m_drag = Drag::None;
  bool m_moved = false;
  QPointF m_pressPos;
  Template m_start;
  Selection m_pressSelection;
  ObjectRef m_lead;
  int m_handle = -1;
  int m_band = -1;
  bool m_additive = false;
  QGraphicsRectItem* m_rubber = nullptr;
};

}  // namespace velorin::report
