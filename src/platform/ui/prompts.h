#pragma once

#include <QString>

namespace velorin::ui {

// The answer to a question that can also be called off.
enum class Answer { Yes, No, Cancel };

// The one way to show the platform's standard boxes and file dialogs. Screens call the free
// functions below; tests install a recorder in place of the real boxes.
class Prompts {
 public:
  virtual ~Prompts() = default;
  // A plain notice with an OK button, captioned with the application's title.
  virtual void notice(const QString& text) = 0;
  // A notice with the information icon and an OK button.
  virtual void information(const QString& text) = 0;
  // Yes and No with the question icon, No the default button; true only for Yes.
  virtual bool confirm(const QString& caption, const QString& text) = 0;
  // Yes, No and Cancel with the question icon; Yes is the default button, and Esc or the
  // box's close button answer Cancel.
  virtual Answer askYesNoCancel(const QString& caption, const QString& text) = 0;
  // The error icon and an OK button.
  virtual void error(const QString& caption, const QString& text) = 0;
  // The chosen file's path, or an empty text when the dialog was cancelled.
  virtual QString openFileName(const QString& caption, const QString& directory, const QString& filter) = 0;
  virtual QString saveFileName(const QString& caption, const QString& directory, const QString& filter) = 0;
};

// The prompts in use: the platform's boxes unless another was installed.
Prompts& prompts();
// Installs `p` (not owned; nullptr restores the platform's boxes) and returns the previous one.
Prompts* setPrompts(Prompts* p);

// The caption of notices and of the general error report.
QString applicationTitle();

// A notice, information or error raised while a statement waits for the server (by a timer, a
// network answer) shows once the wait is over, so that it never holds the statement.
void notice(const QString& text);
void information(const QString& text);
inline bool confirm(const QString& caption, const QString& text) { return prompts().confirm(caption, text); }
inline Answer askYesNoCancel(const QString& caption, const QString& text) {
  return prompts().askYesNoCancel(caption, text);
}
void error(const QString& caption, const QString& text);
inline QString openFileName(const QString& caption, const QString& directory = {}, const QString& filter = {}) {
  return prompts().openFileName(caption, directory, filter);
}
inline QString saveFileName(const QString& caption, const QString& directory = {}, const QString& filter = {}) {
  return prompts().saveFileName(caption, directory, filter);
}

// Box texts use single carriage returns as line breaks; the labels of the platform's boxes
// need line feeds.
QString displayText(const QString& text);

}  // namespace velorin::ui
