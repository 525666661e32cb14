/*
 * Names the two base folders without checking or creating them; programFolder() needs the
 * QCoreApplication to exist first.
 */
#include "platform/files/folders.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace velorin::files {

QString productFolder() {
#ifdef Q_OS_WIN
  return QStringLiteral("c:/Velorin");
#else
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velorin");
#endif
}

QString programFolder() { return QCoreApplication::applicationDirPath(); }

}  // namespace velorin::files
