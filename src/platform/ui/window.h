#pragma once

#include <QBrush>
#include <QChar>
#include <QColor>
#include <QFont>
#include <QGradient>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QSize>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace velorin::ui {

// Places a window at the centre of the application's main window, or of the screen while
// there is none.
void centerOnMainWindow(QWidget* window);
void centerOnScreen(QWidget* window);

// The colours the screens share.
inline const QColor kBandGreen(82, 173, 98);     // top and bottom bands of most screens
inline const QColor kBandDarkBlue(31, 59, 87);   // bands of the report screens
inline const QColor kPaleYellow(255, 255, 225);  // background of forms and read-only boxes
inline const QColor kNavy(0, 0, 128);            // captions and texts shown to be read
inline const QColor kMaroon(128, 0, 0);          // the status strip's texts
inline const QColor kSilver(192, 192, 192);      // background of picture frames

// Arial at a height in pixels, the face the screens are drawn with; the narrow face where a
// caption must fit a small button.
QFont arialFont(int pixelHeight, bool bold = true);
QFont arialNarrowFont(int pixelHeight, bool bold = true);

// The narrow face at the largest size up to `pixelHeight` (down to 8 pixels) whose `text` is no
// wider than `width`: a text that must show whole in a small column or button.
QFont narrowFontFitting(const QString& text, int width, int pixelHeight, bool bold = false);

// Sets one colour of a widget's palette (text, background, button text…).
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);
// Fills a widget's background with a colour or a picture.
void fillBackground(QWidget* widget, const QBrush& brush);
// A picture of `size` shaded from top (stop 0) to bottom (stop 1): the backgrounds of bars and pages.
QPixmap verticalGradient(const QSize& size, const QGradientStops& stops);

// A band: a label filling `geometry` with `background`, its text white. The second form is
// for a layout: the band takes the layout's width at a fixed height.
QLabel* colourBand(QWidget* parent, const QRect& geometry, const QColor& background = kBandGreen);
QLabel* colourBand(QWidget* parent, int height, const QColor& background = kBandGreen);
// A title band: its caption in Arial bold of `pixelHeight`, placed by `alignment`.
QLabel* captionBand(QWidget* parent, const QRect& geometry, const QString& caption, int pixelHeight,
                    Qt::Alignment alignment = Qt::AlignCenter, const QColor& background = kBandGreen);

// A flat button on a coloured bar (a window's top bar, the staff title bar): its white text and
// picture stay readable in every state, a darker veil under the pointer and darker still while
// pressed, so that the text never loses contrast against the bar.
void styleBarButton(QToolButton* button);

// The white cross of a close button on a coloured bar, `size` pixels square.
QPixmap whiteCross(int size);

// A password box that shows every character as `c`.
void setPasswordCharacter(QLineEdit* edit, QChar c);

}  // namespace velorin::ui
