#pragma once

#include "support/prompt_recorder.h"

#include <QString>

#include <vector>

namespace velorin::test {

// The prompt recorder that also keeps what each file dialog was opened with: its title, the
// folder or file proposed and the filter. Installed over the fixture's own while it lives.
class Dialogos : public PromptRecorder {
 public:
  struct Arquivo {
    QString titulo;
    QString proposto;
    QString filtro;
  };
  std::vector<Arquivo> arquivos;

  QString openFileName(const QString& caption, const QString& directory, const QString& filter) override {
    arquivos.push_back({caption, directory, filter});
    return PromptRecorder::openFileName(caption, directory, filter);
  }
  QString saveFileName(const QString& caption, const QString& directory, const QString& filter) override {
    arquivos.push_back({caption, directory, filter});
    return PromptRecorder::saveFileName(caption, directory, filter);
  }
  // The kinds of the boxes shown, in order.
  std::vector<RecordedPrompt::Kind> tipos() const {
    std::vector<RecordedPrompt::Kind> out;
    for (const RecordedPrompt& p : prompts()) out.push_back(p.kind);
    return out;
  }
};

}  // namespace velorin::test
