// Work files and the desktop's open and print: names made safe whatever a type name holds, files
// written whole or not at all, read whole, and what the desktop is asked to start.
#include "platform/desktop/download.h"
#include "platform/desktop/fileactions.h"
#include "platform/desktop/filetransfer.h"
#include "platform/desktop/workfile.h"

#include "support/data_home.h"
#include "support/files.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <csignal>
#include <sys/resource.h>

namespace desktop = velorin::desktop;
using velorin::test::DataHome;
using velorin::test::readFile;
using velorin::test::writeFile;

namespace {

// What a folder holds, hidden files included, in code-point order.
QStringList contents(const QString& folder) {
  // Hidden entries matter here: a temporary file left behind may have a name with a leading dot,
  // which QDir leaves out by default.
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  // QDir's own order ignores case. Sorting again puts capitals first, so Velorin comes before
  // alvo.pdf, as the full-disk test expects.
  names.sort();
  return names;
}

// ---- Names -------------------------------------------------------------------------------------

struct NameCase {
  // Also the test's suffix, through the name generator of the suite, so it must be unique and hold
  // only ASCII letters, digits and underscores.
  const char* name;
  QString typeName;
  QString safe;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class SafeName : public ::testing::TestWithParam<NameCase> {
 protected:
  // GoogleTest builds the fixture anew for each case, so the folder listings see the file of one
  // case only.
  DataHome home;
};

// The name is checked twice: as safeFileName returns it, and on disk, where a separator that got
// through would put the file in another folder.
TEST_P(SafeName, gives_a_work_file_directly_in_the_product_folder) {
  const NameCase& c = GetParam();
  ASSERT_TRUE(home.isValid());
  EXPECT_EQ(desktop::safeFileName(c.typeName), c.safe);
  const QString folder = home.productFolder();
  const QString path = desktop::writeWorkFile(c.typeName, QStringLiteral(".pdf"), "%PDF-1.4");
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
  EXPECT_EQ(contents(folder), QStringList{c.safe + QStringLiteral(".pdf")}) << "one file, in the folder itself";
  EXPECT_EQ(readFile(path), "%PDF-1.4");
  // A name that climbed out of the folder, as ../x would, leaves its file here.
  EXPECT_EQ(contents(home.path()), QStringList{QFileInfo(folder).fileName()}) << "nothing beside the folder";
}

// In ../x the slash becomes an underscore and the leading dots go, giving _x; ..\..\x keeps its
// inner dots, giving _.._x. C:\Windows has two underscores in a row, one for the colon and one for
// the backslash. The length is cut by two measures: 300 times A to 120 characters, but 300
// accented letters to 100, which take 200 bytes in UTF-8. Trimming has to follow the cut: 119
// times B and .CDE is cut to 120 characters ending in a dot, and that dot must go as well.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeName,
    ::testing::Values(
        NameCase{"plain", QStringLiteral("RG"), QStringLiteral("RG")},
        NameCase{"blanks_dots_dashes_kept", QStringLiteral("Título de Eleitor - 2ª via_v1.2"),
                 QStringLiteral("Título de Eleitor - 2ª via_v1.2")},
        NameCase{"combining_accent_is_one_letter", QStringLiteral("Certida\u0303o"), QStringLiteral("Certidão")},
        NameCase{"device_name", QStringLiteral("CON"), QStringLiteral("_CON")},
        NameCase{"device_name_with_extension", QStringLiteral("NUL.txt"), QStringLiteral("_NUL.txt")},
        NameCase{"device_name_lower_case_numbered", QStringLiteral("com1"), QStringLiteral("_com1")},
        NameCase{"device_name_blank_before_dot", QStringLiteral("lpt9 .doc"), QStringLiteral("_lpt9 .doc")},
        NameCase{"longer_word_is_no_device", QStringLiteral("CONTRATO"), QStringLiteral("CONTRATO")},
        NameCase{"parent_folder", QStringLiteral("../x"), QStringLiteral("_x")},
        NameCase{"windows_parent_folder", QStringLiteral("..\\..\\x"), QStringLiteral("_.._x")},
        NameCase{"drive_colon", QStringLiteral("a:b"), QStringLiteral("a_b")},
        NameCase{"backslash", QStringLiteral("RG\\CPF"), QStringLiteral("RG_CPF")},
        NameCase{"slash", QStringLiteral("RG/CPF"), QStringLiteral("RG_CPF")},
        NameCase{"absolute_path", QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
        NameCase{"windows_absolute_path", QStringLiteral("C:\\Windows\\win.ini"), QStringLiteral("C__Windows_win.ini")},
        NameCase{"characters_windows_refuses", QStringLiteral("a*b?c<d>e|f\"g"), QStringLiteral("a_b_c_d_e_f_g")},
        NameCase{"control_characters", QStringLiteral("a\tb\nc\x01"), QStringLiteral("a_b_c_")},
        NameCase{"trailing_dot", QStringLiteral("Comprovante."), QStringLiteral("Comprovante")},
        NameCase{"leading_dot_and_blanks", QStringLiteral(" .oculto  "), QStringLiteral("oculto")},
        NameCase{"only_dots", QStringLiteral(".."), QStringLiteral("Documento")},
        NameCase{"empty", QString(), QStringLiteral("Documento")},
        NameCase{"three_hundred_characters", QString(300, QLatin1Char('A')), QString(120, QLatin1Char('A'))},
        NameCase{"three_hundred_accented_letters", QString(300, QChar(0xE3)), QString(100, QChar(0xE3))},
        NameCase{"cut_leaves_a_trailing_dot", QString(119, QLatin1Char('B')) + QStringLiteral(".CDE"),
                 QString(119, QLatin1Char('B'))}),
    [](const auto& c) { return std::string(c.param.name); });

// Both calls give RG.pdf. The second text is one byte shorter than the first, so writing over the
// old file without truncating it would leave a byte that shows.
TEST(WorkFile, the_next_document_of_a_name_takes_the_place_of_the_last) {
  DataHome home;
  const QString first = desktop::writeWorkFile(QStringLiteral("RG"), QStringLiteral(".pdf"), "%PDF-primeiro");
  const QString second = desktop::writeWorkFile(QStringLiteral("RG"), QStringLiteral(".pdf"), "%PDF-segundo");
  EXPECT_EQ(first, second);
  EXPECT_EQ(readFile(second), "%PDF-segundo");
  EXPECT_EQ(contents(home.productFolder()), QStringList{QStringLiteral("RG.pdf")});
}

TEST(WorkFile, a_product_folder_that_cannot_be_made_is_an_error) {
  DataHome home;
  // A plain file at the folder's path makes creating the folder fail whatever the user's rights;
  // taking away permissions would not stop root.
  ASSERT_TRUE(writeFile(home.productFolder(), "a plain file where the folder should be"));
  try {
    desktop::writeWorkFile(QStringLiteral("RG"), QStringLiteral(".pdf"), "%PDF-1.4");
    FAIL() << "written";
  } catch (const desktop::FileError& e) {
    EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(home.productFolder()))) << e.text().toStdString();
  }
}

// ---- Writing and reading whole -------------------------------------------------------------------

class Transfer : public ::testing::Test {
 protected:
  // A fatal failure here ends only SetUp, but GoogleTest then skips the test body, so no test runs
  // without its target file.
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    target = home.filePath(QStringLiteral("alvo.pdf"));
    ASSERT_TRUE(writeFile(target, "%PDF-antigo"));
    // Three whole pieces and a rest of 12345 bytes, so a full transfer takes four steps and ends
    // on a short one.
    big = QByteArray(3 * desktop::kTransferPiece + 12345, 'x');
  }
  DataHome home;
  QString target;
  QByteArray big;
};

TEST_F(Transfer, progress_is_told_after_each_piece_and_the_file_holds_every_byte) {
  std::vector<std::pair<qint64, qint64>> calls;
  ASSERT_TRUE(desktop::writeWholeFile(target, big, [&](qint64 done, qint64 total) {
    calls.emplace_back(done, total);
    return true;
  }));
  // The first number is a running total, not the size of the piece, and in the last call it equals
  // the second. Reading has to report the same four steps as writing.
  const std::vector<std::pair<qint64, qint64>> expected{{desktop::kTransferPiece, big.size()},
                                                         {2 * desktop::kTransferPiece, big.size()},
                                                         {3 * desktop::kTransferPiece, big.size()},
                                                         {big.size(), big.size()}};
  EXPECT_EQ(calls, expected);
  // On a mismatch EXPECT_EQ would print both arrays; this prints neither.
  EXPECT_TRUE(readFile(target) == big);

  calls.clear();
  const std::optional<QByteArray> read = desktop::readWholeFile(target, [&](qint64 done, qint64 total) {
    calls.emplace_back(done, total);
    return true;
  });
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == big);
  EXPECT_EQ(calls, expected);
}

TEST_F(Transfer, stopped_leaves_the_target_as_it_was_and_nothing_beside_it) {
  int pieces = 0;
  // The first piece gives 1 < 2 and goes on, the second gives 2 < 2 and stops, so two of the four
  // pieces are dealt with. The count checked next also shows that progress is not called again
  // after it has said no.
  EXPECT_FALSE(desktop::writeWholeFile(target, big, [&](qint64, qint64) { return ++pieces < 2; }));
  EXPECT_EQ(pieces, 2);
  // The old content has to survive a stop halfway, so the new bytes cannot go straight into the
  // target; the listing then shows that whatever held them is gone.
  EXPECT_EQ(readFile(target), "%PDF-antigo");
  EXPECT_EQ(contents(home.path()), QStringList{QStringLiteral("alvo.pdf")});

  // The target needs its four pieces for the read to be stopped in the middle. A stopped read
  // gives no value at all rather than the part it had.
  ASSERT_TRUE(desktop::writeWholeFile(target, big));
  pieces = 0;
  EXPECT_FALSE(desktop::readWholeFile(target, [&](qint64, qint64) { return ++pieces < 2; }).has_value());
}

TEST_F(Transfer, a_full_disk_leaves_the_target_as_it_was_and_nothing_beside_it) {
  // The file size limit fails writes as a full disk does, part of the way through.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error, which the code can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered; the hard one stays, so the process may raise the soft one
  // again without special rights. One piece fits, and the second meets the limit after 100 bytes.
  small.rlim_cur = static_cast<rlim_t>(desktop::kTransferPiece + 100);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Limit and signal handler belong to the whole process, so they have to be put back on any way
  // out, or later tests would fail on large files.
  const auto restore = qScopeGuard([&] {
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
  });
  EXPECT_THROW(desktop::writeWholeFile(target, big), desktop::FileError);
  EXPECT_THROW(desktop::writeWorkFile(QStringLiteral("RG"), QStringLiteral(".pdf"), big), desktop::FileError);
  // Lifted before the checks, so that they run without the limit. The guard sets the same value
  // again later, which changes nothing.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(readFile(target), "%PDF-antigo");
  // The Velorin folder is there because writeWorkFile makes it before the write fails; in the test
  // of a stopped transfer, which writes no work file, it is absent.
  EXPECT_EQ(contents(home.path()), (QStringList{QStringLiteral("Velorin"), QStringLiteral("alvo.pdf")}));
  EXPECT_TRUE(contents(home.productFolder()).isEmpty()) << "no half-written work file";
}

TEST_F(Transfer, a_file_that_is_not_there_cannot_be_read) {
  const QString missing = home.filePath(QStringLiteral("sumiu.pdf"));
  try {
    desktop::readWholeFile(missing);
    FAIL() << "read";
  } catch (const desktop::FileError& e) {
    // Only the start is compared: the message has to name the file as the platform writes paths,
    // and what follows is left open.
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Não foi possível ler o arquivo ") + QDir::toNativeSeparators(missing)))
        << e.text().toStdString();
  }
}

// ---- Opening and printing ------------------------------------------------------------------------

TEST(FileRequests, open_is_the_file_url_and_print_an_argument_list_or_the_shell_verb) {
  // A POSIX file name may hold any byte but the slash and zero, so shell signs can turn up in a
  // path and must stay plain characters. The round trip through toLocalFile shows that the URL's
  // encoding loses none of them.
  const QString path = QStringLiteral("/home/ana/.local/share/Velorin/RG; rm -rf ~ $(x) 'a'.pdf");
  const desktop::FileRequest open = desktop::openFileRequest(path);
  EXPECT_EQ(open.kind, desktop::FileRequest::Kind::Open);
  EXPECT_EQ(open.url.toLocalFile(), path);
  EXPECT_TRUE(open.program.isEmpty() && open.arguments.isEmpty());

  const desktop::FileRequest lp = desktop::printFileRequest(path, desktop::Desktop::Posix);
  EXPECT_EQ(lp.program, QStringLiteral("lp"));
  EXPECT_EQ(lp.arguments, QStringList{path}) << "the path whole, as one argument";
  EXPECT_TRUE(lp.verb.isEmpty());

  // The shell gets a verb and the path in fields of their own, so program and arguments stay
  // empty; for lp it is the verb that stays empty.
  const desktop::FileRequest shell = desktop::printFileRequest(path, desktop::Desktop::Windows);
  EXPECT_EQ(shell.verb, QStringLiteral("print"));
  EXPECT_EQ(shell.path, path);
  EXPECT_TRUE(shell.program.isEmpty() && shell.arguments.isEmpty());

  // To lp, -d chooses a printer, so this name passed as it stands would be taken for an option and
  // not for a file.
  EXPECT_TRUE(desktop::printFileRequest(QStringLiteral("-d lixo.pdf"), desktop::Desktop::Posix)
                  .arguments.value(0)
                  .startsWith(QLatin1Char('/')))
      << "a relative name never reaches lp as an option";
}

class Recorder : public desktop::FileLauncher {
 public:
  // Starts nothing, so the tests need neither a viewer nor a printer. The answer becomes the
  // result of openFile or printFile.
  bool launch(const desktop::FileRequest& r, QWidget*) override {
    requests.push_back(r);
    return answer;
  }
  std::vector<desktop::FileRequest> requests;
  bool answer = true;
};

TEST(FileRequests, open_and_print_go_through_the_launcher_in_place) {
  Recorder recorder;
  EXPECT_EQ(desktop::setFileLauncher(&recorder), nullptr) << "the desktop's own was in place";
  // Without this the global launcher would point at a dead local once the test ends.
  const auto restore = qScopeGuard([] { desktop::setFileLauncher(nullptr); });
  EXPECT_TRUE(desktop::openFile(QStringLiteral("/tmp/a.pdf")));
  // The request is the same sort of call, only refused, so a false here shows that the launcher's
  // answer is passed on.
  recorder.answer = false;
  EXPECT_FALSE(desktop::printFile(QStringLiteral("/tmp/a.pdf")));
  ASSERT_EQ(recorder.requests.size(), 2u);
  EXPECT_EQ(recorder.requests[0], desktop::openFileRequest(QStringLiteral("/tmp/a.pdf")));
  EXPECT_EQ(recorder.requests[1], desktop::printFileRequest(QStringLiteral("/tmp/a.pdf")));
}

}  // namespace
