#pragma once

#include "platform/report/engine/template.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

namespace velorin::report {

// A text sits this far (mm) inside its item's rectangle.
inline constexpr double kTextPadX = 0.6;
inline constexpr double kTextPadY = 0.2;

// How a display item is drawn; shared by every item that one template object produced.
struct ItemStyle {
  QFont font;  // point size, hinting off so that text measures the same on every device
  HAlign align = HAlign::Left;
  VAlign valign = VAlign::Top;
  QColor color = Qt::black;
  QColor fill;
  Frame frame;
  double lineWidth = 0.3;
  bool keepAspect = true;
  bool center = true;
};

// One thing drawn on a prepared page. Coordinates are millimetres from the page's top-left
// corner. A text's lines are already broken; a line runs from the rectangle's top-left to its
// bottom-right corner.
struct DisplayItem {
  enum class Kind : quint8 { Text, Image, Line, Rect };
  Kind kind = Kind::Text;
  int style = 0;
  int image = -1;  // index into PreparedReport::images
  float textWidth = -1;  // a one-line text's width in mm, as measured when laid out; else -1
  QRectF rect;
  QString text;
};

struct PreparedPage {
  std::vector<DisplayItem> items;
};

// Where a search found its text: a page and a display item on it.
struct FindHit {
  int page = -1;
  int item = -1;
  bool valid() const { return page >= 0; }
};

// A laid-out report: pages of display items, ready for screen, printer, PDF or image.
struct PreparedReport {
  QString title;
  double pageWidth = 210, pageHeight = 297;  // mm
  bool landscape = false;
  std::vector<ItemStyle> styles;
  std::vector<QImage> images;
  std::vector<PreparedPage> pages;

  int pageCount() const { return static_cast<int>(pages.size()); }

  // The next text item at or after `from` that contains `text`, compared without regard to
  // letter case and accents, searching forward and wrapping around once. Invalid when none.
  FindHit find(const QString& text, FindHit from = FindHit()) const;
};

}  // namespace velorin::report
