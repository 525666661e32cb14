#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace velorin::ui {

// The window's own key handler (FormKeyDown): true consumes the key, false lets it go on to
// the focused control.
using KeyHandler = std::function<bool(QKeyEvent*)>;

// Hands every key press meant for `window` or any of its controls to `handler` before the
// control that has the focus sees it. The handler lives as long as the window.
void installKeyPreview(QWidget* window, KeyHandler handler);

// Enter on either key: the main keyboard's Return or the keypad's Enter.
bool isEnterKey(const QKeyEvent* key);

}  // namespace velorin::ui
