#pragma once

#include <QString>

#include <stdexcept>

namespace velorin::desktop {

// The command interpreter a command file is written for: cmd.exe batch files on Windows, POSIX
// sh scripts elsewhere.
enum class Interpreter { Cmd, Sh };
Interpreter localInterpreter();
// ".bat" or ".sh".
QString commandFileSuffix(Interpreter i);

// A path that cannot be written into a command file without changing what the file does: for
// cmd.exe one holding % ! ^ & | < > " ( ) (which no escaping makes safe), for both a control
// character or a path that is not absolute.
class UnsafePathError : public std::runtime_error {
 public:
  explicit UnsafePathError(const QString& path);
  const QString& path() const noexcept { return m_path; }

 private:
  QString m_path;
};

// The texts below are pure: every path in them is absolute and quoted (cmd: in double quotes;
// sh: in single quotes, ' written as '\''), and each file deletes itself at its end. They throw
// UnsafePathError for a path the interpreter cannot be given safely.

// Puts back the previous executable: ends the running process by its id, replaces the
// executable with the file of the same name in `backupFolder` (a folder inside
// `programFolder`), starts it and deletes itself.
struct UndoUpdate {
  qint64 processId = 0;
  QString programFolder;
  QString executable;    // full path of the running executable
  QString backupFolder;  // folder name inside programFolder
  QString commandFile;   // where the file itself is written
};
QString undoUpdateScript(const UndoUpdate& u, Interpreter i);

// Starts `program` without waiting for it and deletes itself.
QString startProgramScript(const QString& program, const QString& commandFile, Interpreter i);

// Writes a command file whole or not at all (UTF-8); throws files::FileError.
void writeCommandFile(const QString& path, const QString& text);
// Starts a command file in `workingFolder`, without a window and without waiting for it; false
// when it could not be started at all. What it does afterwards is not watched.
bool startCommandFile(const QString& path, const QString& workingFolder, Interpreter i);

}  // namespace velorin::desktop
