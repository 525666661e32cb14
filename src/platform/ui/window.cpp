#include "platform/ui/window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProxyStyle>
#include <QScreen>

namespace velorin::ui {

namespace {

class PasswordCharacterStyle : public QProxyStyle {
 public:
  PasswordCharacterStyle(QChar c, QObject* owner) : m_char(c) { setParent(owner); }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return m_char.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  QChar m_char;
};

QMainWindow* mainWindow() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* w : windows) {
    if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible()) return main;
  }
  return nullptr;
}

void centerOn(QWidget* window, const QRect& area) {
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  window->move(frame.topLeft());
}

}  // namespace

void centerOnMainWindow(QWidget* window) {
  if (QMainWindow* main = mainWindow(); main && main != window) centerOn(window, main->frameGeometry());
  else centerOnScreen(window);
}

void centerOnScreen(QWidget* window) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) centerOn(window, screen->availableGeometry());
}

void setPasswordCharacter(QLineEdit* edit, QChar c) {
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyle(new PasswordCharacterStyle(c, edit));
}

QFont arialFont(int pixelHeight, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixelHeight);
  f.setBold(bold);
  return f;
}

QLabel* colourBand(QWidget* parent, const QRect& geometry, const QColor& background) {
  auto* l = new QLabel(parent);
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(p);
  l->setGeometry(geometry);
  return l;
}

}  // namespace velorin::ui
