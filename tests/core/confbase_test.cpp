/*
 * Drives the server configuration form as a user would, against a Conexao.ini in a temporary
 * folder. The form tests open it through the fixture, fill the boxes, click a button, and then
 * look at three outcomes: the prompts recorded, the bytes of the file and the desktop termination
 * flag. Testing a connection must leave the file as it was, while saving requests termination even
 * when the write fails. The flag outlives the form, so the fixture clears it after each test.
 * Cases that need a real MariaDB server take its address from the environment and are skipped
 * without one.
 */
#include "core/Uconfbase.h"
#include "core/Udmdados.h"
#include "platform/desktop/termination.h"
#include "support/files.h"
#include "support/prompt_recorder.h"

#include <gtest/gtest.h>
#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using velorin::core::TDmdados;
using velorin::core::TfrmConfigServidor;
using velorin::test::PromptRecorder;
using velorin::test::RecordedPrompt;
using velorin::test::readFile;
using velorin::test::writeFile;
namespace desktop = velorin::desktop;

namespace {

// Where the real test server is, read from the environment at each get(). The braces in get() fill
// the fields by position, so the order of the declarations and of the values must stay the same.
// An unset or non-numeric port becomes 0 through toInt(), and the tests take 0 as "no server".
struct MariaDB {
  QString host, user, password, database;
  int port = 0;
  static MariaDB get() {
    const auto env = QProcessEnvironment::systemEnvironment();
    return {env.value(QStringLiteral("VELORIN_TEST_MYHOST")), env.value(QStringLiteral("VELORIN_TEST_MYUSER")),
            env.value(QStringLiteral("VELORIN_TEST_MYPASSWORD")), env.value(QStringLiteral("VELORIN_TEST_MYDATABASE")),
            env.value(QStringLiteral("VELORIN_TEST_MYPORT")).toInt()};
  }
};

// A four-digit loopback port that was free a moment ago, so it refuses connections.
quint16 portaRecusada() {
  // Starts at 9999 because the form's port box holds four digits, then tries 9992, 9985 and so on.
  // The bound of 2000 also keeps the unsigned counter from wrapping below zero.
  for (quint16 p = 9999; p > 2000; p -= 7) {
    QTcpServer probe;
    // The probe stops listening as it leaves the scope, which is what makes the returned port
    // refuse connections.
    if (probe.listen(QHostAddress::LocalHost, p)) return p;
  }
  // No port was free; callers must check for 0 before using the result.
  return 0;
}

// Gives each test its own folder and prompt recorder, so a form opens without a file unless the
// test wrote one first. The form itself is a local of the test body and is destroyed before these
// members.
class ConfigServidorTest : public ::testing::Test {
 protected:
  // Without this, a request left by a saving test would still be set in later tests that expect
  // none.
  void TearDown() override { desktop::clearTerminationRequest(); }
  QString arquivo() const { return dir.filePath(QStringLiteral("Conexao.ini")); }
  // Waits until the window is active, because focus checks and typed keys depend on it. The check
  // is an EXPECT since the fatal ASSERT macros can't be used in a function that returns a value.
  std::unique_ptr<TfrmConfigServidor> abrir(const QString& senhaPadrao = QStringLiteral("padrão#1")) {
    auto frm = std::make_unique<TfrmConfigServidor>(TfrmConfigServidor::Opcoes{arquivo(), senhaPadrao});
    frm->show();
    frm->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    return frm;
  }
  // Puts the texts straight into the boxes with no key events; how the port box filters typed keys
  // has its own test.
  static void preencher(TfrmConfigServidor& f, const QString& servidor, const QString& porta, const QString& base,
                        const QString& usuario, const QString& senha) {
    f.EditServidor->setText(servidor);
    f.EditPorta->setText(porta);
    f.EditDatabase->setText(base);
    f.EditUser->setText(usuario);
    f.EditSenha->setText(senha);
  }
  QTemporaryDir dir;
  PromptRecorder prompts;
};

TEST_F(ConfigServidorTest, first_opening_creates_the_file_and_shows_its_values) {
  const auto frm = abrir();
  // Opening alone writes the file, with no click on "Salvar". The password is stored in the form
  // Embaralha gives it, while the box gets the plain text back.
  EXPECT_EQ(readFile(arquivo()), "[Config]\nServer=localhost\nPort=3306\nDatabase=orvane\nuser=root\nPassword=" +
                                TDmdados::Embaralha(QStringLiteral("padrão#1")).toUtf8() +
                                "\nProtocol=MariaDB-10\nLibrary=\n");
  EXPECT_EQ(frm->windowTitle(), QStringLiteral("Configuração"));
  EXPECT_EQ(frm->size(), QSize(409, 240));
  EXPECT_EQ(frm->EditServidor->text(), QStringLiteral("localhost"));
  EXPECT_EQ(frm->EditPorta->text(), QStringLiteral("3306"));
  EXPECT_EQ(frm->EditDatabase->text(), QStringLiteral("orvane"));
  EXPECT_EQ(frm->EditUser->text(), QStringLiteral("root"));
  EXPECT_EQ(frm->EditSenha->text(), QStringLiteral("padrão#1"));
  // One mask character for each of the eight characters of "padrão#1"; the ã counts as one, though
  // it takes two bytes in the file's UTF-8.
  EXPECT_EQ(frm->EditSenha->displayText(), QStringLiteral("########"));
  EXPECT_TRUE(prompts.prompts().empty());

  // Tab order: server, port, database, user, password, "Salvar".
  QStringList ordem;
  // The focus chain also links widgets that Tab doesn't stop at, so the inner loop skips them. The
  // step to the next widget runs after the name is stored, which keeps the same box from being
  // listed twice.
  QWidget* w = frm->EditServidor;
  for (int i = 0; i < 6; ++i, w = w->nextInFocusChain()) {
    while (!(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
    ordem.append(w->objectName());
  }
  EXPECT_EQ(ordem, (QStringList{QStringLiteral("EditServidor"), QStringLiteral("EditPorta"), QStringLiteral("EditDatabase"),
                                QStringLiteral("EditUser"), QStringLiteral("EditSenha"), QStringLiteral("btSalvar")}));
}

TEST_F(ConfigServidorTest, a_file_without_user_shows_root_and_the_port_box_takes_four_digits) {
  ASSERT_TRUE(writeFile(arquivo(), "[Config]\nServer=db1\nPort=3307\n"));
  const auto frm = abrir();
  // Keys absent from an existing file don't get the values of a newly created one: the database
  // stays empty instead of "orvane", and only the user falls back to "root".
  EXPECT_EQ(frm->EditUser->text(), QStringLiteral("root"));
  EXPECT_EQ(frm->EditDatabase->text(), QString());
  EXPECT_EQ(frm->EditSenha->text(), QString());
  frm->EditPorta->clear();
  // The letters are dropped, 1, 2, 3 and 4 fill the box, and the 5 no longer fits. The box is
  // cleared first because it already holds 3307.
  QTest::keyClicks(frm->EditPorta, QStringLiteral("1a2b3c45"));
  EXPECT_EQ(frm->EditPorta->text(), QStringLiteral("1234"));
}

TEST_F(ConfigServidorTest, an_unreadable_file_shows_the_defaults_and_is_never_overwritten) {
  // The length of 11 must be given because the text begins with a zero byte; without it QByteArray
  // would stop there and be empty.
  const QByteArray lixo = QByteArray("\x00\xffServer=x\n", 11) + QByteArray(2 * 1024 * 1024, '\x01');
  ASSERT_TRUE(writeFile(arquivo(), lixo));
  const auto frm = abrir();
  // Empty rather than "localhost": a damaged file is treated as one with absent keys, not as a
  // missing file to be created.
  EXPECT_EQ(frm->EditServidor->text(), QString());
  EXPECT_EQ(frm->EditUser->text(), QStringLiteral("root"));
  preencher(*frm, QStringLiteral("db"), QStringLiteral("3306"), QStringLiteral("rh"), QStringLiteral("ana"), QString());
  QTest::mouseClick(frm->btSalvar, Qt::LeftButton);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Error);
  EXPECT_TRUE(prompts.prompts()[0].text.contains(QDir::toNativeSeparators(arquivo())));
  // The save ends in an error prompt and a termination request, yet every byte of the damaged file
  // must still be there.
  EXPECT_EQ(readFile(arquivo()), lixo);
  EXPECT_TRUE(desktop::terminationRequested());
}

// One box left empty: the three texts to enter, the notice expected and the object name of the box
// that must get the focus. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct CasoFaltando {
  const char* name;
  const char* servidor;
  const char* porta;
  const char* base;
  const char* aviso;
  const char* caixa;
};

class TestarFaltandoTest : public ConfigServidorTest, public ::testing::WithParamInterface<CasoFaltando> {};

TEST_P(TestarFaltandoTest, names_the_missing_value_and_puts_the_focus_in_its_box) {
  const auto frm = abrir();
  // Read after opening, since it is the opening that creates the file.
  const QByteArray antes = readFile(arquivo());
  preencher(*frm, QString::fromUtf8(GetParam().servidor), QString::fromUtf8(GetParam().porta),
            QString::fromUtf8(GetParam().base), QStringLiteral("root"), QString());
  // Moves the focus to a widget that no case expects, so the later check can't pass just because
  // the box had the focus from the start.
  frm->btSalvar->setFocus();
  QTest::mouseClick(frm->btTestar, Qt::LeftButton);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Notice);
  EXPECT_EQ(prompts.prompts()[0].text, QString::fromUtf8(GetParam().aviso));
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromUtf8(GetParam().caixa));
  EXPECT_EQ(readFile(arquivo()), antes);
}

// The "port" case leaves the database empty as well and still expects the port's notice, which
// fixes the order of the checks: port before database.
INSTANTIATE_TEST_SUITE_P(
    Casos, TestarFaltandoTest,
    ::testing::Values(CasoFaltando{"server", "", "3306", "orvane", "Informe o Servidor", "EditServidor"},
                      CasoFaltando{"port", "db", "", "", "Informe a Porta", "EditPorta"},
                      CasoFaltando{"database", "db", "3306", "", "Informe a Base de Dados", "EditDatabase"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ConfigServidorTest, testar_connects_to_a_real_server_and_saves_nothing) {
  const MariaDB my = MariaDB::get();
  if (my.port == 0) GTEST_SKIP() << "VELORIN_TEST_MYPORT not set: run through test.sh";
  ASSERT_LT(my.port, 10000) << "the port box takes four digits: the test server needs a port below 10000";
  const auto frm = abrir();
  const QByteArray antes = readFile(arquivo());
  preencher(*frm, my.host, QString::number(my.port), my.database, my.user, my.password);
  QTest::mouseClick(frm->btTestar, Qt::LeftButton);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Notice);
  EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("Conectado com Sucesso.."));
  // The boxes were filled with the server's data after the file was read, so equal bytes show that
  // a successful test doesn't store them.
  EXPECT_EQ(readFile(arquivo()), antes);
  EXPECT_FALSE(desktop::terminationRequested());
}

TEST_F(ConfigServidorTest, testar_on_a_refused_port_shows_the_clients_error_in_the_last_line) {
  const quint16 porta = portaRecusada();
  ASSERT_NE(porta, 0);

  // What the client library says for that server, as the user would see it.
  MYSQL* m = mysql_init(nullptr);
  // The option is passed by address and must be an unsigned int. Forcing TCP makes this reference
  // attempt fail on the refused port, as the form's attempt should.
  unsigned tcp = MYSQL_PROTOCOL_TCP;
  mysql_options(m, MYSQL_OPT_PROTOCOL, &tcp);
  ASSERT_EQ(mysql_real_connect(m, "127.0.0.1", "root", "", "orvane", porta, nullptr, 0), nullptr);
  // Copied before mysql_close, because the error text belongs to the handle.
  const QString esperado = QString::fromUtf8(mysql_error(m));
  mysql_close(m);

  const auto frm = abrir();
  preencher(*frm, QStringLiteral("127.0.0.1"), QString::number(porta), QStringLiteral("orvane"), QStringLiteral("root"),
            QString());
  QTest::mouseClick(frm->btTestar, Qt::LeftButton);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  const RecordedPrompt& p = prompts.prompts()[0];
  EXPECT_EQ(p.kind, RecordedPrompt::Kind::Error);
  EXPECT_EQ(p.title, QStringLiteral("Atenção"));
  EXPECT_EQ(p.buttons, QStringList{QStringLiteral("OK")});
  // The message is one string whose parts are separated by carriage returns: the introduction, a
  // heading, the reason in Portuguese and the client library's own text.
  EXPECT_EQ(p.text.split(QLatin1Char('\r')),
            (QStringList{QStringLiteral("Não foi possível conecta-se com o banco de dados, Houve Erro"),
                         QStringLiteral("Detalhes do Erro "),
                         QStringLiteral("O servidor não aceitou a conexão. Confira o Servidor e a Porta."), esperado}));
  // After a failed test the form stays open with its entries, so the user can correct them and try
  // again.
  EXPECT_TRUE(frm->isVisible());
  EXPECT_EQ(frm->EditServidor->text(), QStringLiteral("127.0.0.1"));
}

TEST_F(ConfigServidorTest, testar_gives_up_on_a_server_that_never_answers) {
  QTcpServer mudo;  // accepts the connection and never sends the server's greeting
  quint16 porta = 0;
  // Searches here instead of calling portaRecusada() because this server has to go on listening
  // during the click. The system completes the TCP connection for a listening socket by itself, so
  // the client gets through and then waits for a greeting. The test ends only if the form's
  // attempt has a time limit.
  for (quint16 p = 9990; p > 2000 && porta == 0; p -= 11)
    if (mudo.listen(QHostAddress::LocalHost, p)) porta = p;
  ASSERT_NE(porta, 0);
  const auto frm = abrir();
  preencher(*frm, QStringLiteral("127.0.0.1"), QString::number(porta), QStringLiteral("orvane"), QStringLiteral("root"),
            QString());
  QTest::mouseClick(frm->btTestar, Qt::LeftButton);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Error);
  const QStringList linhas = prompts.prompts()[0].text.split(QLatin1Char('\r'));
  ASSERT_EQ(linhas.size(), 4);
  EXPECT_EQ(linhas[2], QStringLiteral("O servidor não respondeu. Confira o Servidor e a Porta."));
  // Only required to be present: the client's wording for a timeout isn't fixed here, unlike the
  // Portuguese line before it.
  EXPECT_FALSE(linhas[3].isEmpty());
}

// What the server itself refuses, said in Portuguese before the server's own text.
struct CasoRecusa {
  const char* name;
  // Each case sets just one of the two flags and the rest of the login is the real one, so the
  // refusal has a single cause.
  bool senhaErrada;
  bool baseInexistente;
  const char* motivo;
};

class TestarRecusaTest : public ConfigServidorTest, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(TestarRecusaTest, says_why_in_portuguese_and_then_the_servers_text) {
  const MariaDB my = MariaDB::get();
  if (my.port == 0) GTEST_SKIP() << "VELORIN_TEST_MYPORT not set: run through test.sh";
  const auto frm = abrir();
  preencher(*frm, my.host, QString::number(my.port),
            GetParam().baseInexistente ? QStringLiteral("base_que_nao_existe") : my.database, my.user,
            GetParam().senhaErrada ? QStringLiteral("errada") : my.password);
  QTest::mouseClick(frm->btTestar, Qt::LeftButton);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  ASSERT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Error);
  const QStringList linhas = prompts.prompts()[0].text.split(QLatin1Char('\r'));
  // Fatal, because the next checks index the third and fourth lines.
  ASSERT_EQ(linhas.size(), 4) << prompts.prompts()[0].text.toStdString();
  EXPECT_EQ(linhas[2], QString::fromUtf8(GetParam().motivo));
  EXPECT_FALSE(linhas[3].isEmpty());
  // Makes sure the last line is a text of its own and not the Portuguese reason repeated.
  EXPECT_NE(linhas[3], linhas[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TestarRecusaTest,
    ::testing::Values(CasoRecusa{"wrong_password", true, false, "O servidor recusou o Usuário ou a Senha."},
                      CasoRecusa{"unknown_database", false, true, "A Base de Dados não existe no servidor."}),
    [](const ::testing::TestParamInfo<CasoRecusa>& caso) { return std::string(caso.param.name); });

TEST(MotivoFalhaConexao, every_error_gets_a_sentence) {
  using velorin::core::MotivoFalhaConexao;
  // CR_ codes come from the client library and ER_ codes from the server; one function takes both.
  EXPECT_EQ(MotivoFalhaConexao(CR_UNKNOWN_HOST), QStringLiteral("Servidor não encontrado. Confira o nome do Servidor."));
  EXPECT_EQ(MotivoFalhaConexao(ER_DBACCESS_DENIED_ERROR),
            QStringLiteral("O Usuário não tem acesso a esta Base de Dados."));
  EXPECT_EQ(MotivoFalhaConexao(ER_HOST_NOT_PRIVILEGED),
            QStringLiteral("O servidor não aceita conexões deste computador."));
  // Zero stands for a code without a sentence of its own and gets the general one.
  EXPECT_EQ(MotivoFalhaConexao(0), QStringLiteral("O servidor recusou a conexão."));
}

TEST_F(ConfigServidorTest, salvar_writes_the_seven_keys_and_ends_the_program) {
  const auto frm = abrir();
  preencher(*frm, QStringLiteral("10.0.0.5"), QStringLiteral("3310"), QStringLiteral("rh"), QStringLiteral("ana"),
            QStringLiteral("Nova senha"));
  QTest::mouseClick(frm->btSalvar, Qt::LeftButton);
  // Protocol and Library have no value entered in this test, yet they are written as at creation,
  // so the saved file keeps all seven keys in the same order.
  EXPECT_EQ(readFile(arquivo()), "[Config]\nServer=10.0.0.5\nPort=3310\nDatabase=rh\nuser=ana\nPassword=" +
                                TDmdados::Embaralha(QStringLiteral("Nova senha")).toUtf8() +
                                "\nProtocol=MariaDB-10\nLibrary=\n");
  EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Dados Salvos Com Sucesso.")});
  EXPECT_TRUE(desktop::terminationRequested());
  // Scrambling is for the file alone; the box must still hold what was typed.
  EXPECT_EQ(frm->EditSenha->text(), QStringLiteral("Nova senha"));
}

TEST_F(ConfigServidorTest, a_failed_save_reports_the_file_keeps_the_entries_and_still_ends) {
  const auto frm = abrir();
  preencher(*frm, QStringLiteral("db"), QStringLiteral("3306"), QStringLiteral("rh"), QStringLiteral("ana"),
            QStringLiteral("segredo"));
  // The file made by the opening has to go first, since a folder can't take a name in use. A
  // folder in its place makes the write fail even for an administrator, whom file permissions
  // might not stop.
  ASSERT_TRUE(QFile::remove(arquivo()));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Conexao.ini")));  // cannot be written now
  QTest::mouseClick(frm->btSalvar, Qt::LeftButton);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Error);
  EXPECT_TRUE(prompts.prompts()[0].text.contains(QDir::toNativeSeparators(arquivo())))
      << prompts.prompts()[0].text.toStdString();
  // A failed save ends the program just like a good one; the error prompt is what tells them
  // apart.
  EXPECT_TRUE(desktop::terminationRequested());
  EXPECT_EQ(frm->EditSenha->text(), QStringLiteral("segredo"));
  EXPECT_EQ(frm->EditServidor->text(), QStringLiteral("db"));
}

TEST_F(ConfigServidorTest, closing_with_the_close_box_saves_nothing) {
  auto frm = abrir();
  const QByteArray antes = readFile(arquivo());
  preencher(*frm, QStringLiteral("outro"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
  EXPECT_TRUE(frm->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(frm->close());
  // Destroys the form before the file is read, so that a write made while closing or in the
  // destructor would be noticed too.
  frm.reset();
  EXPECT_EQ(readFile(arquivo()), antes);
  EXPECT_FALSE(desktop::terminationRequested());
}

}  // namespace
