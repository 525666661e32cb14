#pragma once

#include <QString>
#include <stdexcept>

namespace velorin::report {

// A failure of the report engine or of a template file, with a text fit to show the user.
class ReportError : public std::runtime_error {
 public:
  explicit ReportError(const QString& text)
      : std::runtime_error(text.toStdString()), m_text(text) {}
  const QString& text() const noexcept { return m_text; }

 private:
  QString m_text;
};

}  // namespace velorin::report
