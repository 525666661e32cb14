/*
 * Puts notices, questions and file dialogs on the screen through one replaceable Prompts object.
 * The free functions ask prompts() at each call, which gives the installed object or else the
 * platform's boxes; there the message boxes end in box(), while file names come from QFileDialog.
 * Notices, information and errors first pass through afterServerWait, but questions and file
 * names, whose callers need an answer, run at once.
 */
#include "platform/ui/prompts.h"

#include "platform/desktop/termination.h"
#include "platform/ui/serverwait.h"

#include <QApplication>
#include <QDir>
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
    // Enter answers No, so that a question is never answered Yes by a key pressed in passing
    // (deleting, leaving); Esc answers No as well.
    return box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  }
  Answer askYesNoCancel(const QString& caption, const QString& text) override {
    // Enter keeps the work (Sim saves); Esc is Cancelar.
    switch (box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes)) {
      case QMessageBox::Yes: return Answer::Yes;
      case QMessageBox::No: return Answer::No;
      // Cancel, and so Esc or closing the box, lands here.
      default: return Answer::Cancel;
    }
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
    // Built by hand rather than through the static getSaveFileName, because the hidden-file filter
    // has to be set on the object.
    QFileDialog dialog(QApplication::activeWindow(), caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Hidden files are listed too: a copy may be meant to go beside one or over it.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
  }

 private:
  static int box(QMessageBox::Icon icon, const QString& caption, const QString& text,
                 QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton = QMessageBox::Ok) {
    // exec() runs an event loop in which the active window, the box's parent, may be destroyed and
    // take the box with it. The QPointer is then null, and deleting null does nothing.
    QPointer<QMessageBox> b = new QMessageBox(icon, caption, displayText(text), buttons,
                                              QApplication::activeWindow());
    // Keeps Qt from reading a text such as "<b>" as markup.
    b->setTextFormat(Qt::PlainText);
    b->setDefaultButton(defaultButton);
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

void notice(const QString& text) {
  // The text is captured by value, since the work may run after the caller has returned. prompts()
  // is looked up then, not now.
  afterServerWait(nullptr, [text] { prompts().notice(text); });
}

void information(const QString& text) {
  afterServerWait(nullptr, [text] { prompts().information(text); });
}

void error(const QString& caption, const QString& text) {
  afterServerWait(nullptr, [caption, text] { prompts().error(caption, text); });
}

QString applicationTitle() { return QCoreApplication::applicationName(); }

QString displayText(const QString& text) {
  QString out = text;
  // Pairs go first: replacing lone carriage returns first would turn "\r\n" into two line feeds.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

}  // namespace velorin::ui
