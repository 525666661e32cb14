// Work files and whole files: names made safe whatever a type name holds, files written whole or
// not at all, read whole, and the one error text of a file that cannot be read or written.
#include "platform/files/fileerror.h"
#include "platform/files/wholefile.h"
#include "platform/files/workfile.h"

#include "support/data_home.h"
#include "support/files.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QScopeGuard>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/resource.h>

namespace files = velorin::files;
using velorin::test::DataHome;
using velorin::test::readFile;
using velorin::test::writeFile;

namespace {

// What a folder holds, hidden files included, in code-point order.
QStringList contents(const QString& folder) {
  // System lets pipes and broken links show too, and without the dot entries an empty folder gives
  // an empty list.
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  // QDir's default order ignores case; this sort puts capitals first, so Velorin comes before
  // alvo.pdf in the lists expected below.
  names.sort();
  return names;
}

// ---- Names -------------------------------------------------------------------------------------

struct NameCase {
  // Becomes part of the test's name, so it must be unique in the list and hold just ASCII letters,
  // digits and underscores.
  const char* name;
  QString typeName;
  // The expected name without its extension; the test adds .pdf itself.
  QString safe;
};
// GoogleTest finds this by argument lookup and shows the case by its name; without it a failure
// would print the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest builds the fixture anew for each case, so each one starts with its own DataHome and
// can expect exactly one file in the folder.
class SafeName : public ::testing::TestWithParam<NameCase> {
 protected:
  DataHome home;
};

// Checks the name alone first, then writes a real file under it. A name that still led elsewhere
// would show in one of three places: the path returned, the product folder's contents or the
// contents of the folder above.
TEST_P(SafeName, gives_a_work_file_directly_in_the_product_folder) {
  const NameCase& c = GetParam();
  ASSERT_TRUE(home.isValid());
  EXPECT_EQ(files::safeFileName(c.typeName), c.safe);
  const QString folder = home.productFolder();
  const QString path = files::writeWorkFile(c.typeName, QStringLiteral(".pdf"), "%PDF-1.4");
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
  EXPECT_EQ(contents(folder), QStringList{c.safe + QStringLiteral(".pdf")}) << "one file, in the folder itself";
  EXPECT_EQ(readFile(path), "%PDF-1.4");
  EXPECT_EQ(contents(home.path()), QStringList{QFileInfo(folder).fileName()}) << "nothing beside the folder";
}

// The results fit replacing forbidden characters first and stripping dots and blanks at the ends
// afterwards: ../x becomes .._x, then _x. A device name is judged by what stands before the first
// dot, without its trailing blanks, so "lpt9 .doc" gets an underscore and COMX does not. Length
// has two bounds: 300 A are cut to 120 characters, but 300 ã to 100, which are 200 bytes in UTF-8.
// In the last case the cut at 120 ends on the dot, which is dropped too, leaving 119.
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
        NameCase{"parentheses_kept", QStringLiteral("CERTIDÃO (NASCIMENTO)"), QStringLiteral("CERTIDÃO (NASCIMENTO)")},
        NameCase{"commas_ampersand_plus_kept", QStringLiteral("RG, CPF & Título + Foto"),
                 QStringLiteral("RG, CPF & Título + Foto")},
        NameCase{"other_punctuation_kept", QStringLiteral("Nº 12 [2ª via] {a} #1 @ 50% 'b' !=;~`^$çÇ€"),
                 QStringLiteral("Nº 12 [2ª via] {a} #1 @ 50% 'b' !=;~`^$çÇ€")},
        NameCase{"delete_and_c1_controls", QStringLiteral("a\x7F" "b\u0085" "c"), QStringLiteral("a_b_c")},
        NameCase{"right_to_left_override", QStringLiteral("laudo\u202Efdp.exe"), QStringLiteral("laudo_fdp.exe")},
        NameCase{"zero_width_blank_and_line_separator", QStringLiteral("R\u200BG\u2028x"), QStringLiteral("R_G_x")},
        NameCase{"device_name_trailing_dots_and_blanks", QStringLiteral("AUX . . "), QStringLiteral("_AUX")},
        NameCase{"device_name_two_extensions", QStringLiteral("prn.tar.gz"), QStringLiteral("_prn.tar.gz")},
        NameCase{"device_name_superscript_digit", QStringLiteral("COM¹.txt"), QStringLiteral("_COM¹.txt")},
        NameCase{"console_device_name", QStringLiteral("conout$"), QStringLiteral("_conout$")},
        NameCase{"device_name_in_parentheses_is_no_device", QStringLiteral("(CON)"), QStringLiteral("(CON)")},
        NameCase{"com_without_digit_is_no_device", QStringLiteral("COMX"), QStringLiteral("COMX")},
        NameCase{"cut_leaves_a_trailing_dot", QString(119, QLatin1Char('B')) + QStringLiteral(".CDE"),
                 QString(119, QLatin1Char('B'))}),
    [](const auto& c) { return std::string(c.param.name); });

// A work file's path depends on the name and extension alone, so a second document replaces the
// first and no numbered copy appears. A caller that still needs the first document's bytes cannot
// count on its path after the second write.
TEST(WorkFile, the_next_document_of_a_name_takes_the_place_of_the_last) {
  DataHome home;
  const QString first = files::writeWorkFile(QStringLiteral("RG"), QStringLiteral(".pdf"), "%PDF-primeiro");
  const QString second = files::writeWorkFile(QStringLiteral("RG"), QStringLiteral(".pdf"), "%PDF-segundo");
  EXPECT_EQ(first, second);
  EXPECT_EQ(readFile(second), "%PDF-segundo");
  EXPECT_EQ(contents(home.productFolder()), QStringList{QStringLiteral("RG.pdf")});
}

TEST(WorkFile, a_product_folder_that_cannot_be_made_is_an_error) {
  DataHome home;
  // A plain file at the folder's path makes creating the folder fail whatever the user's rights,
  // so the test also works for root.
  ASSERT_TRUE(writeFile(home.productFolder(), "a plain file where the folder should be"));
  try {
    files::writeWorkFile(QStringLiteral("RG"), QStringLiteral(".pdf"), "%PDF-1.4");
    // Reached when nothing was thrown; FAIL records the failure and returns from the test, so the
    // catch below does not hide it.
    FAIL() << "written";
  } catch (const files::FileError& e) {
    EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(home.productFolder()))) << e.text().toStdString();
  }
}

// ---- Writing and reading whole -------------------------------------------------------------------

class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests may rely on the
    // target being there with its old content.
    ASSERT_TRUE(home.isValid());
    target = home.filePath(QStringLiteral("alvo.pdf"));
    ASSERT_TRUE(writeFile(target, "%PDF-antigo"));
    // Three whole pieces and a short one, so a transfer takes four steps and can be stopped or
    // made to fail in the middle.
    big = QByteArray(3 * files::kTransferPiece + 12345, 'x');
  }
  DataHome home;
  QString target;
  QByteArray big;
};

// Writes and then reads the same bytes, recording the progress calls both times. The two
// directions must report alike, which is why one expected list serves for both.
TEST_F(Transfer, progress_is_told_after_each_piece_and_the_file_holds_every_byte) {
  std::vector<std::pair<qint64, qint64>> calls;
  ASSERT_TRUE(files::writeWholeFile(target, big, [&](qint64 done, qint64 total) {
    calls.emplace_back(done, total);
    return true;
  }));
  // There is no call at zero bytes: the first comes after a full piece, and the last has done
  // equal to total, short piece included.
  const std::vector<std::pair<qint64, qint64>> expected{{files::kTransferPiece, big.size()},
                                                         {2 * files::kTransferPiece, big.size()},
                                                         {3 * files::kTransferPiece, big.size()},
                                                         {big.size(), big.size()}};
  EXPECT_EQ(calls, expected);
  // Compared inside EXPECT_TRUE so that a mismatch does not print both arrays whole.
  EXPECT_TRUE(readFile(target) == big);

  // Without this the calls of the write would stay in front of those of the read and the second
  // comparison would fail.
  calls.clear();
  const std::optional<QByteArray> read = files::readWholeFile(target, [&](qint64 done, qint64 total) {
    calls.emplace_back(done, total);
    return true;
  });
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == big);
  EXPECT_EQ(calls, expected);
}

TEST_F(Transfer, stopped_leaves_the_target_as_it_was_and_nothing_beside_it) {
  int pieces = 0;
  // The callback returns true at the first piece (1 < 2) and false at the second (2 < 2), so the
  // write stops with half of its four pieces done. Stopping is reported by the return value, not
  // by an exception.
  EXPECT_FALSE(files::writeWholeFile(target, big, [&](qint64, qint64) { return ++pieces < 2; }));
  // Two calls and no more: after a false the callback is not asked again.
  EXPECT_EQ(pieces, 2);
  EXPECT_EQ(readFile(target), "%PDF-antigo");
  EXPECT_EQ(contents(home.path()), QStringList{QStringLiteral("alvo.pdf")});

  // The target must hold the big content first; the old one is 11 bytes long, too short to reach
  // the second call that stops the read.
  ASSERT_TRUE(files::writeWholeFile(target, big));
  pieces = 0;
  // A stopped read gives an empty optional, not the bytes read so far.
  EXPECT_FALSE(files::readWholeFile(target, [&](qint64, qint64) { return ++pieces < 2; }).has_value());
}

TEST_F(Transfer, a_full_disk_leaves_the_target_as_it_was_and_nothing_beside_it) {
  // The file size limit fails writes as a full disk does, part of the way through.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // SIGXFSZ ends the process by default. Ignored, it lets the write past the limit fail with an
  // error code that the writer can turn into a FileError.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // The first piece fits and the second runs out after 100 bytes, so the failure comes with data
  // already written. Only the soft limit is lowered, since a process without privileges could not
  // raise the hard one again.
  small.rlim_cur = static_cast<rlim_t>(files::kTransferPiece + 100);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit and the signal's handling belong to the whole process, so they are put back however
  // the test ends; otherwise later tests would fail on their own big files.
  const auto restore = qScopeGuard([&] {
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
  });
  EXPECT_THROW(files::writeWholeFile(target, big), files::FileError);
  // The work file goes through the same check, because it too must leave nothing behind when its
  // content does not fit.
  EXPECT_THROW(files::writeWorkFile(QStringLiteral("RG"), QStringLiteral(".pdf"), big), files::FileError);
  // Raised before the checks, since the limit also holds for test output sent to a file. The guard
  // sets the same value once more at the end, which changes nothing.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(readFile(target), "%PDF-antigo");
  // The Velorin folder was made by writeWorkFile before its write failed, and it stays. Its
  // presence here also gives the next check its meaning, as a folder that does not exist would
  // list as empty too.
  EXPECT_EQ(contents(home.path()), (QStringList{QStringLiteral("Velorin"), QStringLiteral("alvo.pdf")}));
  EXPECT_TRUE(contents(home.productFolder()).isEmpty()) << "no half-written work file";
}

TEST_F(Transfer, a_file_that_is_not_there_cannot_be_read) {
  const QString missing = home.filePath(QStringLiteral("sumiu.pdf"));
  try {
    files::readWholeFile(missing);
    FAIL() << "read";
  } catch (const files::FileError& e) {
    // Just the beginning is compared, because the reason after the path is the system's own
    // wording and can differ between machines.
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Não foi possível ler o arquivo ") + QDir::toNativeSeparators(missing)))
        << e.text().toStdString();
  }
}

// A named pipe opened for reading waits for a writer; nothing that reads a file whole opens one.
TEST_F(Transfer, a_named_pipe_is_refused_before_it_is_opened) {
  const QString canal = home.filePath(QStringLiteral("canal.pdf"));
  // Mode 0600 lets the owner read the pipe, so a refusal cannot come from its permissions.
  ASSERT_EQ(::mkfifo(QFile::encodeName(canal).constData(), 0600), 0);
  const QString esperado = QStringLiteral("Não foi possível ler o arquivo %1: não é um arquivo comum (é um canal, um "
                                          "dispositivo ou um soquete).")
                               .arg(QDir::toNativeSeparators(canal));
  // Covers a whole read without progress, one with progress and a read of the start alone; all
  // three must give the same text. No writer ever opens this pipe, so a reader that did open it
  // for a blocking read would hang the test instead of failing it.
  for (const auto& ler : std::vector<std::function<void()>>{
           [&] { files::readWholeFile(canal); },
           [&] { files::readWholeFile(canal, [](qint64, qint64) { return true; }); },
           [&] { files::readFileStart(canal, 100); }}) {
    try {
      ler();
      // Returns from the whole test, so the readers after the one that failed are not tried.
      FAIL() << "read";
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.text(), esperado);
    }
  }
}

TEST_F(Transfer, a_stream_given_up_before_its_commit_leaves_the_target_as_it_was) {
  {
    // The inner block ends the object's life without a commit; its destructor has to discard what
    // was written, and the checks after the block look at the result.
    files::AtomicFile file(target);
    file.open();
    file.write("%PDF-novo, pela metade");
  }
  EXPECT_EQ(readFile(target), "%PDF-antigo");
  EXPECT_EQ(contents(home.path()), QStringList{QStringLiteral("alvo.pdf")}) << "no temporary file left";

  // The same steps with a commit, to show that the missing commit alone kept the old content
  // above.
  files::AtomicFile file(target);
  file.open();
  file.write("%PDF-novo");
  file.commit();
  // Read while the object still exists: the new content must be in place once commit returns, not
  // just after the destructor.
  EXPECT_EQ(readFile(target), "%PDF-novo");
}

TEST_F(Transfer, an_owner_only_file_is_readable_by_its_owner_alone) {
  const QString secret = home.filePath(QStringLiteral("Conexao.ini"));
  // The empty braces stand for no progress callback; they are needed to reach the access argument
  // after it.
  ASSERT_TRUE(files::writeWholeFile(secret, "[Config]\n", {}, files::Access::OwnerOnly));
  // On Unix, Qt also reports what the current user may do, in the User flags, so those two are
  // masked out. Whatever else is left beside owner read and write, such as a group or other flag,
  // makes the comparison fail.
  EXPECT_EQ(QFile::permissions(secret) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(readFile(secret), "[Config]\n");
}

// The count is an upper bound: 4 of the target's 11 bytes gives 4, and 1000 gives all 11 without
// an error. A missing file still throws and is not taken for an empty one.
TEST_F(Transfer, the_start_of_a_file_is_at_most_the_bytes_asked_for) {
  EXPECT_EQ(files::readFileStart(target, 4), "%PDF");
  EXPECT_EQ(files::readFileStart(target, 1000), "%PDF-antigo");
  EXPECT_THROW(files::readFileStart(home.filePath(QStringLiteral("sumiu.ini")), 10), files::FileError);
}

// ---- The error ----------------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  // Chooses the verb of the message: Open and Read both say the file could not be read (ler),
  // Write that it could not be written (gravar).
  files::FileError::Step step;
  // The reason placed after the path; when it is empty, the colon goes as well.
  QString why;
  QString text;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorText : public ::testing::TestWithParam<ErrorCase> {};

// Builds the error directly, so no such file has to exist. what() must carry the same text in
// UTF-8, for handlers that know just std::exception, while path() and why() give back the parts
// unchanged.
TEST_P(ErrorText, names_the_file_as_the_system_says_it) {
  const files::FileError e(GetParam().step, QStringLiteral("/home/ana/Velorin.ini"), GetParam().why);
  EXPECT_EQ(e.text(), GetParam().text);
  EXPECT_EQ(QString::fromUtf8(e.what()), GetParam().text);
  EXPECT_EQ(e.path(), QStringLiteral("/home/ana/Velorin.ini"));
  EXPECT_EQ(e.why(), GetParam().why);
}

// The last case guards the way the text is put together: if the reason were filled in and arg()
// called again afterwards, its own %1 would be taken for a placeholder and replaced.
INSTANTIATE_TEST_SUITE_P(
    Steps, ErrorText,
    ::testing::Values(
        ErrorCase{"open", files::FileError::Step::Open, QStringLiteral("Permission denied"),
                  QStringLiteral("Não foi possível ler o arquivo /home/ana/Velorin.ini: Permission denied")},
        ErrorCase{"read", files::FileError::Step::Read, QStringLiteral("o arquivo mudou enquanto era lido."),
                  QStringLiteral("Não foi possível ler o arquivo /home/ana/Velorin.ini: o arquivo mudou enquanto era lido.")},
        ErrorCase{"write", files::FileError::Step::Write, QStringLiteral("No space left on device"),
                  QStringLiteral("Não foi possível gravar o arquivo /home/ana/Velorin.ini: No space left on device")},
        ErrorCase{"write_without_a_reason", files::FileError::Step::Write, QString(),
                  QStringLiteral("Não foi possível gravar o arquivo /home/ana/Velorin.ini")},
        ErrorCase{"a_percent_in_the_reason_stays", files::FileError::Step::Write, QStringLiteral("%1 %2"),
                  QStringLiteral("Não foi possível gravar o arquivo /home/ana/Velorin.ini: %1 %2")}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
