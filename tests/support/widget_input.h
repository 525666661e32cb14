#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace velorin::test {

// Types a text into a widget as from the keyboard, one key a character: ASCII through its key,
// any other character (accents, a pair of surrogates) as the text of one key.
void typeText(QWidget* widget, const QString& text);

// Picks an entry of a drop-down with the mouse, in its popup list.
void pickInPopup(QComboBox* combo, int index);

}  // namespace velorin::test
