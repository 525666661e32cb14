// The command files of the system menu tools: their text for each interpreter, the paths no
// interpreter can be given safely, and a file started detached as the tools start it.
#include "platform/desktop/commandfile.h"
#include "platform/desktop/download.h"

#include "support/modal_helper.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace desktop = velorin::desktop;
using desktop::Interpreter;
using desktop::UndoUpdate;

namespace {

// The texts are UTF-8 and go through QString::fromUtf8, since several folders have accents.
struct CommandCase {
  const char* name;
  Interpreter interpreter;
  // May end in a separator or not, and may use forward slashes for Cmd; the expected scripts show
  // backslashes throughout for Cmd and no trailing separator except at a drive root.
  const char* folder;
  const char* executable;
  const char* commandFile;  // the undo file
  const char* undo;         // expected text of the undo file
  const char* start;        // expected text of the file that starts Suporte.exe, for the same folder
};

class CommandTextTest : public ::testing::TestWithParam<CommandCase> {};

// The whole script is compared, not parts of it, because the order of its commands matters as much
// as the quoting: the running program is ended before its file is replaced, and the deletion of
// the command file comes last.
TEST_P(CommandTextTest, every_path_is_quoted_and_the_process_ended_by_its_id) {
  const CommandCase& c = GetParam();
  const QString folder = QString::fromUtf8(c.folder);
  const QString sep = c.interpreter == Interpreter::Cmd ? QStringLiteral("\\") : QStringLiteral("/");
  // In the sh text, the loop waits for process 4321 to vanish, at most 50 rounds of 0.1 s, about
  // five seconds. The new program is first copied to a .novo file and then renamed over the old
  // one, so an interrupted copy never leaves a half-written program; the && keeps the rename from
  // running after a failed copy.
  EXPECT_EQ(desktop::undoUpdateScript(UndoUpdate{4321, folder, QString::fromUtf8(c.executable), QStringLiteral("UpdateA"),
                                                 QString::fromUtf8(c.commandFile)},
                                      c.interpreter),
            QString::fromUtf8(c.undo));
  // Adds a separator only where the folder lacks one: "E:\" stays as it is, while a folder without
  // one at the end gets it. Otherwise the drive root would give a doubled backslash.
  const QString base = folder.endsWith(sep) ? folder : folder + sep;
  // The second path is the command file itself, which the script deletes as its last step.
  EXPECT_EQ(desktop::startProgramScript(base + QStringLiteral("Suporte.exe"),
                                        base + QStringLiteral("Suporte") + desktop::commandFileSuffix(c.interpreter),
                                        c.interpreter),
            QString::fromUtf8(c.start));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CommandTextTest,
    ::testing::Values(
        CommandCase{"cmd_plain_folder", Interpreter::Cmd, "c:\\Velorin\\", "c:\\Velorin\\Velorin.exe",
                    "c:\\Users\\ana\\DesfazerUpdate.bat",
                    "@echo off\r\nchcp 65001 >nul\r\ncls\r\ntaskkill /pid 4321 /f\r\ncls\r\ncd /d \"c:\\Velorin\"\r\ncls\r\n"
                    "del \"c:\\Velorin\\Velorin.exe\" /f \r\ncls\r\n"
                    "copy \"c:\\Velorin\\UpdateA\\Velorin.exe\" \"c:\\Velorin\"\r\ncls\r\n"
                    "start \"\" \"c:\\Velorin\\Velorin.exe\"\r\ndel \"c:\\Users\\ana\\DesfazerUpdate.bat\"\r\n",
                    "@echo off\r\nchcp 65001 >nul\r\nstart \"\" \"c:\\Velorin\\Suporte.exe\"\r\ncls\r\n"
                    "del \"c:\\Velorin\\Suporte.bat\"\r\n"},
        CommandCase{"cmd_spaces_and_accents", Interpreter::Cmd, "D:/Programas Públicos/Velorin São João",
                    "D:/Programas Públicos/Velorin São João/Velorin.exe", "D:/Trabalho/DesfazerUpdate.bat",
                    "@echo off\r\nchcp 65001 >nul\r\ncls\r\ntaskkill /pid 4321 /f\r\ncls\r\n"
                    "cd /d \"D:\\Programas Públicos\\Velorin São João\"\r\ncls\r\n"
                    "del \"D:\\Programas Públicos\\Velorin São João\\Velorin.exe\" /f \r\ncls\r\n"
                    "copy \"D:\\Programas Públicos\\Velorin São João\\UpdateA\\Velorin.exe\" "
                    "\"D:\\Programas Públicos\\Velorin São João\"\r\ncls\r\n"
                    "start \"\" \"D:\\Programas Públicos\\Velorin São João\\Velorin.exe\"\r\n"
                    "del \"D:\\Trabalho\\DesfazerUpdate.bat\"\r\n",
                    "@echo off\r\nchcp 65001 >nul\r\nstart \"\" \"D:\\Programas Públicos\\Velorin São João\\Suporte.exe\"\r\n"
                    "cls\r\ndel \"D:\\Programas Públicos\\Velorin São João\\Suporte.bat\"\r\n"},
        CommandCase{"cmd_drive_root", Interpreter::Cmd, "E:\\", "E:\\Velorin.exe", "E:\\DesfazerUpdate.bat",
                    "@echo off\r\nchcp 65001 >nul\r\ncls\r\ntaskkill /pid 4321 /f\r\ncls\r\ncd /d \"E:\\\"\r\ncls\r\n"
                    "del \"E:\\Velorin.exe\" /f \r\ncls\r\ncopy \"E:\\UpdateA\\Velorin.exe\" \"E:\\\"\r\ncls\r\n"
                    "start \"\" \"E:\\Velorin.exe\"\r\ndel \"E:\\DesfazerUpdate.bat\"\r\n",
                    "@echo off\r\nchcp 65001 >nul\r\nstart \"\" \"E:\\Suporte.exe\"\r\ncls\r\ndel \"E:\\Suporte.bat\"\r\n"},
        CommandCase{"sh_plain_folder", Interpreter::Sh, "/opt/velorin/", "/opt/velorin/velorin",
                    "/home/ana/DesfazerUpdate.sh",
                    "#!/bin/sh\nkill -KILL 4321 2>/dev/null\nn=0\n"
                    "while kill -0 4321 2>/dev/null && [ \"$n\" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done\n"
                    "cd '/opt/velorin' || exit 1\n"
                    "cp -f '/opt/velorin/UpdateA/velorin' '/opt/velorin/velorin.novo' && "
                    "mv -f '/opt/velorin/velorin.novo' '/opt/velorin/velorin'\n"
                    "'/opt/velorin/velorin' </dev/null >/dev/null 2>&1 &\nrm -f '/home/ana/DesfazerUpdate.sh'\n",
                    "#!/bin/sh\n'/opt/velorin/Suporte.exe' </dev/null >/dev/null 2>&1 &\nrm -f '/opt/velorin/Suporte.sh'\n"},
        CommandCase{"sh_spaces_accents_quotes_and_shell_characters", Interpreter::Sh,
                    "/home/joão/Meus Programas/O'Brien $(rm -rf ~) & `x`", "/home/joão/Meus Programas/O'Brien $(rm -rf ~) & `x`/velorin",
                    "/tmp/a b/DesfazerUpdate.sh",
                    "#!/bin/sh\nkill -KILL 4321 2>/dev/null\nn=0\n"
                    "while kill -0 4321 2>/dev/null && [ \"$n\" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done\n"
                    "cd '/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`' || exit 1\n"
                    "cp -f '/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/UpdateA/velorin' "
                    "'/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/velorin.novo' && "
                    "mv -f '/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/velorin.novo' "
                    "'/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/velorin'\n"
                    "'/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/velorin' </dev/null >/dev/null 2>&1 &\n"
                    "rm -f '/tmp/a b/DesfazerUpdate.sh'\n",
                    "#!/bin/sh\n'/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/Suporte.exe' </dev/null "
                    ">/dev/null 2>&1 &\nrm -f '/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/Suporte.sh'\n"}),
    [](const ::testing::TestParamInfo<CommandCase>& c) { return std::string(c.param.name); });

// Only the folder is at fault in these cases; the names the test appends to it are harmless.
struct RefusedCase {
  const char* name;
  Interpreter interpreter;
  const char* folder;
};

class RefusedPathTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPathTest, a_path_the_interpreter_cannot_take_safely_is_refused) {
  const RefusedCase& c = GetParam();
  const QString folder = QString::fromUtf8(c.folder);
  const QString sep = c.interpreter == Interpreter::Cmd ? QStringLiteral("\\") : QStringLiteral("/");
  const QString exe = folder + sep + QStringLiteral("velorin");
  // Written out instead of EXPECT_THROW because the path inside the exception is checked too.
  // ADD_FAILURE does not leave the test, so the second script is still tried.
  try {
    desktop::undoUpdateScript(UndoUpdate{1, folder, exe, QStringLiteral("UpdateA"), folder + sep + QStringLiteral("x")},
                              c.interpreter);
    ADD_FAILURE() << "undo file accepted";
  } catch (const desktop::UnsafePathError& e) {
    // The program and the command file lie in the same bad folder, so their paths are unfit as
    // well; the error has to name the folder, not one of them.
    EXPECT_EQ(e.path(), folder) << "the path refused is the one named";
  }
  // The script that only starts a program follows the same rule, though it is handed full paths
  // and no folder.
  EXPECT_THROW(desktop::startProgramScript(folder + sep + QStringLiteral("Suporte.exe"), folder + sep + QStringLiteral("s"),
                                           c.interpreter),
               desktop::UnsafePathError);
}

// Quoting is no help against these in cmd: a percent sign is expanded even between quotes, and a
// quote ends the quoted text. Parentheses are refused as well, so a program under "Program Files
// (x86)" gets no command file. A line break would split the command in either interpreter.
// Relative paths are refused because their meaning hangs on the current folder, which the undo
// script changes. The sh list is short since single quotes take care of the rest.
INSTANTIATE_TEST_SUITE_P(
    Folders, RefusedPathTest,
    ::testing::Values(RefusedCase{"cmd_percent", Interpreter::Cmd, "C:\\100%cheio"},
                      RefusedCase{"cmd_ampersand", Interpreter::Cmd, "C:\\A&B"},
                      RefusedCase{"cmd_parentheses", Interpreter::Cmd, "C:\\Program Files (x86)\\Velorin"},
                      RefusedCase{"cmd_quote", Interpreter::Cmd, "C:\\a\"b"},
                      RefusedCase{"cmd_caret_bang_pipe", Interpreter::Cmd, "C:\\a^b!c|d"},
                      RefusedCase{"cmd_line_break", Interpreter::Cmd, "C:\\a\r\nb"},
                      RefusedCase{"cmd_relative", Interpreter::Cmd, "Velorin"},
                      RefusedCase{"sh_line_break", Interpreter::Sh, "/opt/a\nb"},
                      RefusedCase{"sh_relative", Interpreter::Sh, "opt/velorin"}),
    [](const ::testing::TestParamInfo<RefusedCase>& c) { return std::string(c.param.name); });

TEST(CommandFile, is_written_whole_and_runs_detached_in_its_working_folder_then_deletes_itself) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The blank and the quote in the name put the quoting to the test in a real shell, not just in a
  // compared text.
  const QString program = dir.filePath(QStringLiteral("programa d'teste"));
  const QString mark = dir.filePath(QStringLiteral("marca"));
  QFile p(program);
  ASSERT_TRUE(p.open(QIODevice::WriteOnly));
  // The program records the folder it was started in, which is the only trace a detached process
  // leaves for the test.
  p.write(QStringLiteral("#!/bin/sh\npwd > '%1'\n").arg(mark).toUtf8());
  // Closing writes the buffer out, and it has to come before the start: Linux refuses to run a
  // file that is still open for writing.
  p.close();
  // The script calls the program by its path, which needs the execute permission.
  p.setPermissions(p.permissions() | QFile::ExeOwner);
  const QString file = dir.filePath(QStringLiteral("Iniciar.sh"));

  // The same path is given as the place to write and as the file the script removes; if the two
  // differed, the check at the end would wait in vain.
  desktop::writeCommandFile(file, desktop::startProgramScript(program, file, Interpreter::Sh));
  ASSERT_TRUE(QFile::exists(file));
  // True says only that the interpreter was started. What the script does is seen through the
  // files it leaves or removes, hence the waits.
  ASSERT_TRUE(desktop::startCommandFile(file, dir.path(), Interpreter::Sh));
  // Waits for content and not for the file alone, since the shell creates the mark empty before
  // pwd writes to it. A new QFileInfo for each look avoids a remembered size.
  ASSERT_TRUE(velorin::test::waitFor([&] { return QFileInfo(mark).size() > 0; }, 15000)) << "the program ran";
  QFile m(mark);
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  // pwd may give the folder with its symbolic links resolved, so the expected side is made
  // canonical; trimmed takes off the line break.
  EXPECT_EQ(QString::fromUtf8(m.readAll()).trimmed(), QFileInfo(dir.path()).canonicalFilePath());
  EXPECT_TRUE(velorin::test::waitFor([&] { return !QFile::exists(file); })) << "the command file deletes itself";
}

TEST(CommandFile, an_unwritable_place_is_a_file_error_and_leaves_nothing) {
  QTemporaryDir dir;
  // The folder in between is never created, so opening the file must fail; the error is thrown,
  // not returned as false.
  const QString file = dir.filePath(QStringLiteral("sem pasta/Iniciar.sh"));
  EXPECT_THROW(desktop::writeCommandFile(file, QStringLiteral("#!/bin/sh\n")), velorin::files::FileError);
  EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
