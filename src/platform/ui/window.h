#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QRect>

class QLabel;
class QLineEdit;
class QWidget;

namespace velorin::ui {

// Places a window at the centre of the application's main window, or of the screen while
// there is none.
void centerOnMainWindow(QWidget* window);
void centerOnScreen(QWidget* window);

// The green of the screens' top and bottom bands.
inline const QColor kBandGreen(82, 173, 98);

// Arial at a height in pixels, the face the screens are drawn with.
QFont arialFont(int pixelHeight, bool bold = true);

// A band: a label filling `geometry` with `background`, its text white.
QLabel* colourBand(QWidget* parent, const QRect& geometry, const QColor& background = kBandGreen);

// A password box that shows every character as `c`.
void setPasswordCharacter(QLineEdit* edit, QChar c);

}  // namespace velorin::ui
