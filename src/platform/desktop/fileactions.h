#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace velorin::desktop {

// The desktops a file is handed to: Windows' shell, or a POSIX desktop with CUPS.
enum class Desktop { Windows, Posix };
Desktop localDesktop();

// What the desktop is asked to do with a file, as a value: built by the pure functions below,
// carried out by a FileLauncher. No command interpreter is ever in between.
struct FileRequest {
  enum class Kind { Open, Print };
  Kind kind = Kind::Open;
  QString path;           // the file, absolute
  QUrl url;               // Open: the file's URL, for QDesktopServices::openUrl
  QString verb;           // Print on Windows: the shell's verb, "print"
  QString program;        // Print elsewhere: "lp"
  QStringList arguments;  // the program's arguments, one element each
  bool operator==(const FileRequest&) const = default;
};

// Opening with the application registered for the file's type.
FileRequest openFileRequest(const QString& path);
// Printing with the application registered for printing the file's type (Windows), or through
// the default printer's queue (`lp` with the path as its one argument).
FileRequest printFileRequest(const QString& path, Desktop desktop = localDesktop());

// Carries requests out: the desktop's own way, unless another launcher was put in its place
// (tests look at what would have been started).
class FileLauncher {
 public:
  virtual ~FileLauncher() = default;
  // True when the desktop took the request (an application was found, the program started).
  // `window` is the one the request is made on behalf of; it may be null.
  virtual bool launch(const FileRequest& request, QWidget* window) = 0;
};
// Installs `launcher` (not owned; nullptr restores the desktop's own) and returns the previous one.
FileLauncher* setFileLauncher(FileLauncher* launcher);

// The requests above, carried out. False when the desktop has nothing for the file.
bool openFile(const QString& path, QWidget* window = nullptr);
bool printFile(const QString& path, QWidget* window = nullptr);

}  // namespace velorin::desktop
