/*
 * Checks how an INI file is read, changed and written back, comparing the bytes on disk as well as
 * the values read. The tests share a fixture that gives each one its own temporary folder and
 * helpers to place and fetch raw file content. The usual path is to put bytes, construct an
 * IniFile, which reads the file and sets its status, then write through it and compare the file or
 * a second IniFile opened on it. Writes reach the disk at once, without a separate save call. The
 * later tests cover content that cannot be parsed or read and writes that must fail without
 * changing anything.
 */
#include "platform/ini/inifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using velorin::files::FileError;
using velorin::ini::IniFile;

namespace {

// GoogleTest builds a new fixture for each test, so no file left by one test is seen by another.
class IniFileTest : public ::testing::Test {
 protected:
  QString path(const QString& name = QStringLiteral("Teste.ini")) const { return dir.filePath(name); }
  void put(const QByteArray& bytes, const QString& name = QStringLiteral("Teste.ini")) const {
    // The file is closed and flushed when f goes out of scope, so an IniFile constructed after
    // this call sees all the bytes.
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray bytes(const QString& name = QStringLiteral("Teste.ini")) const {
    QFile f(path(name));
    // The marker keeps a file that cannot be opened apart from an empty one in a failed
    // comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Removes the folder and everything in it when the fixture is destroyed.
  QTemporaryDir dir;
};

TEST_F(IniFileTest, new_file_holds_one_section_with_keys_in_write_order) {
  IniFile ini(path());
  // A file that does not exist has a status of its own and may be written; Unreadable, further
  // down, blocks writing.
  ASSERT_EQ(ini.status(), IniFile::Status::Missing);
  ini.setOwnerOnly(true);
  ini.writeStrings(QStringLiteral("Config"), {{QStringLiteral("Empresa"), {}},
                                              {QStringLiteral("Usuario"), {}},
                                              {QStringLiteral("Papel"), {}}});
  // Changes the value on its existing line, so Usuario stays between Empresa and Papel instead of
  // moving to the end.
  ini.writeString(QStringLiteral("Config"), QStringLiteral("Usuario"), QStringLiteral("42"));
  EXPECT_EQ(bytes(), QByteArray("[Config]\nEmpresa=\nUsuario=42\nPapel=\n"));
  // The User flags describe what the account running the test may do and can be reported beside
  // the Owner flags, so they are masked out. A permission left for the group or for others would
  // break the equality.
  EXPECT_EQ(QFileInfo(path()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner);
  // Reads from disk through a new object, with the section and key in another case than they were
  // written.
  EXPECT_EQ(IniFile(path()).readString(QStringLiteral("config"), QStringLiteral("USUARIO")), QStringLiteral("42"));
}

TEST_F(IniFileTest, rewrite_keeps_every_other_line_and_the_line_ends_byte_for_byte) {
  const QByteArray before =
      "; deployment\r\n[Sessao]\r\nHost = db.local\r\nPort=9980\r\n\r\n[Suporte]\r\nTelefone=(61) 3333\r\n";
  put(before);
  IniFile ini(path());
  ini.writeString(QStringLiteral("Sessao"), QStringLiteral("Port"), QStringLiteral("5432"));
  // A new key goes after the last key of its section, before the blank line that parts it from
  // [Suporte]; a new section goes to the end after a blank line of its own.
  ini.writeString(QStringLiteral("Sessao"), QStringLiteral("User"), QStringLiteral("ana"));
  ini.writeString(QStringLiteral("Conexao"), QStringLiteral("SenhaPadrao"), QStringLiteral("x=y"));
  EXPECT_EQ(bytes(), QByteArray("; deployment\r\n[Sessao]\r\nHost = db.local\r\nPort=5432\r\nUser=ana\r\n\r\n"
                                "[Suporte]\r\nTelefone=(61) 3333\r\n\r\n[Conexao]\r\nSenhaPadrao=x=y\r\n"));
  const IniFile again(path());
  // The blank before the equals sign is not part of the key, but the one after it belongs to the
  // value.
  EXPECT_EQ(again.readString(QStringLiteral("Sessao"), QStringLiteral("Host")), QStringLiteral(" db.local"));
  // The line is split at its first equals sign, so a value may contain more of them.
  EXPECT_EQ(again.readString(QStringLiteral("Conexao"), QStringLiteral("SenhaPadrao")), QStringLiteral("x=y"));
}

TEST_F(IniFileTest, reading_takes_first_of_repeated_keys_and_ignores_keys_outside_sections) {
  put("Usuario=1\n[Config]\nUsuario=7\nusuario=8\n;Papel=A4\n");
  const IniFile ini(path());
  // The 1 stands before any section and is passed over; of 7 and 8, under the same key in
  // different case, the earlier one counts.
  EXPECT_EQ(ini.readString(QStringLiteral("Config"), QStringLiteral("Usuario")), QStringLiteral("7"));
  // The semicolon makes the Papel line a comment, so the caller's default comes back.
  EXPECT_EQ(ini.readString(QStringLiteral("Config"), QStringLiteral("Papel"), QStringLiteral("-")), QStringLiteral("-"));
  EXPECT_EQ(ini.keys(QStringLiteral("Config")), QStringList{QStringLiteral("Usuario")});
}

struct DamagedCase {
  const char* name;
  QByteArray content;
  IniFile::Status status;
};

class DamagedIniTest : public IniFileTest, public ::testing::WithParamInterface<DamagedCase> {};

// For content that could be loaded, a write must add to it; for content that could not, the write
// must be refused, since saving would replace bytes that were not read.
TEST_P(DamagedIniTest, reads_defaults_and_never_loses_what_the_file_held) {
  put(GetParam().content);
  IniFile ini(path());
  EXPECT_EQ(ini.status(), GetParam().status);
  EXPECT_EQ(ini.readString(QStringLiteral("Config"), QStringLiteral("Server"), QStringLiteral("padrão")),
            QStringLiteral("padrão"));
  if (GetParam().status == IniFile::Status::Unreadable) {
    EXPECT_TRUE(ini.errorText().contains(QDir::toNativeSeparators(path()))) << ini.errorText().toStdString();
    EXPECT_THROW(ini.writeString(QStringLiteral("Config"), QStringLiteral("Server"), QStringLiteral("x")), FileError);
    EXPECT_EQ(bytes(), GetParam().content);
  } else {
    ini.writeString(QStringLiteral("Config"), QStringLiteral("Server"), QStringLiteral("x"));
    EXPECT_TRUE(bytes().startsWith(GetParam().content)) << "the old bytes stay in front";
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("Config"), QStringLiteral("Server")), QStringLiteral("x"));
  }
}

// The explicit length keeps the zero bytes of the junk, which would otherwise end the array at the
// first one. In too_large the value alone has MaxFileSize bytes, so the section and key lines push
// the file past the limit.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedIniTest,
    ::testing::Values(
        DamagedCase{"binary_junk", QByteArray("\x00\xff\xfe=\x01[\x80\n\x00\x00\x1b]\n", 14),
                    IniFile::Status::Loaded},
        DamagedCase{"no_section", QByteArray("Server=elsewhere\nPort=1\n"), IniFile::Status::Loaded},
        DamagedCase{"too_large", QByteArray("[Config]\nServer=") + QByteArray(IniFile::MaxFileSize, 'a') + '\n',
                    IniFile::Status::Unreadable}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(IniFileTest, a_failed_save_changes_neither_disk_nor_memory) {
  put("[Config]\nServer=a\n", QStringLiteral("blocker"));
  IniFile ini(path(QStringLiteral("blocker/Teste.ini")));  // the folder is a file: cannot be created
  EXPECT_THROW(ini.writeString(QStringLiteral("Config"), QStringLiteral("Server"), QStringLiteral("b")), FileError);
  // The new value must not linger in memory, or later reads would show something the disk does not
  // hold.
  EXPECT_FALSE(ini.hasKey(QStringLiteral("Config"), QStringLiteral("Server")));

  put("[Config]\nServer=a\n");
  IniFile ok(path());
  try {
    // Written as it is, this value would come back as two lines, Server=b and a separate key
    // Port=1. The try block is used because the text of the error is examined too.
    ok.writeString(QStringLiteral("Config"), QStringLiteral("Server"), QStringLiteral("b\nPort=1"));
    FAIL() << "a value with a line break was written";
  } catch (const FileError& e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("Server")));
  }
  EXPECT_EQ(bytes(), QByteArray("[Config]\nServer=a\n"));
  EXPECT_EQ(ok.readString(QStringLiteral("Config"), QStringLiteral("Server")), QStringLiteral("a"));
}

TEST_F(IniFileTest, a_directory_in_place_of_the_file_is_reported_by_name) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Teste.ini")));
  IniFile ini(path());
  // Something stands at the path, so it must not count as Missing, which would allow a write.
  EXPECT_EQ(ini.status(), IniFile::Status::Unreadable);
  EXPECT_THROW(ini.writeString(QStringLiteral("Config"), QStringLiteral("Server"), QStringLiteral("b")), FileError);
}

}  // namespace
