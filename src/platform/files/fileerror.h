#pragma once

#include <QString>

#include <stdexcept>

namespace velorin::files {

// A file the program could not read or write: a template, a settings file, a work file, an
// export. The text is the system's and names the file; catch sites of other layers see it too
// (a settings file's failure is one, a report's is told as the report's error).
class FileError : public std::runtime_error {
 public:
  // What failed: opening the file to read it, reading it, creating or writing it; Other for a
  // failure told in a text of its own.
  enum class Step { Open, Read, Write, Other };

  // "Não foi possível ler o arquivo <path>: <why>" (Open, Read) or "Não foi possível gravar o
  // arquivo <path>: <why>" (Write); without ": <why>" when `why` is empty.
  FileError(Step step, const QString& path, const QString& why);
  // A failure of the file at `path` in a text of its own (a folder that cannot be made, a file
  // refused for what it holds).
  FileError(const QString& path, const QString& text);
  explicit FileError(const QString& text);

  Step step() const noexcept { return m_step; }
  const QString& path() const noexcept { return m_path; }
  const QString& why() const noexcept { return m_why; }
  const QString& text() const noexcept { return m_text; }

 private:
  Step m_step = Step::Other;
  QString m_path;
  QString m_why;
  QString m_text;
};

}  // namespace velorin::files
