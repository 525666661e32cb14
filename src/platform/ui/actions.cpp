/*
 * Makes named actions that their window owns, and finds them again by that name.
 */
#include "platform/ui/actions.h"

#include <QAction>
#include <QWidget>

namespace velorin::ui {

QAction* addWindowAction(QWidget* window, const QString& name, const QString& text, const QKeySequence& key) {
  auto* a = new QAction(text, window);
  a->setObjectName(name);
  if (!key.isEmpty()) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
  }
  // Puts the action in the list windowAction() searches and lets its shortcut work in the window.
  window->addAction(a);
  return a;
}

QAction* windowAction(const QWidget* window, const QString& name) {
  for (QAction* a : window->actions())
    if (a->objectName() == name) return a;
  return nullptr;
}

}  // namespace velorin::ui
