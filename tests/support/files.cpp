/*
 * Reads and writes whole files for tests, reporting write errors as test failures on the spot.
 */
#include "support/files.h"

#include <QFile>

namespace velorin::test {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable) {
  QFile f(path);
  // A short write counts as a failure just like a failed open.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
    ADD_FAILURE() << "could not write " << path.toStdString() << ": " << f.errorString().toStdString();
    return false;
  }
  // Closing flushes the buffered bytes before the permissions change.
  f.close();
  if (executable && !f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser)) {
    ADD_FAILURE() << "could not make " << path.toStdString() << " executable";
    return false;
  }
  return true;
}

}  // namespace velorin::test
