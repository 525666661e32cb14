#pragma once

#include <QString>

class QLineEdit;

namespace velorin::ui {

// What a box keeps of a text typed, pasted or dropped into it, so that nothing reaches a record
// that the database would cut or refuse: a tab or a line break becomes a blank (a pasted line
// of an address), any other control character (NUL, escape…) is dropped.
QString singleLineText(const QString& text);
// The same for a box of several lines (a note), which keeps its line breaks, as line feeds.
QString multiLineText(const QString& text);
// Whether a text holds a character that singleLineText would change.
bool hasControlCharacters(const QString& text);

// Keeps a line edit that has no validator of its own to what singleLineText keeps.
void keepPlainText(QLineEdit* edit);

}  // namespace velorin::ui
