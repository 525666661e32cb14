#include "platform/desktop/fileactions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

namespace velorin::desktop {

namespace {

class DesktopLauncher : public FileLauncher {
 public:
  bool launch(const FileRequest& r, QWidget* window) override {
    if (r.kind == FileRequest::Kind::Open) return QDesktopServices::openUrl(r.url);
#ifdef Q_OS_WIN
    if (!r.verb.isEmpty()) {
      const HWND owner = window ? reinterpret_cast<HWND>(window->window()->winId()) : nullptr;
      const QString native = QDir::toNativeSeparators(r.path);
      const auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, reinterpret_cast<LPCWSTR>(r.verb.utf16()),
                                                              reinterpret_cast<LPCWSTR>(native.utf16()), nullptr,
                                                              nullptr, SW_HIDE));
      return rc > 32;
    }
#else
    Q_UNUSED(window);
#endif
    QProcess process;
    process.setProgram(r.program);
    process.setArguments(r.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
  }
};

DesktopLauncher g_desktop;
FileLauncher* g_launcher = &g_desktop;

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

Desktop localDesktop() {
#ifdef Q_OS_WIN
  return Desktop::Windows;
#else
  return Desktop::Posix;
#endif
}

FileRequest openFileRequest(const QString& path) {
  FileRequest r;
  r.kind = FileRequest::Kind::Open;
  r.path = absolute(path);
  r.url = QUrl::fromLocalFile(r.path);
  return r;
}

FileRequest printFileRequest(const QString& path, Desktop desktop) {
  FileRequest r;
  r.kind = FileRequest::Kind::Print;
  r.path = absolute(path);
  if (desktop == Desktop::Windows) {
    r.verb = QStringLiteral("print");
  } else {
    // An absolute path starts with "/": lp can never take it for an option.
    r.program = QStringLiteral("lp");
    r.arguments = QStringList{r.path};
  }
  return r;
}

FileLauncher* setFileLauncher(FileLauncher* launcher) {
  FileLauncher* previous = g_launcher == &g_desktop ? nullptr : g_launcher;
  g_launcher = launcher ? launcher : &g_desktop;
  return previous;
}

bool openFile(const QString& path, QWidget* window) { return g_launcher->launch(openFileRequest(path), window); }

bool printFile(const QString& path, QWidget* window) { return g_launcher->launch(printFileRequest(path), window); }

}  // namespace velorin::desktop
