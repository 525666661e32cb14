/*
 * Locates the product's data folder and the running program's own folder; it only builds the paths
 * and creates nothing.
 */
#include "platform/desktop/folders.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace velorin::desktop {

QString productFolder() {
#ifdef Q_OS_WIN
  return QStringLiteral("c:/Velorin");
#else
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velorin");
#endif
}

// Needs the QCoreApplication object to exist.
QString programFolder() { return QCoreApplication::applicationDirPath(); }

}  // namespace velorin::desktop
