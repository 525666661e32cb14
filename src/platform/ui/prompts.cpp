#include "platform/ui/prompts.h"

#include "platform/desktop/termination.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace velorin::ui {

namespace {

class PlatformPrompts final : public Prompts {
 public:
  void notice(const QString& text) override {
    box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
  }
  void information(const QString& text) override {
    box(QMessageBox::Information, applicationTitle(), text, QMessageBox::Ok);
  }
  bool confirm(const QString& caption, const QString& text) override {
    return box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  void error(const QString& caption, const QString& text) override {
    box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  }
  QString openFileName(const QString& caption, const QString& directory, const QString& filter) override {
    const desktop::ModalScope scope;
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, directory, filter);
  }
  QString saveFileName(const QString& caption, const QString& directory, const QString& filter) override {
    const desktop::ModalScope scope;
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, directory, filter);
  }

 private:
  static int box(QMessageBox::Icon icon, const QString& caption, const QString& text,
                 QMessageBox::StandardButtons buttons) {
    QPointer<QMessageBox> b = new QMessageBox(icon, caption, displayText(text), buttons,
                                              QApplication::activeWindow());
    b->setTextFormat(Qt::PlainText);
    // Enter answers No, so that a question is never answered Yes by a key pressed in passing
    // (deleting, leaving); Esc answers No as well.
    b->setDefaultButton(buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
    const desktop::ModalScope scope;
    const int answer = b->exec();
    delete b.data();
    return answer;
  }
};

PlatformPrompts& platformPrompts() {
  static PlatformPrompts p;
  return p;
}

Prompts* g_installed = nullptr;

}  // namespace

Prompts& prompts() { return g_installed ? *g_installed : platformPrompts(); }

Prompts* setPrompts(Prompts* p) {
  Prompts* before = g_installed;
  g_installed = p;
  return before;
}

QString applicationTitle() { return QCoreApplication::applicationName(); }

QString displayText(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

}  // namespace velorin::ui
