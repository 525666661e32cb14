/*
 * Tests the administration functions twice over: called directly on a database session, and
 * through the velorin-admin program run as a child process. The direct tests cover creating the
 * schema, creating an administrator and loading demo data, and read the tables afterwards to see
 * what was written. The process tests feed arguments, standard input or a settings file, then
 * judge the exit code and the text on standard error. Where a command is refused, they also check
 * that no servant was left in the database. Tests that need a server use a database of their own
 * on the test cluster.
 */
#include "access/passwords.h"
#include "admin.h"
#include "support/testdb.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using velorin::db::DbError;
using velorin::db::Param;
using velorin::test::DbTest;
using velorin::test::TestDatabase;
namespace admin = velorin::admin;

TEST(AdminInit, creates_schema_once_and_refuses_a_foreign_database) {
  VELORIN_REQUIRE_CLUSTER();
  TestDatabase empty(true);
  auto s = empty.connect();
  // The three outcomes are reached in order on one database: the first run creates everything, a
  // second finds it complete, and a third, after one report has been deleted, puts back what is
  // missing. Each step depends on the state the one before it left.
  EXPECT_EQ(admin::initDatabase(*s), admin::InitOutcome::Created);
  EXPECT_EQ(s->exec(QStringLiteral("select count(*) from relatorios")).value(0, 0).toInt(), 5);
  // Every later connection reads committed, whatever the server's own default is.
  EXPECT_EQ(s->exec(QStringLiteral("select array_to_string(setconfig, ',') from pg_db_role_setting\n"
                                   "where setdatabase = (select oid from pg_database where datname = current_database())\n"
                                   "  and setrole = 0"))
                .value(0, 0)
                .toString(),
            QStringLiteral("default_transaction_isolation=read committed"));
  EXPECT_EQ(admin::initDatabase(*s), admin::InitOutcome::AlreadyCreated);
  s->exec(QStringLiteral("delete from relatorios where codigo = 2"));
  EXPECT_EQ(admin::initDatabase(*s), admin::InitOutcome::RowsAdded);

  TestDatabase foreign(true);
  auto f = foreign.connect();
  // A table that does not belong to the schema is enough to mark the database as foreign. The
  // count of 1 afterwards shows that the refusal left no tables of its own behind.
  f->exec(QStringLiteral("create table clientes (id int)"));
  EXPECT_THROW(admin::initDatabase(*f), DbError);
  // Nothing half-written: only the foreign table is there.
  EXPECT_EQ(f->exec(QStringLiteral("select count(*) from information_schema.tables where table_schema='public'"))
                .value(0, 0)
                .toInt(),
            1);
}

class AdminTest : public DbTest {
 protected:
  // The base SetUp comes first because it prepares the session the tests use. The cost set here
  // holds for hashing in this process only; the velorin-admin child process does not see it.
  void SetUp() override {
    DbTest::SetUp();
    velorin::access::setBcryptCost(4);
  }
};

TEST_F(AdminTest, create_admin_stores_hash_of_upper_cased_password_and_all_rights) {
  // The name is longer than the nickname column's share of it: apelido gets the first 15
  // characters, "Maria da Concei", counting blanks. The password is given in lower case, so that
  // only the upper-cased form may verify.
  const int codigo = admin::createAdmin(*session, QStringLiteral("Maria da Conceição Administradora"), QStringLiteral("s3nhá"));
  ASSERT_GT(codigo, 0);
  const auto r = sql(QStringLiteral("select nome, apelido, senha from servidores where codigo=:c"), {{"c", Param::integer(codigo)}});
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("Maria da Conceição Administradora"));
  EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("Maria da Concei"));
  const QString stored = r.value(0, 2).toString();
  EXPECT_TRUE(velorin::access::isPasswordHash(stored));
  EXPECT_TRUE(velorin::access::verifyPassword(QStringLiteral("S3NHÁ"), stored));
  EXPECT_FALSE(velorin::access::verifyPassword(QStringLiteral("s3nhá"), stored));
  // Every screen, the Auditoria and Documentos a Vencer screens included.
  const auto rights = sql(QStringLiteral("select string_agg(idform, ',' order by idform collate \"C\") from acessos\n"
                                         "where idfunc=:c and abrir and novo and alterar and excluir and consulta and permissoes"),
                          {{"c", Param::integer(codigo)}});
  EXPECT_EQ(rights.value(0, 0).toString(),
            QStringLiteral("frmAuditoria,frmCargo,frmDocsVencer,frmServidor,frmSetor,frmsecretaria,frmtipodoc"));
}

TEST_F(AdminTest, create_admin_refuses_bad_input_and_writes_nothing) {
  // A name made only of blanks counts as no name.
  EXPECT_THROW(admin::createAdmin(*session, QStringLiteral("  "), QStringLiteral("x")), std::invalid_argument);
  EXPECT_THROW(admin::createAdmin(*session, QStringLiteral("Admin"), QString()), std::invalid_argument);
  // 37 letters of two bytes make 74 bytes, over bcrypt's 72, and they are also more than 30
  // characters. The check fixes the type of the exception, not which limit raised it.
  EXPECT_THROW(admin::createAdmin(*session, QStringLiteral("Admin"), QString(37, QChar(0x00C7))), std::invalid_argument);
  // Read after the three refusals together, so a row written by any of them would show.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from servidores")).toInt(), 0);
}

// The command as the administrator runs it: the password on standard input, as the login box
// must take it, and a name of one line.
struct Criacao {
  const char* name;
  QString nome;
  // Bytes rather than QString, because this goes to the child's standard input as it is and may
  // hold a NUL.
  QByteArray senha;  // the line read from standard input
  QString erro;      // empty: created
};
void PrintTo(const Criacao& c, std::ostream* os) { *os << c.name; }

// Adding WithParamInterface to an existing fixture gives its tests a parameter while they keep the
// database and session that AdminTest sets up.
class CreateAdminCommand : public AdminTest, public ::testing::WithParamInterface<Criacao> {};

// Runs the real program against this test's database and then looks through the test's own
// session, so a created servant is seen only once the child has committed it. A case with an empty
// erro must exit with 0 and leave exactly one servant; the others must print exactly the expected
// line and leave none.
TEST_P(CreateAdminCommand, takes_exactly_what_the_login_box_takes) {
  const Criacao& c = GetParam();
  QProcess p;
  const auto& cluster = velorin::test::TestCluster::get();
  p.start(QStringLiteral(VELORIN_ADMIN_PATH),
          {QStringLiteral("--conninfo"),
           QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(cluster.host).arg(cluster.port).arg(cluster.user,
                                                                                                     database->name()),
           QStringLiteral("create-admin"), c.nome});
  ASSERT_TRUE(p.waitForStarted());
  p.write(c.senha + '\n');
  // Closing the channel gives the child an end of input after the one line, so it cannot sit
  // waiting for more.
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
  const int criados = scalar(QStringLiteral("select count(*) from servidores")).toInt();
  if (c.erro.isEmpty()) {
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    ASSERT_EQ(criados, 1);
    const QString stored = scalar(QStringLiteral("select senha from servidores")).toString();
    // The program upper-cases the password before hashing, so 30 letters a on standard input
    // verify as 30 letters A.
    EXPECT_TRUE(velorin::access::verifyPassword(QString::fromUtf8(c.senha).toUpper(), stored));
  } else {
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_EQ(err, QStringLiteral("velorin-admin: ") + c.erro);
    EXPECT_EQ(criados, 0);
  }
}

// The password with a NUL passes its length, 7, explicitly, since a QByteArray built from the bare
// literal would stop after "abc". The two bad names come with an acceptable password, so the
// refusal can only be about the name.
INSTANTIATE_TEST_SUITE_P(
    Casos, CreateAdminCommand,
    ::testing::Values(
        Criacao{"thirty_characters", QStringLiteral("Administradora"), QByteArray(30, 'a'), QString()},
        Criacao{"thirty_one_characters", QStringLiteral("Administradora"), QByteArray(31, 'a'),
                QStringLiteral("A senha pode ter no máximo 30 caracteres.")},
        Criacao{"seventy_two_characters", QStringLiteral("Administradora"), QByteArray(72, 'a'),
                QStringLiteral("A senha pode ter no máximo 30 caracteres.")},
        Criacao{"a_nul", QStringLiteral("Administradora"), QByteArray("abc\0def", 7),
                QStringLiteral("A senha não pode ter caracteres de controle, como tabulação ou quebra de linha.")},
        Criacao{"a_line_break_in_the_name", QStringLiteral("Admin\nistradora"), QByteArray("segredo"),
                QStringLiteral("o nome do administrador não pode ter quebras de linha nem caracteres de controle")},
        Criacao{"a_tab_in_the_name", QStringLiteral("Admin\tistradora"), QByteArray("segredo"),
                QStringLiteral("o nome do administrador não pode ter quebras de linha nem caracteres de controle")}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(AdminTest, demo_adds_valid_servants_once) {
  ASSERT_TRUE(admin::loadDemo(*session));
  // The second call must report that it added nothing, which is what makes loading the demo twice
  // harmless to the counts below.
  EXPECT_FALSE(admin::loadDemo(*session));
  EXPECT_GE(scalar(QStringLiteral("select count(*) from servidores")).toInt(), 30);
  EXPECT_GE(scalar(QStringLiteral("select count(*) from tipo_docs where nome in ('RG','CPF','CTPS')")).toInt(), 3);
  // At least one servant has today as birthday, whatever day the test runs, so the demo dates have
  // to be worked out from the current date and not fixed.
  EXPECT_GE(scalar(QStringLiteral("select count(*) from servidores where extract(month from datanasc) = extract(month from current_date)\n"
                                  "and extract(day from datanasc) = extract(day from current_date)")).toInt(),
            1);
  EXPECT_EQ(scalar(QStringLiteral("select count(distinct efetivo_simnao) from servidores")).toInt(), 2);
  // Names in capitals without accents, as the searches find them; short names without a trailing blank.
  const auto nomes = sql(QStringLiteral("select nome from secretaria union all select nome from setor\n"
                                        "union all select nome from cargo union all select nome from tipo_docs\n"
                                        "union all select nome from servidores union all select apelido from servidores"));
  // Keeps the loop below from passing on too few rows. 30 servants already give 60 through nome
  // and apelido, so more than 60 also needs names from the other tables.
  ASSERT_GT(nomes.rowCount(), 60);
  for (int i = 0; i < nomes.rowCount(); ++i) {
    const QString nome = nomes.value(i, 0).toString();
    // The pattern wants words of capitals, digits or slashes with one blank between them. It
    // therefore refuses an empty name, a blank at either end, a double blank, small letters and
    // accents.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9/]+( [A-Z0-9/]+)*$")).match(nome).hasMatch()) << nome.toStdString();
  }
  // Every CPF carries correct check digits.
  const auto r = sql(QStringLiteral("select cnpjcpf from servidores"));
  for (int i = 0; i < r.rowCount(); ++i) {
    QString d = r.value(i, 0).toString();
    d.remove(QLatin1Char('.')).remove(QLatin1Char('-'));
    ASSERT_EQ(d.size(), 11);
    // n is both the position of the check digit and the number of digits before it, weighted from
    // n + 1 down to 2. For 111444777 the first sum is 162, and 1620 % 11 gives 3; with that 3
    // appended the second sum is 204, and 2040 % 11 gives 5, so the number ends in 35.
    for (int n : {9, 10}) {
      int sum = 0;
      for (int k = 0; k < n; ++k) sum += d[k].digitValue() * (n + 1 - k);
      // The last % 10 turns a remainder of 10 into 0, because a check digit has one place only.
      const int check = (sum * 10) % 11 % 10;
      EXPECT_EQ(d[n].digitValue(), check) << d.toStdString();
    }
  }
}

TEST(AdminCommand, errors_are_one_line_and_non_zero) {
  const QString tool = QStringLiteral(VELORIN_ADMIN_PATH);
  QProcess p;
  // The connection is meant to fail, so no cluster is needed. connect_timeout=2 keeps the attempt
  // well inside the 20 seconds the test waits.
  p.start(tool, {QStringLiteral("--conninfo"), QStringLiteral("host=127.0.0.1 port=1 dbname=x connect_timeout=2"),
                 QStringLiteral("init")});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_NE(p.exitCode(), 0);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(err.startsWith(QStringLiteral("velorin-admin: "))) << err.toStdString();
  // Trimming removes the line end that closes the message, so a line feed still present would mean
  // a second line.
  EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0) << err.toStdString();

  p.start(tool, {QStringLiteral("frobnicate")});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_NE(p.exitCode(), 0);
}

// Without --conninfo the tool reads Velorin.ini beside itself, as the program does: a copy of
// it in a folder of the test's own, with the settings file there.
TEST(AdminCommand, takes_the_server_list_of_velorin_ini_and_names_its_tls_setting_when_it_fails) {
  VELORIN_REQUIRE_CLUSTER();
  const auto& cluster = velorin::test::TestCluster::get();
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QString tool = pasta.filePath(QStringLiteral("velorin-admin"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VELORIN_ADMIN_PATH), tool));
  // Runs the copied tool once with the given [Sessao] lines, returns its exit code and puts its
  // error text in *erro. Truncate discards the settings of the previous run, and the file is
  // closed before the start so that the child reads it complete. The checks inside are EXPECT
  // because ASSERT returns without a value, which a lambda returning int cannot do.
  const auto rodar = [&](const QByteArray& sessao, QString* erro) {
    QFile ini(pasta.filePath(QStringLiteral("Velorin.ini")));
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Sessao]\n" + sessao);
    ini.close();
    QProcess p;
    p.start(tool, {QStringLiteral("init")});
    EXPECT_TRUE(p.waitForFinished(20000));
    *erro = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
  };
  int fechada = 0;
  {
    // Listening without a port number lets the system choose a free one. The block ends the
    // listener, which leaves fechada as a port where a connection should be refused.
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
    fechada = s.serverPort();
  }

  TestDatabase empty(true);
  QString erro;
  // Hosts and ports are paired by position: the same host first with the closed port, then with
  // the cluster's. Exit code 0 therefore means the tool moved on to the second entry after the
  // first failed.
  EXPECT_EQ(rodar(QStringLiteral("Host=%1,%1\nPort=%2,%3\nDatabase=%4\nUser=%5\nSslMode=disable\n")
                      .arg(cluster.host)
                      .arg(fechada)
                      .arg(cluster.port)
                      .arg(empty.name(), cluster.user)
                      .toUtf8(),
                  &erro),
            0)
      << erro.toStdString();
  // Finding the five reports here proves that the schema went into the database named in the
  // settings file.
  EXPECT_EQ(empty.connect()->exec(QStringLiteral("select count(*) from relatorios")).value(0, 0).toInt(), 5);

  // Same database, now with only the working port, so the list plays no part and SslMode=require
  // is what makes it fail. This relies on the test cluster not accepting TLS.
  EXPECT_NE(rodar(QStringLiteral("Host=%1\nPort=%2\nDatabase=%3\nUser=%4\nSslMode=require\n")
                      .arg(cluster.host)
                      .arg(cluster.port)
                      .arg(empty.name(), cluster.user)
                      .toUtf8(),
                  &erro),
            0);
  // Compared untrimmed, with its closing line feed, so any extra output from the tool or the
  // database library would fail the test.
  EXPECT_EQ(erro, QStringLiteral("velorin-admin: O servidor %1 (porta %2) não aceita conexões com TLS, que o modo "
                                 "require (SslMode em [Sessao]) exige.\n")
                      .arg(cluster.host)
                      .arg(cluster.port));
}

}  // namespace
