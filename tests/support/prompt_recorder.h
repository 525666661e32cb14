#pragma once

#include "support/qt_printers.h"

#include "platform/ui/prompts.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <ostream>
#include <vector>

namespace velorin::test {

struct RecordedPrompt {
  enum class Kind { Notice, Information, Confirmation, Question, Error, OpenFile, SaveFile };
  Kind kind = Kind::Notice;
  QString title;
  QString text;
  QStringList buttons;    // the captions the platform's box shows: "OK"; "Sim", "Não" (and "Cancelar")
  QString defaultButton;  // the one Enter presses
};
void PrintTo(const RecordedPrompt& p, std::ostream* os);

// Takes the place of the platform's boxes while it lives: records every box with its title,
// text and buttons, and answers confirmations, questions and file dialogs from a script, in
// order. An unscripted confirmation, question or file dialog fails the test (and answers No /
// Cancel / cancel), and so do answers left unused at the end.
class PromptRecorder : public ui::Prompts {
 public:
  PromptRecorder();
  ~PromptRecorder() override;
  PromptRecorder(const PromptRecorder&) = delete;
  PromptRecorder& operator=(const PromptRecorder&) = delete;

  PromptRecorder& answerYes() { return answer(ui::Answer::Yes); }
  PromptRecorder& answerNo() { return answer(ui::Answer::No); }
  PromptRecorder& answerCancel() { return answer(ui::Answer::Cancel); }  // questions only
  PromptRecorder& answerFile(const QString& path);  // empty: the dialog is cancelled

  // Runs while a box is "open", after it was recorded: to look at the screen at that moment.
  std::function<void(const RecordedPrompt&)> onPrompt;

  const std::vector<RecordedPrompt>& prompts() const { return m_prompts; }
  QStringList texts() const;
  void clear() { m_prompts.clear(); }

  void notice(const QString& text) override;
  void information(const QString& text) override;
  bool confirm(const QString& caption, const QString& text) override;
  ui::Answer askYesNoCancel(const QString& caption, const QString& text) override;
  void error(const QString& caption, const QString& text) override;
  QString openFileName(const QString& caption, const QString& directory, const QString& filter) override;
  QString saveFileName(const QString& caption, const QString& directory, const QString& filter) override;

 private:
  PromptRecorder& answer(ui::Answer a);
  void record(RecordedPrompt::Kind kind, const QString& title, const QString& text, QStringList buttons,
              QString defaultButton = {});
  QString fileAnswer(RecordedPrompt::Kind kind, const QString& caption);

  ui::Prompts* m_previous = nullptr;
  std::vector<RecordedPrompt> m_prompts;
  std::deque<ui::Answer> m_confirmations;
  std::deque<QString> m_files;
};

}  // namespace velorin::test
