#pragma once

// How readable a control looks on a grab of it: the WCAG contrast of two colours, and a
// button's background with the pixels that stand out from it.

#include <QColor>
#include <QImage>

namespace velorin::test {

// The WCAG contrast ratio of two colours: 1 for one colour, 21 for black on white.
double contrast(const QColor& a, const QColor& b);

// A button as the window shows it. Its background may run from top to bottom, so each row's
// most frequent colour is the background there; its text or picture is what stands apart.
struct Appearance {
  QColor background;  // the background at the top
  int readable = 0;   // pixels that contrast `minimum`:1 or more with their row's background
};
Appearance appearance(const QImage& image, double minimum);

}  // namespace velorin::test
