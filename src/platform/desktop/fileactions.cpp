/*
 * Turns a path into a FileRequest and hands it to the current launcher. An Open request and a
 * shell print are answered before launch returns; a print through lp is answered later, from the
 * event loop or from a failed start. openFile and printFile wrap the caller's callback first, so
 * that a late answer is dropped once its window is gone. The current launcher is a plain global
 * without a lock, so swapping and launching belong on one thread.
 */
#include "platform/desktop/fileactions.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

namespace velorin::desktop {

namespace {

const QString kNoViewer = QStringLiteral("nenhum programa deste computador abre arquivos deste tipo.");
const QString kNoPrinterProgram =
    QStringLiteral("nenhum programa deste computador imprime arquivos deste tipo.");
const QString kNoLp = QStringLiteral("o programa de impressão lp não foi encontrado neste computador.");
// %1 takes lp's exit code; used only when lp left no message of its own.
const QString kLpFailed = QStringLiteral("o programa de impressão lp terminou com o código %1.");
const QString kLpSilent = QStringLiteral("o programa de impressão lp não respondeu.");
// lp only hands the file to the print queue: it ends at once unless the print server hangs.
constexpr int kLpLimitMs = 30000;

class DesktopLauncher : public FileLauncher {
 public:
  void launch(const FileRequest& r, QWidget* window, LaunchDone done) override {
    if (r.kind == FileRequest::Kind::Open) {
      // The answer tells only whether the desktop took the URL, not whether the application showed
      // the file.
      const bool ok = QDesktopServices::openUrl(r.url);
      done({.ok = ok, .reason = ok ? QString() : kNoViewer});
      return;
    }
#ifdef Q_OS_WIN
    if (!r.verb.isEmpty()) {
      const HWND owner = window ? reinterpret_cast<HWND>(window->window()->winId()) : nullptr;
      // Held in a variable because utf16() points into the string, which must live until
      // ShellExecuteW returns.
      const QString native = QDir::toNativeSeparators(r.path);
      const auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, reinterpret_cast<LPCWSTR>(r.verb.utf16()),
                                                              reinterpret_cast<LPCWSTR>(native.utf16()), nullptr,
                                                              nullptr, SW_HIDE));
      // ShellExecuteW returns a value above 32 on success and an error code otherwise: 31
      // (SE_ERR_NOASSOC) becomes kNoPrinterProgram, while 5 is reported as a refusal with code 5.
      if (rc > 32) done({.ok = true});
      else if (rc == SE_ERR_NOASSOC || rc == SE_ERR_ASSOCINCOMPLETE) done({.reason = kNoPrinterProgram});
      else done({.reason = QStringLiteral("o Windows recusou o pedido de impressão (código %1).").arg(rc)});
      return;
    }
#else
    Q_UNUSED(window);
#endif
    runLp(r, std::move(done));
  }

 private:
  // lp tells by its exit whether the queue took the file, and why not on its error output.
  static void runLp(const FileRequest& r, LaunchDone done) {
    // Owned by the application, since it must outlive this call; tell deletes it earlier, once an
    // answer is known.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(r.program);
    process->setArguments(r.arguments);
    // With no input to read, lp cannot sit waiting for it. Standard error stays piped, for the
    // finished handler to read.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // A child of the process, so deleting the process also ends the limit.
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    // Shared by the three handlers below, so that the one that answers first empties it for the
    // others.
    auto finish = std::make_shared<LaunchDone>(std::move(done));
    const auto tell = [process, finish](const LaunchResult& result) {
      // Emptied before it is called: the signals that follow a kill or a crash then find no
      // callback, and `done` runs once.
      if (*finish) std::exchange(*finish, LaunchDone())(result);
      process->deleteLater();
    };
    // A program that fails to start sends no finished signal, so that case has to be answered
    // here. Read or write errors while lp still runs are left to its exit.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError e) {
      if (e == QProcess::FailedToStart) tell({.reason = kNoLp});
      else if (e == QProcess::Crashed || e == QProcess::Timedout) tell({.reason = kLpSilent});
      else if (process->state() == QProcess::NotRunning) tell({.reason = process->errorString()});
    });
    QObject::connect(process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
      if (status == QProcess::NormalExit && code == 0) {
        tell({.ok = true});
        return;
      }
      // simplified() folds a message of several lines into one.
      const QString said = QString::fromLocal8Bit(process->readAllStandardError()).simplified();
      // lp's own words come first, then the exit code: code 1 with no message gives kLpFailed with
      // 1.
      tell({.reason = !said.isEmpty() ? said : status == QProcess::NormalExit ? kLpFailed.arg(code) : kLpSilent});
    });
    QObject::connect(limit, &QTimer::timeout, process, [process, tell] {
      // kill() does not wait for the end, so the user is answered right away.
      process->kill();
      tell({.reason = kLpSilent});
    });
    // Started before the process so the limit covers the start too; the handlers are already
    // connected because a failed start can be signalled from inside start().
    limit->start(kLpLimitMs);
    process->start();
  }
};

DesktopLauncher g_desktop;
// Never null: setFileLauncher puts g_desktop in place of a null pointer.
FileLauncher* g_launcher = &g_desktop;

// A relative path is resolved against the current folder now, so its meaning no longer depends on
// where the handling program runs.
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
  // The built-in launcher is reported as nullptr, so passing the result back restores it:
  // installing A over the default returns nullptr, and setFileLauncher(nullptr) then returns A.
  FileLauncher* previous = g_launcher == &g_desktop ? nullptr : g_launcher;
  g_launcher = launcher ? launcher : &g_desktop;
  return previous;
}

namespace {

// `done`, unless the window it was asked for has gone by the time the answer comes.
LaunchDone whileTheWindowLives(QWidget* window, LaunchDone done) {
  // An empty callback becomes one that does nothing, so launchers can call `done` without testing
  // it.
  if (!done) return [](const LaunchResult&) {};
  if (!window) return done;
  // QPointer turns null when the widget is destroyed; lp may answer many seconds later, when a
  // plain pointer could dangle.
  return [guard = QPointer<QWidget>(window), done = std::move(done)](const LaunchResult& r) {
    if (guard) done(r);
  };
}

}  // namespace

void openFile(const QString& path, QWidget* window, LaunchDone done) {
  g_launcher->launch(openFileRequest(path), window, whileTheWindowLives(window, std::move(done)));
}

void printFile(const QString& path, QWidget* window, LaunchDone done) {
  g_launcher->launch(printFileRequest(path), window, whileTheWindowLives(window, std::move(done)));
}

}  // namespace velorin::desktop
