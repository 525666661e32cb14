/*
 * Checks how the program's INI files are written and read back: the MariaDB connection, the last
 * user code, and the session parameters with the file size limits. The tests put exact bytes in a
 * temporary data home, call the reader and compare the fields; files the code writes itself are
 * compared byte by byte and must be open to their owner alone. Bad input has two outcomes that
 * must not be mixed up: some values quietly fall back to a default, while others raise
 * ErroConfiguracao with a message naming the file.
 */
#include "core/configuracao.h"
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "support/data_home.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using velorin::core::ConfConexao;
using velorin::core::ConfUser;
using velorin::core::ConfVelorin;
using velorin::core::ErroConfiguracao;
using velorin::test::readFile;
using velorin::test::writeFile;

namespace {

// Needs both owner bits and none of the read or write bits of group and others: 0600 passes and
// 0640 fails. Execute bits aren't looked at.
bool somenteDono(const QString& path) {
  const auto p = QFileInfo(path).permissions();
  return p.testFlag(QFile::ReadOwner) && p.testFlag(QFile::WriteOwner) &&
         !(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

class ArquivosTest : public ::testing::Test {
 protected:
  // Confirms that the product folder lies inside the temporary data home before anything is
  // created. If it doesn't, the fatal check keeps the test body from running, so no test writes
  // into the user's real folder.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(velorin::core::PastaProduto(), dir.filePath(QStringLiteral("Velorin")));
    QDir().mkpath(velorin::core::PastaProduto());
  }
  // Files named this way lie at the top of the data home, beside the product folder; the user file
  // is reached through ConfUser::caminho() instead.
  QString arquivo(const QString& nome) const { return dir.filePath(nome); }
  // Built before SetUp runs, so the data home is already in place when PastaProduto() is first
  // asked.
  velorin::test::DataHome dir;
};

TEST_F(ArquivosTest, conexao_ini_is_written_with_the_seven_keys_in_order) {
  // criacao() takes the password already scrambled and the file stores it unchanged, so the caller
  // has to apply Embaralha.
  ConfConexao c = ConfConexao::criacao(velorin::core::TDmdados::Embaralha(QStringLiteral("segredo")));
  c.gravar(arquivo(QStringLiteral("Conexao.ini")));
  const QByteArray esperado = "[Config]\nServer=localhost\nPort=3306\nDatabase=orvane\nuser=root\nPassword=" +
                              c.Password.toUtf8() + "\nProtocol=MariaDB-10\nLibrary=\n";
  EXPECT_EQ(readFile(arquivo(QStringLiteral("Conexao.ini"))), esperado);
  EXPECT_TRUE(somenteDono(arquivo(QStringLiteral("Conexao.ini"))));
  // Embaralha undoes itself: applied again to the value read from the file, it must give "segredo"
  // back, which also shows that the scrambled text survives being written and read.
  EXPECT_EQ(velorin::core::TDmdados::Embaralha(ConfConexao::ler(arquivo(QStringLiteral("Conexao.ini"))).Password),
            QStringLiteral("segredo"));
}

TEST_F(ArquivosTest, conexao_ini_absent_keys_read_as_their_defaults) {
  writeFile(arquivo(QStringLiteral("Conexao.ini")), "[Config]\nPort=3307\n");
  const ConfConexao c = ConfConexao::ler(arquivo(QStringLiteral("Conexao.ini")));
  // An absent server reads as empty, not as the "localhost" that criacao() gives; of the keys
  // missing here only the user has a default.
  EXPECT_EQ(c.Server, QString());
  EXPECT_EQ(c.Port, QStringLiteral("3307"));
  EXPECT_EQ(c.user, QStringLiteral("root"));
  EXPECT_EQ(c.Password, QString());
}

TEST_F(ArquivosTest, confuser_ini_is_created_once_and_remembers_the_last_code) {
  // With no file yet this must do nothing, neither create one nor fail.
  ConfUser::gravarUsuario(QStringLiteral("7"));
  EXPECT_FALSE(ConfUser::existe()) << "a login attempt writes only into an existing file";
  ConfUser::criarSeAusente();
  EXPECT_EQ(readFile(ConfUser::caminho()), QByteArray("[Config]\nEmpresa=\nUsuario=\nPapel=\n"));
  EXPECT_TRUE(somenteDono(ConfUser::caminho()));
  ConfUser::gravarUsuario(QStringLiteral("42"));
  // The second call finds the file and must leave it alone; writing the empty template again would
  // lose the 42.
  ConfUser::criarSeAusente();
  EXPECT_EQ(readFile(ConfUser::caminho()), QByteArray("[Config]\nEmpresa=\nUsuario=42\nPapel=\n"));
  EXPECT_EQ(ConfUser::lerUsuario(), QStringLiteral("42"));
}

TEST_F(ArquivosTest, a_damaged_confuser_ini_offers_no_code) {
  // A bad value is refused whole, not trimmed to its good part: "12; drop" doesn't become 12. The
  // ten digits of the last one would still fit a 32-bit integer, so the accepted length is shorter
  // than that type allows.
  for (const QByteArray& conteudo : {QByteArray("\x00\xff[Config]\nUsuario=1\x00\x02", 19),
                                     QByteArray("[Config]\nUsuario=12; drop\n"),
                                     QByteArray("[Config]\nUsuario=1234567890\n")}) {
    writeFile(ConfUser::caminho(), conteudo);
    EXPECT_EQ(ConfUser::lerUsuario(), QString()) << conteudo.toStdString();
  }
}

TEST_F(ArquivosTest, velorin_ini_gives_the_session_parameters) {
  // The spaces around the equals sign after Host and around the 2 of the photo limit are
  // deliberate: both values must come out trimmed.
  writeFile(arquivo(QStringLiteral("Velorin.ini")),
            "[Sessao]\nHost = db.orgao.local\nPort=5433\nDatabase=pessoal\nUser=app\nSslMode=require\n"
         "[Suporte]\nEndereco=https://suporte.local/suporte/Suporte.exe\nTelefone=(61) 3333-0000\n"
         "TamanhoMaximoMB=64\n[Conexao]\nSenhaPadrao=padrao\n[Documentos]\nTamanhoMaximoMB=1023\n"
         "[Foto]\nTamanhoMaximoMB= 2 \n");
  const ConfVelorin c = ConfVelorin::ler(arquivo(QStringLiteral("Velorin.ini")));
  EXPECT_EQ(c.Sessao.host, QStringLiteral("db.orgao.local"));
  EXPECT_EQ(c.Sessao.port, 5433);
  EXPECT_EQ(c.Sessao.database, QStringLiteral("pessoal"));
  EXPECT_EQ(c.Sessao.user, QStringLiteral("app"));
  EXPECT_EQ(c.Sessao.sslMode, QStringLiteral("require"));
  EXPECT_TRUE(c.Sessao.password.isEmpty()) << "the password comes from ~/.pgpass";
  EXPECT_EQ(c.Sessao.connectTimeoutSeconds, ConfVelorin::LimiteConexaoSegundos);
  EXPECT_EQ(c.SuporteTelefone, QStringLiteral("(61) 3333-0000"));
  EXPECT_EQ(c.SenhaPadrao, QStringLiteral("padrao"));
  // Limits are written in megabytes and kept in bytes, with 1024 * 1024 bytes each: 64 becomes
  // 67108864.
  EXPECT_EQ(c.SuporteTamanhoMaximo, 64LL * 1024 * 1024);
  // 1023 is the highest document limit accepted; 1024 is among the failing cases further down.
  EXPECT_EQ(c.LimitesArquivos.documento, 1023LL * 1024 * 1024);
  EXPECT_EQ(c.LimitesArquivos.foto, 2LL * 1024 * 1024);

  // Replaces the whole file. Host is the only key left, so every value checked next is a default.
  writeFile(arquivo(QStringLiteral("Velorin.ini")), "[Sessao]\nHost=127.0.0.1\n");
  const ConfVelorin padrao = ConfVelorin::ler(arquivo(QStringLiteral("Velorin.ini")));
  EXPECT_EQ(padrao.Sessao.port, 9980);
  EXPECT_EQ(padrao.Sessao.database, QStringLiteral("velorin"));
  EXPECT_EQ(padrao.Sessao.user, QStringLiteral("postgres"));
  EXPECT_EQ(padrao.Sessao.sslMode, QStringLiteral("prefer"));
  EXPECT_EQ(padrao.SuporteTamanhoMaximo, 256LL * 1024 * 1024);
  EXPECT_EQ(padrao.LimitesArquivos.documento, 512LL * 1024 * 1024);
  EXPECT_EQ(padrao.LimitesArquivos.foto, 10LL * 1024 * 1024);

  // A bad support limit falls back to 256 MB without a word, whereas a zero document limit or a
  // photo limit in letters raises an error. "2.5" isn't cut to 2 either; only whole positive
  // numbers count.
  for (const char* ruim : {"0", "-5", "muito", "2.5"}) {
    writeFile(arquivo(QStringLiteral("Velorin.ini")), QByteArray("[Sessao]\nHost=127.0.0.1\n[Suporte]\nTamanhoMaximoMB=") + ruim);
    EXPECT_EQ(ConfVelorin::ler(arquivo(QStringLiteral("Velorin.ini"))).SuporteTamanhoMaximo, 256LL * 1024 * 1024)
        << ruim;
  }
}

TEST_F(ArquivosTest, velorin_ini_lists_servers_in_order_with_one_port_for_all_or_one_for_each) {
  writeFile(arquivo(QStringLiteral("Velorin.ini")), "[Sessao]\nHost = db1.orgao.local , db2.orgao.local\nPort=5433\n");
  const ConfVelorin umaPorta = ConfVelorin::ler(arquivo(QStringLiteral("Velorin.ini")));
  // The spaces around the comma are dropped and the list stays one string, the form in which libpq
  // takes several hosts.
  EXPECT_EQ(umaPorta.Sessao.host, QStringLiteral("db1.orgao.local,db2.orgao.local"));
  EXPECT_EQ(umaPorta.Sessao.port, 5433);
  EXPECT_TRUE(umaPorta.Sessao.ports.isEmpty()) << "the one port serves every server";

  writeFile(arquivo(QStringLiteral("Velorin.ini")), "[Sessao]\nHost=10.0.0.1,10.0.0.2,10.0.0.3\nPort=5432, 5433,5434\n");
  const ConfVelorin porServidor = ConfVelorin::ler(arquivo(QStringLiteral("Velorin.ini")));
  EXPECT_EQ(porServidor.Sessao.host, QStringLiteral("10.0.0.1,10.0.0.2,10.0.0.3"));
  EXPECT_EQ(porServidor.Sessao.ports, (QList<int>{5432, 5433, 5434}));
}

TEST_F(ArquivosTest, velorin_ini_tls_files_are_found_from_the_files_own_folder) {
  writeFile(arquivo(QStringLiteral("Velorin.ini")),
            "[Sessao]\nHost=h\nSslMode=verify-full\nSslRootCert=certs/raiz.crt\nSslCert=/etc/velorin/cliente.crt\n");
  const ConfVelorin c = ConfVelorin::ler(arquivo(QStringLiteral("Velorin.ini")));
  EXPECT_EQ(c.Sessao.sslMode, QStringLiteral("verify-full"));
  // A relative path is joined to the folder of Velorin.ini, not to the working directory, and an
  // absolute one is kept as written. None of these files is created here, so reading the settings
  // must not require them to exist.
  EXPECT_EQ(c.Sessao.sslRootCert, arquivo(QStringLiteral("certs/raiz.crt")));
  EXPECT_EQ(c.Sessao.sslCert, QStringLiteral("/etc/velorin/cliente.crt"));
  EXPECT_TRUE(c.Sessao.sslKey.isEmpty()) << "libpq's default";
}

// One Velorin.ini that must be refused. The content is a QByteArray because some cases hold zero
// bytes, which would end a plain C string.
struct CasoVelorinIni {
  const char* name;
  QByteArray conteudo;  // empty: no file
  const char* trecho;   // part of the message besides the file's name
};

class VelorinIniRuimTest : public ArquivosTest, public ::testing::WithParamInterface<CasoVelorinIni> {};

TEST_P(VelorinIniRuimTest, a_clear_message_names_the_file) {
  const QString caminho = arquivo(QStringLiteral("Velorin.ini"));
  if (!GetParam().conteudo.isEmpty()) writeFile(caminho, GetParam().conteudo);
  try {
    // Has to throw; going on to the next line is the failure. An exception of another type isn't
    // caught here, and the test framework reports it as a failure as well.
    ConfVelorin::ler(caminho);
    FAIL() << "read without complaint";
  } catch (const ErroConfiguracao& e) {
    EXPECT_TRUE(e.texto().contains(QDir::toNativeSeparators(caminho))) << e.texto().toStdString();
    EXPECT_TRUE(e.texto().contains(QString::fromUtf8(GetParam().trecho))) << e.texto().toStdString();
  }
}

// 4294967297 is 2^32 + 1 and would wrap to the valid port 1 in 32 bits, so the range must be
// checked before any narrowing. Port lists need either one entry or as many as there are servers,
// hence the message for two ports and three servers. A Host outside any section doesn't count as
// given. The last cases fix the document range at 1 to 1023 and want the key and section named,
// since TamanhoMaximoMB appears in several sections.
INSTANTIATE_TEST_SUITE_P(
    Casos, VelorinIniRuimTest,
    ::testing::Values(
        CasoVelorinIni{"missing", {}, "não foi encontrado"},
        CasoVelorinIni{"port_zero", "[Sessao]\nHost=h\nPort=0\n", "\"0\""},
        CasoVelorinIni{"port_too_high", "[Sessao]\nHost=h\nPort=65536\n", "1 a 65535"},
        CasoVelorinIni{"port_letters", "[Sessao]\nHost=h\nPort=99a\n", "\"99a\""},
        CasoVelorinIni{"port_huge_number", "[Sessao]\nHost=h\nPort=4294967297\n", "1 a 65535"},
        CasoVelorinIni{"port_negative", "[Sessao]\nHost=h\nPort=-5432\n", "1 a 65535"},
        CasoVelorinIni{"no_section", "Host=h\nPort=5432\n", "Host"},
        CasoVelorinIni{"binary_junk", QByteArray("\x7f\x45\x4c\x46\x02\x01\x00\x00=\xff\n", 11), "Host"},
        CasoVelorinIni{"empty_server_in_the_list", "[Sessao]\nHost=a,,b\n", "servidor em branco"},
        CasoVelorinIni{"trailing_comma_in_the_list", "[Sessao]\nHost=a,b,\n", "servidor em branco"},
        CasoVelorinIni{"bad_port_in_the_list", "[Sessao]\nHost=a,b\nPort=5432,x\n", "\"x\""},
        CasoVelorinIni{"ports_neither_one_nor_each", "[Sessao]\nHost=a,b,c\nPort=1,2\n", "2 portas para 3 servidores"},
        CasoVelorinIni{"unknown_ssl_mode", "[Sessao]\nHost=h\nSslMode=talvez\n", "talvez"},
        CasoVelorinIni{"huge_value", "[Sessao]\nHost=" + QByteArray(100000, 'h') + "\n", "longo demais"},
        CasoVelorinIni{"huge_file", "[Sessao]\nHost=h\n;" + QByteArray(2 * 1024 * 1024, ' ') + "\n", "grande demais"},
        // Above what a bytea holds, a document could never be stored.
        CasoVelorinIni{"document_limit_above_a_bytea", "[Sessao]\nHost=h\n[Documentos]\nTamanhoMaximoMB=1024\n",
                       "\"1024\" (TamanhoMaximoMB em [Documentos])"},
        CasoVelorinIni{"document_limit_zero", "[Sessao]\nHost=h\n[Documentos]\nTamanhoMaximoMB=0\n", "de 1 a 1023"},
        CasoVelorinIni{"photo_limit_letters", "[Sessao]\nHost=h\n[Foto]\nTamanhoMaximoMB=dez\n",
                       "\"dez\" (TamanhoMaximoMB em [Foto])"}),
    [](const auto& c) { return std::string(c.param.name); });

// The screens read the limits alone when they take a file: a missing file gives the defaults, a
// value that cannot be honoured is told as at start.
TEST_F(ArquivosTest, the_file_limits_alone) {
  const QString caminho = arquivo(QStringLiteral("Velorin.ini"));
  // Unlike ler(), which raises an error for a missing file, this gives the defaults.
  const ConfVelorin::Limites padrao = ConfVelorin::lerLimites(caminho);
  EXPECT_EQ(padrao.documento, 512LL * 1024 * 1024);
  EXPECT_EQ(padrao.foto, 10LL * 1024 * 1024);
  // There is no [Sessao] here, and the limits must be read without asking for a server. 1 is the
  // lowest document limit accepted.
  writeFile(caminho, "[Documentos]\nTamanhoMaximoMB=1\n");
  EXPECT_EQ(ConfVelorin::lerLimites(caminho).documento, 1LL * 1024 * 1024);
  writeFile(caminho, "[Foto]\nTamanhoMaximoMB=99999\n");
  EXPECT_THROW(ConfVelorin::lerLimites(caminho), ErroConfiguracao);
}

TEST_F(ArquivosTest, velorin_ini_repeated_key_reads_its_first_value) {
  // The second Port is not a number and would raise an error if it were looked at, so the test
  // shows that repeated keys are neither used nor checked.
  writeFile(arquivo(QStringLiteral("Velorin.ini")), "[Sessao]\nHost=primeiro\nHost=segundo\nPort=1\nPort=x\n");
  const ConfVelorin c = ConfVelorin::ler(arquivo(QStringLiteral("Velorin.ini")));
  EXPECT_EQ(c.Sessao.host, QStringLiteral("primeiro"));
  EXPECT_EQ(c.Sessao.port, 1);
}

}  // namespace
