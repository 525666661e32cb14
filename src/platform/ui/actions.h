#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QWidget;

namespace velorin::ui {

// A window's own action, owned by it and added to it: named, so that menus, tool bars and tests
// find it by its name, its shortcut working while the window is the active one.
QAction* addWindowAction(QWidget* window, const QString& name, const QString& text, const QKeySequence& key = {});
// A window's action by its object name; null when it has none.
QAction* windowAction(const QWidget* window, const QString& name);

}  // namespace velorin::ui
