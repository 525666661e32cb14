#pragma once

#include <QChar>

class QLineEdit;
class QWidget;

namespace velorin::ui {

// Places a window at the centre of the application's main window, or of the screen while
// there is none.
void centerOnMainWindow(QWidget* window);
void centerOnScreen(QWidget* window);

// A password box that shows every character as `c`.
void setPasswordCharacter(QLineEdit* edit, QChar c);

}  // namespace velorin::ui
