#pragma once

// Windows larger than a small screen opened within its available area (without the task bar),
// frame and title bar included, so that no button or panel is out of reach. Header-only, so that
// the preview window can use it as the designer does without linking the designer.

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace velorin::report {

// The geometry (client area) of a window that would like to be `wanted` and must not be smaller
// than `minimum`, with a frame of `frame` around it, in the screen area `area`: as large as
// wanted where the area has room, centred in it, frame included. When even the minimum does not
// fit, its top left corner stays in the area, so that the title bar and the first buttons show.
inline QRect fitWithinArea(QSize wanted, QSize minimum, QRect area, QMargins frame) {
  const QSize room(std::max(1, area.width() - frame.left() - frame.right()),
                   std::max(1, area.height() - frame.top() - frame.bottom()));
  const QSize size = wanted.boundedTo(room).expandedTo(minimum).expandedTo(QSize(1, 1));
  QRect outer(QPoint(0, 0), size.grownBy(frame));
  outer.moveCenter(area.center());
  outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() - outer.width() + 1)));
  outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() - outer.height() + 1)));
  return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

// The frame a top-level window gets: what a window already on screen shows (the window itself,
// or the one it opens over); before any is shown, a title bar and borders as the style draws
// them.
inline QMargins windowFrameOf(const QWidget* window) {
  const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  for (const QWidget* w : {window, parent}) {
    if (!w || !w->isVisible()) continue;
    const QRect f = w->frameGeometry(), g = w->geometry();
    const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    if (!m.isNull()) return m;
  }
  const int border = window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window) + 2;
  const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  return QMargins(border, title + border, border, border);
}

// Sizes and places `window` (a dialog about to be shown) at `wanted` within the available area
// of the screen it opens on.
inline void openWithinScreen(QWidget* window, QSize wanted) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    window->resize(wanted);
    return;
  }
  window->setGeometry(fitWithinArea(wanted, window->minimumSizeHint().expandedTo(window->minimumSize()),
                                    screen->availableGeometry(), windowFrameOf(window)));
}

}  // namespace velorin::report
