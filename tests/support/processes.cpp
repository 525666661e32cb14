/*
 * Walks the numeric entries of /proc and compares each process's arguments with the path, byte for
 * byte.
 */
#include "support/processes.h"

#include <QDir>
#include <QFile>

namespace velorin::test {

bool processRuns(const QString& path) {
  const QByteArray wanted = QFile::encodeName(path);
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    pid.toInt(&number);
    if (!number) continue;
    QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;  // gone meanwhile
    // The arguments are separated by NUL bytes, so only a whole one matches: /tmp/a does not match
    // /tmp/a.sh.
    for (const QByteArray& argument : cmdline.readAll().split('\0'))
      if (argument == wanted) return true;
  }
  return false;
}

}  // namespace velorin::test
