/*
 * Places windows and gives the screens their shared look: fonts, bands, gradients, bar buttons.
 * The band functions build on one another, captionBand() on colourBand() and that on band(), which
 * sets the palette; the placing functions lead to centerOn(). Colours go through the palette,
 * except in styleBarButton(), which needs a style sheet for its hover and pressed states.
 */
#include "platform/ui/window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QToolButton>

namespace velorin::ui {

namespace {

// Answers one style hint, the character that masks a password, and passes every other request to
// the base style. QWidget::setStyle() takes no ownership, so the constructor makes the line edit
// its parent, to be deleted with it.
class PasswordCharacterStyle : public QProxyStyle {
 public:
  PasswordCharacterStyle(QChar c, QObject* owner) : m_char(c) { setParent(owner); }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return m_char.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  QChar m_char;
};

// Takes the first visible QMainWindow among the top-level windows, so one still hidden at start-up
// does not count and null is returned.
QMainWindow* mainWindow() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* w : windows) {
    if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible()) return main;
  }
  return nullptr;
}

void centerOn(QWidget* window, const QRect& area) {
  // The frame includes the title bar and borders, and move() places the frame's corner: a frame
  // 400 wide in an area 1000 wide from x = 0 lands at x = 300.
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  window->move(frame.topLeft());
}

}  // namespace

void centerOnMainWindow(QWidget* window) {
  if (QMainWindow* main = mainWindow(); main && main != window) centerOn(window, main->frameGeometry());
  else centerOnScreen(window);
}

void centerOnScreen(QWidget* window) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) centerOn(window, screen->availableGeometry());
}

QPixmap whiteCross(int size) {
  QPixmap px(size, size);
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, size * 0.15, Qt::SolidLine, Qt::RoundCap));
  // The margin leaves room for the round caps: at size 20 the pen is 3 wide and the strokes run
  // from 4 to 16, so their ends reach 2.5 and 17.5.
  const qreal near = size * 0.2;
  const qreal far = size - near;
  p.drawLine(QPointF(near, near), QPointF(far, far));
  p.drawLine(QPointF(far, near), QPointF(near, far));
  return px;
}

void styleBarButton(QToolButton* button) {
  // White on a veil that only darkens: the contrast under the pointer and pressed is at least
  // the contrast at rest, whatever the bar's colour.
  static const QString kStyle = QStringLiteral(
      "QToolButton { color: white; background: transparent; border: 1px solid transparent; border-radius: 4px; }"
      "QToolButton:hover { background: rgba(0, 0, 0, 45); border-color: rgba(255, 255, 255, 110); }"
      "QToolButton:pressed { background: rgba(0, 0, 0, 100); border-color: rgba(0, 0, 0, 60); }");
  button->setAutoRaise(true);
  button->setStyleSheet(kStyle);
}

void setPasswordCharacter(QLineEdit* edit, QChar c) {
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyle(new PasswordCharacterStyle(c, edit));
}

QFont arialFont(int pixelHeight, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixelHeight);
  f.setBold(bold);
  return f;
}

QFont arialNarrowFont(int pixelHeight, bool bold) {
  QFont f = arialFont(pixelHeight, bold);
  // Condensed faces in its place where Arial Narrow is not installed.
  f.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Arial")});
  f.setStretch(QFont::Condensed);
  return f;
}

QFont narrowFontFitting(const QString& text, int width, int pixelHeight, bool bold) {
  // Shrinks one pixel at a time: a text too wide at 12 and 11 but not at 10 gets 10. At 8 it stops
  // even if the text is still too wide, and a start of 8 or less is returned as asked.
  QFont f = arialNarrowFont(pixelHeight, bold);
  while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(text) > width) f.setPixelSize(f.pixelSize() - 1);
  return f;
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  // Works on a copy of the widget's palette, so colours set earlier stay.
  QPalette p = widget->palette();
  p.setColor(role, colour);
  widget->setPalette(p);
}

void fillBackground(QWidget* widget, const QBrush& brush) {
  // A child widget does not paint its Window brush unless this is set.
  widget->setAutoFillBackground(true);
  QPalette p = widget->palette();
  p.setBrush(QPalette::Window, brush);
  widget->setPalette(p);
}

QPixmap verticalGradient(const QSize& size, const QGradientStops& stops) {
  QPixmap px(size);
  QPainter p(&px);
  QLinearGradient g(0, 0, 0, size.height());
  g.setStops(stops);
  p.fillRect(px.rect(), g);
  return px;
}

namespace {

QLabel* band(QWidget* parent, const QColor& background) {
  auto* l = new QLabel(parent);
  fillBackground(l, background);
  setColour(l, QPalette::WindowText, Qt::white);
  return l;
}

}  // namespace

QLabel* colourBand(QWidget* parent, const QRect& geometry, const QColor& background) {
  QLabel* l = band(parent, background);
  l->setGeometry(geometry);
  return l;
}

QLabel* colourBand(QWidget* parent, int height, const QColor& background) {
  QLabel* l = band(parent, background);
  l->setFixedHeight(height);
  return l;
}

QLabel* captionBand(QWidget* parent, const QRect& geometry, const QString& caption, int pixelHeight,
                    Qt::Alignment alignment, const QColor& background) {
  QLabel* l = colourBand(parent, geometry, background);
  l->setFont(arialFont(pixelHeight));
  l->setAlignment(alignment);
  l->setText(caption);
  return l;
}

}  // namespace velorin::ui
