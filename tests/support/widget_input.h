#pragma once

#include <QString>
#include <Qt>

class QComboBox;
class QWidget;

namespace velorin::test {

// Types a text into a widget as from the keyboard, one key a character: ASCII through its key,
// any other character (accents, a pair of surrogates) as the text of one key.
void typeText(QWidget* widget, const QString& text);

// A key pressed where the focus is, as on the keyboard. A window whose message box just closed
// gets the activation back first, as the window system gives it; a null window leaves the
// active modal window as it is. Fails the test when no control has the focus.
void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Picks an entry of a drop-down with the mouse, in its popup list.
void pickInPopup(QComboBox* combo, int index);

}  // namespace velorin::test
