/*
 * Builds the text of small self-deleting command files, writes them and starts them detached. The
 * script builders pass paths through cmdPath() or shPath(), which throw before a text exists, and
 * then through the matching quoting function. The Interpreter argument, not the platform, chooses
 * the dialect, so both texts can be built on either system. A file has to be written to the same
 * path its script was given, since that is the path it deletes.
 */
#include "platform/desktop/commandfile.h"

#include "platform/files/wholefile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velorin::desktop {

namespace {

// A line break in a path would split a batch line in two. 0x7F is DEL, the one ASCII control
// character above 0x1F.
bool hasControl(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// cmd.exe cannot be made safe by escaping: paths with its special characters are refused.
QString cmdPath(const QString& path) {
  QString s = path;
  // Done before the check, so "C:/app" is accepted; cmd's own commands would take a slash for the
  // start of an option.
  s.replace(QLatin1Char('/'), QLatin1Char('\\'));
  static const QString special = QStringLiteral("%!^&|<>\"()");
  const bool safe = !hasControl(s) && std::none_of(s.begin(), s.end(), [](QChar c) { return special.contains(c); });
  // Matches "C:\app" and "\\server\share\app", but not "C:app" or "\app", which depend on the
  // current folder or drive.
  static const QRegularExpression absolute(QStringLiteral("^([A-Za-z]:\\\\|\\\\\\\\[^\\\\]+\\\\[^\\\\]+)"));
  if (!safe || !absolute.match(s).hasMatch()) throw UnsafePathError(path);
  return s;
}

QString shPath(const QString& path) {
  // Other special characters may stay, since shQuoted() takes their meaning away.
  if (hasControl(path) || !path.startsWith(QLatin1Char('/'))) throw UnsafePathError(path);
  return path;
}

// Adds no escaping: it relies on cmdPath() having refused a path with a double quote.
QString cmdQuoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString shQuoted(const QString& s) {
  QString out = s;
  // Nothing is special between single quotes, so a quote must close the text, stand escaped and
  // open it again: d'agua becomes 'd'\''agua'.
  out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// A folder without its trailing separators, except for a root ("C:\", "/").
QString withoutTrailingSeparator(QString folder, QChar separator) {
  while (folder.size() > 1 && folder.endsWith(separator)) {
    // "C:\app\" loses its separator but "C:\" keeps it, because "C:" alone means the current
    // folder of that drive.
    if (separator == QLatin1Char('\\') && folder.size() == 3 && folder.at(1) == QLatin1Char(':')) break;
    folder.chop(1);
  }
  return folder;
}

QString joined(const QString& folder, const QString& name, QChar separator) {
  // A root already ends with its separator: "/" and "app" give "/app", not "//app".
  return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

QString fileName(const QString& path) {
  // Without a separator both searches give -1 and the whole text is the name; a path that ends in
  // one gives an empty name, which undoUpdateScript() refuses.
  const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(slash + 1);
}

QString lines(const QStringList& l, Interpreter i) {
  const QString end = i == Interpreter::Cmd ? QStringLiteral("\r\n") : QStringLiteral("\n");
  // join() puts ends only between lines, so the last line gets its own.
  return l.join(end) + end;
}

}  // namespace

Interpreter localInterpreter() {
#ifdef Q_OS_WIN
  return Interpreter::Cmd;
#else
  return Interpreter::Sh;
#endif
}

QString commandFileSuffix(Interpreter i) { return i == Interpreter::Cmd ? QStringLiteral(".bat") : QStringLiteral(".sh"); }

UnsafePathError::UnsafePathError(const QString& path)
    : std::runtime_error(QStringLiteral("unsafe path in a command file: %1").arg(path).toStdString()), m_path(path) {}

QString undoUpdateScript(const UndoUpdate& u, Interpreter i) {
  const QString name = fileName(u.executable);
  const QString pid = QString::number(u.processId);
  // To kill, 0 or a negative number means a group of processes instead of one. An empty name would
  // make the backup path a folder.
  if (u.processId <= 0 || name.isEmpty()) throw UnsafePathError(u.executable);
  if (i == Interpreter::Cmd) {
    const QChar sep = QLatin1Char('\\');
    const QString folder = withoutTrailingSeparator(cmdPath(u.programFolder), sep);
    const QString exe = cmdPath(u.executable);
    // Checked after joining, so the backup folder's name and the file name go through the same
    // rules.
    const QString backup = cmdPath(joined(joined(folder, u.backupFolder, sep), name, sep));
    const QString self = cmdPath(u.commandFile);
    // The process is ended first because Windows does not delete a running executable. copy to a
    // folder keeps the file's name, and del of the file itself comes last because cmd.exe reads a
    // batch file line by line as it runs.
    return lines({QStringLiteral("@echo off"),
                  // The file is UTF-8: folders with accented letters reach the commands intact.
                  QStringLiteral("chcp 65001 >nul"),
                  QStringLiteral("cls"),
                  QStringLiteral("taskkill /pid ") + pid + QStringLiteral(" /f"),
                  QStringLiteral("cls"),
                  QStringLiteral("cd /d ") + cmdQuoted(folder),
                  QStringLiteral("cls"),
                  QStringLiteral("del ") + cmdQuoted(exe) + QStringLiteral(" /f "),
                  QStringLiteral("cls"),
                  QStringLiteral("copy ") + cmdQuoted(backup) + QLatin1Char(' ') + cmdQuoted(folder),
                  QStringLiteral("cls"),
                  // start takes its first quoted argument as a window title.
                  QStringLiteral("start \"\" ") + cmdQuoted(exe),
                  QStringLiteral("del ") + cmdQuoted(self)},
                 i);
  }
  const QChar sep = QLatin1Char('/');
  const QString folder = withoutTrailingSeparator(shPath(u.programFolder), sep);
  const QString exe = shPath(u.executable);
  const QString backup = shPath(joined(joined(folder, u.backupFolder, sep), name, sep));
  // In the executable's own folder, hence on the same file system, where mv is a rename and not a
  // copy.
  const QString fresh = exe + QStringLiteral(".novo");
  const QString self = shPath(u.commandFile);
  // kill -0 sends no signal and only tests that the process exists; 50 rounds of 0.1 s make the 5
  // s. If cp or mv fails, the next line still starts the executable in place.
  return lines({QStringLiteral("#!/bin/sh"),
                QStringLiteral("kill -KILL ") + pid + QStringLiteral(" 2>/dev/null"),
                // Wait (at most 5 s) until the process is gone.
                QStringLiteral("n=0"),
                QStringLiteral("while kill -0 ") + pid +
                    QStringLiteral(" 2>/dev/null && [ \"$n\" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done"),
                QStringLiteral("cd ") + shQuoted(folder) + QStringLiteral(" || exit 1"),
                // Copied beside it, then renamed over it: the executable is replaced whole or not at all.
                QStringLiteral("cp -f ") + shQuoted(backup) + QLatin1Char(' ') + shQuoted(fresh) +
                    QStringLiteral(" && mv -f ") + shQuoted(fresh) + QLatin1Char(' ') + shQuoted(exe),
                shQuoted(exe) + QStringLiteral(" </dev/null >/dev/null 2>&1 &"),
                QStringLiteral("rm -f ") + shQuoted(self)},
               i);
}

QString startProgramScript(const QString& program, const QString& commandFile, Interpreter i) {
  if (i == Interpreter::Cmd) {
    return lines({QStringLiteral("@echo off"), QStringLiteral("chcp 65001 >nul"),
                  QStringLiteral("start \"\" ") + cmdQuoted(cmdPath(program)), QStringLiteral("cls"),
                  QStringLiteral("del ") + cmdQuoted(cmdPath(commandFile))},
                 i);
  }
  // The & puts the program in the background, so rm runs at once.
  return lines({QStringLiteral("#!/bin/sh"),
                shQuoted(shPath(program)) + QStringLiteral(" </dev/null >/dev/null 2>&1 &"),
                QStringLiteral("rm -f ") + shQuoted(shPath(commandFile))},
               i);
}

// UTF-8 matches the code page 65001 that the batch texts set.
void writeCommandFile(const QString& path, const QString& text) { files::writeWholeFile(path, text.toUtf8()); }

bool startCommandFile(const QString& path, const QString& workingFolder, Interpreter i) {
  QProcess process;
  process.setWorkingDirectory(workingFolder);
  // With its streams on the null device, the script does not depend on this process's terminal or
  // pipes, which it may outlive.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (i == Interpreter::Cmd) {
#ifdef Q_OS_WIN
    // /d skips AutoRun commands. cmd strips the outermost quotes, so ""C:\a b\x.bat"" runs "C:\a
    // b\x.bat"; native arguments keep Qt from adding quotes of its own.
    process.setProgram(QStringLiteral("cmd.exe"));
    // cmd /c takes the rest of its line as written: the outer quotes keep the path's own intact.
    process.setNativeArguments(QStringLiteral("/d /c \"\"") + QDir::toNativeSeparators(path) + QStringLiteral("\"\""));
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* a) { a->flags |= CREATE_NO_WINDOW; });
#else
    return false;
#endif
  } else {
    process.setProgram(QStringLiteral("/bin/sh"));
    // Given to sh as an argument, the file needs no execute permission.
    process.setArguments({path});
  }
  return process.startDetached();
}

}  // namespace velorin::desktop
