/*
 * Runs a page's handler, through guarded, when a switch or the showing of the stack itself brings
 * that page into view.
 */
#include "platform/ui/pages.h"

#include "platform/ui/guard.h"

#include <QShowEvent>

namespace velorin::ui {

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {
  connect(this, &QStackedWidget::currentChanged, this, [this](int index) {
    // While hidden, a switch runs nothing; showEvent catches up.
    if (isVisible()) pageShown(index);
  });
}

void PageStack::addPage(QWidget* page, std::function<void()> onShow) {
  addWidget(page);
  if (onShow) m_onShow.insert(page, std::move(onShow));
}

void PageStack::showPage(QWidget* page) { setCurrentWidget(page); }

void PageStack::showEvent(QShowEvent* event) {
  QStackedWidget::showEvent(event);
  // Spontaneous shows, such as restoring a minimized window, run no handler.
  if (!event->spontaneous()) pageShown(currentIndex());
}

void PageStack::pageShown(int index) {
  QWidget* page = widget(index);
  const auto it = m_onShow.constFind(page);
  if (it == m_onShow.constEnd()) return;
  // Copied, so a handler that adds pages cannot invalidate itself.
  const std::function<void()> handler = *it;
  guarded(handler);
}

}  // namespace velorin::ui
