/*
 * Composes the message of a file failure once, at construction, so that what() and text() carry
 * the same words.
 */
#include "platform/files/fileerror.h"

#include <QDir>

namespace velorin::files {

namespace {

QString stepText(FileError::Step step, const QString& path, const QString& why) {
  const QString native = QDir::toNativeSeparators(path);
  const QString text = step == FileError::Step::Write ? QStringLiteral("Não foi possível gravar o arquivo %1").arg(native)
                                                      : QStringLiteral("Não foi possível ler o arquivo %1").arg(native);
  return why.isEmpty() ? text : text + QStringLiteral(": ") + why;
}

}  // namespace

// The text must exist before the base class is built, so this delegates first and sets m_step and
// m_why afterwards; the other constructors leave Step::Other.
FileError::FileError(Step step, const QString& path, const QString& why)
    : FileError(path, stepText(step, path, why)) {
  m_step = step;
  m_why = why;
}

FileError::FileError(const QString& path, const QString& text)
    : std::runtime_error(text.toStdString()), m_path(path), m_text(text) {}

FileError::FileError(const QString& text) : FileError(QString(), text) {}

}  // namespace velorin::files
