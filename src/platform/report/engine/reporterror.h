#pragma once

#include "platform/files/fileerror.h"

#include <QString>
#include <stdexcept>

namespace velorin::report {

// A failure of the report engine or of a template file, with a text fit to show the user.
class ReportError : public std::runtime_error {
 public:
  explicit ReportError(const QString& text)
      : std::runtime_error(text.toStdString()), m_text(text) {}
  // A file the engine could not read or write, told in the file error's text.
  explicit ReportError(const files::FileError& e) : ReportError(e.text()) {}
  const QString& text() const noexcept { return m_text; }

 private:
  QString m_text;
};

}  // namespace velorin::report
