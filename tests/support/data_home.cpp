/*
 * Redirects XDG_DATA_HOME on construction and undoes it on destruction.
 */
#include "support/data_home.h"

#include "platform/files/folders.h"

namespace velorin::test {

DataHome::DataHome()
    : m_previous(qgetenv("XDG_DATA_HOME")), m_hadPrevious(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
  if (m_dir.isValid()) qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
}

DataHome::~DataHome() {
  // An unset variable and an empty one both read as an empty array, so the flag tells them apart.
  if (m_hadPrevious) qputenv("XDG_DATA_HOME", m_previous);
  else qunsetenv("XDG_DATA_HOME");
}

QString DataHome::productFolder() const { return files::productFolder(); }

}  // namespace velorin::test
