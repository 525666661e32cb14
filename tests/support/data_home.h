#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace velorin::test {

// A temporary folder that is the user's data folder (XDG_DATA_HOME) while it lives, so that the
// product folder (ConfUser.ini, work files) is a fresh one of the test's own; the previous
// setting comes back at the end. Its other files and folders are the test's to use.
class DataHome {
 public:
  DataHome();
  ~DataHome();
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;

  bool isValid() const { return m_dir.isValid(); }
  QString path() const { return m_dir.path(); }
  QString filePath(const QString& name) const { return m_dir.filePath(name); }
  // The product folder below it (not created here).
  QString productFolder() const;

 private:
  QTemporaryDir m_dir;
  QByteArray m_previous;
  bool m_hadPrevious = false;
};

}  // namespace velorin::test
