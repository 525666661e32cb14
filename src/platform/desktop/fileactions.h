#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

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

// What became of a request: taken by the desktop, or why not, in words for the user (a
// program's own message where it gave one).
struct LaunchResult {
  bool ok = false;
  QString reason{};
};
using LaunchDone = std::function<void(const LaunchResult& result)>;

// Carries requests out: the desktop's own way, unless another launcher was put in its place
// (tests look at what would have been started).
class FileLauncher {
 public:
  virtual ~FileLauncher() = default;
  // Hands the request to the desktop and calls `done` once with what became of it: at once, or
  // once the program it started has ended (`lp`, whose exit tells whether the print queue took
  // the file). `window` is the one the request is made on behalf of; it may be null.
  virtual void launch(const FileRequest& request, QWidget* window, LaunchDone done) = 0;
};
// Installs `launcher` (not owned; nullptr restores the desktop's own) and returns the previous one.
FileLauncher* setFileLauncher(FileLauncher* launcher);

// The requests above, carried out; `done` (when given) hears what became of them, never from a
// window that has gone meanwhile.
void openFile(const QString& path, QWidget* window = nullptr, LaunchDone done = {});
void printFile(const QString& path, QWidget* window = nullptr, LaunchDone done = {});

}  // namespace velorin::desktop
