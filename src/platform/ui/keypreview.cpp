/*
 * Lets a window handle key presses before its focused control does. One event filter on the
 * application finds the handler of the key's window in a hash; the handler's result decides
 * whether the key goes on.
 */
#include "platform/ui/keypreview.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QWidget>

namespace velorin::ui {

namespace {

class KeyPreviewFilter : public QObject {
 public:
  static KeyPreviewFilter& instance() {
    // Built on first use, so the QApplication must already exist; it owns the filter.
    static auto* filter = [] {
      auto* f = new KeyPreviewFilter;
      f->setParent(qApp);
      qApp->installEventFilter(f);
      return f;
    }();
    return *filter;
  }

  void add(QWidget* window, KeyHandler handler) {
    m_handlers.insert(window, std::move(handler));
    // Without this, a new window allocated at the same address would inherit the old handler.
    connect(window, &QObject::destroyed, this, [this, window] { m_handlers.remove(window); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A key travels from the focused control to its parents; the window sees it once, first.
    QWidget* focus = QApplication::focusWidget();
    // With no focused control, the window itself receives the key.
    if (focus ? widget != focus : !widget->isWindow()) return false;
    const auto it = m_handlers.constFind(widget->window());
    if (it == m_handlers.constEnd()) return false;
    const KeyHandler handler = *it;  // the handler may close and destroy the window
    return handler(static_cast<QKeyEvent*>(event));
  }

 private:
  QHash<QWidget*, KeyHandler> m_handlers;
};

}  // namespace

void installKeyPreview(QWidget* window, KeyHandler handler) {
  KeyPreviewFilter::instance().add(window, std::move(handler));
}

bool isEnterKey(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

}  // namespace velorin::ui
