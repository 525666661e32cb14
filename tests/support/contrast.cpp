/*
 * Measures an image row by row, counting a row's colours first so that each distinct colour is
 * compared with the background once and weighted by its pixels.
 */
#include "support/contrast.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace velorin::test {

double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // The larger luminance goes on top, so argument order does not matter: white and black give 1.05
  // / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Appearance appearance(const QImage& image, double minimum) {
  Appearance a;
  for (int y = 0; y < image.height(); ++y) {
    QHash<QRgb, int> count;
    for (int x = 0; x < image.width(); ++x) ++count[image.pixel(x, y)];
    // The leftmost pixel's colour wins a tie for most frequent, since only a strictly higher count
    // replaces it.
    QRgb background = image.pixel(0, y);
    for (auto it = count.cbegin(); it != count.cend(); ++it)
      if (it.value() > count.value(background)) background = it.key();
    if (y == 0) a.background = QColor(background);
    for (auto it = count.cbegin(); it != count.cend(); ++it)
      if (contrast(QColor(it.key()), QColor(background)) >= minimum) a.readable += it.value();
  }
  return a;
}

}  // namespace velorin::test
