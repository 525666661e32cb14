/*
 * Turns each box into a recorded entry and, where one is due, a scripted answer. Every override
 * goes through record(), which stores the box and calls onPrompt before an answer is taken from
 * its queue. An unscripted box is therefore still in prompts(), and onPrompt may queue the answer
 * for the very box it is looking at. Confirmations and questions share one queue; file dialogs
 * have their own.
 */
#include "support/prompt_recorder.h"

#include <gtest/gtest.h>

namespace velorin::test {

namespace {
const char* kindName(RecordedPrompt::Kind k) {
  switch (k) {
    case RecordedPrompt::Kind::Notice: return "notice";
    case RecordedPrompt::Kind::Information: return "information";
    case RecordedPrompt::Kind::Confirmation: return "confirmation";
    case RecordedPrompt::Kind::Question: return "question";
    case RecordedPrompt::Kind::Error: return "error";
    case RecordedPrompt::Kind::OpenFile: return "open file";
    case RecordedPrompt::Kind::SaveFile: return "save file";
  }
  // Only a value outside the enumerators gets here.
  return "?";
}
}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RecordedPrompt. A confirmation prints as: confirmation [title] "text" (Sim/Não).
void PrintTo(const RecordedPrompt& p, std::ostream* os) {
  *os << kindName(p.kind) << " [" << p.title.toStdString() << "] \"" << p.text.toStdString() << "\" ("
      << p.buttons.join(QLatin1Char('/')).toStdString() << ")";
}

// Keeps what setPrompts() returns, and the destructor installs that again; nested recorders
// therefore have to end in reverse order.
PromptRecorder::PromptRecorder() : m_previous(ui::setPrompts(this)) {}

PromptRecorder::~PromptRecorder() {
  ui::setPrompts(m_previous);
  EXPECT_TRUE(m_confirmations.empty()) << m_confirmations.size() << " scripted confirmation answer(s) unused";
  EXPECT_TRUE(m_files.empty()) << m_files.size() << " scripted file answer(s) unused";
}

PromptRecorder& PromptRecorder::answer(ui::Answer a) {
  m_confirmations.push_back(a);
  return *this;
}

PromptRecorder& PromptRecorder::answerFile(const QString& path) {
  m_files.push_back(path);
  return *this;
}

QStringList PromptRecorder::texts() const {
  QStringList out;
  for (const auto& p : m_prompts) out.append(p.text);
  return out;
}

void PromptRecorder::record(RecordedPrompt::Kind kind, const QString& title, const QString& text,
                            QStringList buttons, QString defaultButton) {
  // A lone button is its own default, so the OK boxes need not name it. File dialogs pass no
  // buttons and keep the default empty.
  if (defaultButton.isEmpty() && buttons.size() == 1) defaultButton = buttons.first();
  m_prompts.push_back(RecordedPrompt{kind, title, text, std::move(buttons), std::move(defaultButton)});
  if (onPrompt) onPrompt(m_prompts.back());
}

void PromptRecorder::notice(const QString& text) {
  record(RecordedPrompt::Kind::Notice, ui::applicationTitle(), text, {QStringLiteral("OK")});
}

void PromptRecorder::information(const QString& text) {
  record(RecordedPrompt::Kind::Information, ui::applicationTitle(), text, {QStringLiteral("OK")});
}

bool PromptRecorder::confirm(const QString& caption, const QString& text) {
  record(RecordedPrompt::Kind::Confirmation, caption, text, {QStringLiteral("Sim"), QStringLiteral("Não")},
         QStringLiteral("Não"));
  if (m_confirmations.empty()) {
    ADD_FAILURE() << "unscripted confirmation: " << text.toStdString();
    return false;
  }
  const ui::Answer a = m_confirmations.front();
  m_confirmations.pop_front();
  // The Cancel is used up and reported, and the box then counts as answered No.
  if (a == ui::Answer::Cancel) ADD_FAILURE() << "a confirmation has no Cancel: " << text.toStdString();
  return a == ui::Answer::Yes;
}

ui::Answer PromptRecorder::askYesNoCancel(const QString& caption, const QString& text) {
  record(RecordedPrompt::Kind::Question, caption, text,
         {QStringLiteral("Sim"), QStringLiteral("Não"), QStringLiteral("Cancelar")}, QStringLiteral("Sim"));
  if (m_confirmations.empty()) {
    ADD_FAILURE() << "unscripted question: " << text.toStdString();
    return ui::Answer::Cancel;
  }
  const ui::Answer a = m_confirmations.front();
  m_confirmations.pop_front();
  return a;
}

void PromptRecorder::error(const QString& caption, const QString& text) {
  record(RecordedPrompt::Kind::Error, caption, text, {QStringLiteral("OK")});
}

QString PromptRecorder::fileAnswer(RecordedPrompt::Kind kind, const QString& caption) {
  // A file dialog is recorded by its kind and caption alone; text and buttons stay empty, and the
  // directory and filter are not kept.
  record(kind, caption, {}, {});
  if (m_files.empty()) {
    ADD_FAILURE() << "unscripted file dialog: " << caption.toStdString();
    return {};
  }
  QString path = m_files.front();
  m_files.pop_front();
  return path;
}

QString PromptRecorder::openFileName(const QString& caption, const QString&, const QString&) {
  return fileAnswer(RecordedPrompt::Kind::OpenFile, caption);
}

QString PromptRecorder::saveFileName(const QString& caption, const QString&, const QString&) {
  return fileAnswer(RecordedPrompt::Kind::SaveFile, caption);
}

}  // namespace velorin::test
