#include "access/passwords.h"
#include "admin.h"
#include "support/testdb.h"

#include <QProcess>
#include <QRegularExpression>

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
  EXPECT_EQ(admin::initDatabase(*s), admin::InitOutcome::Created);
  EXPECT_EQ(s->exec(QStringLiteral("select count(*) from relatorios")).value(0, 0).toInt(), 3);
  EXPECT_EQ(admin::initDatabase(*s), admin::InitOutcome::AlreadyCreated);
  s->exec(QStringLiteral("delete from relatorios where codigo = 2"));
  EXPECT_EQ(admin::initDatabase(*s), admin::InitOutcome::RowsAdded);

  TestDatabase foreign(true);
  auto f = foreign.connect();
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
  void SetUp() override {
    DbTest::SetUp();
    velorin::access::setBcryptCost(4);
  }
};

TEST_F(AdminTest, create_admin_stores_hash_of_upper_cased_password_and_all_rights) {
  const int codigo = admin::createAdmin(*session, QStringLiteral("Maria da Conceição Administradora"), QStringLiteral("s3nhá"));
  ASSERT_GT(codigo, 0);
  const auto r = sql(QStringLiteral("select nome, apelido, senha from servidores where codigo=:c"), {{"c", Param::integer(codigo)}});
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("Maria da Conceição Administradora"));
  EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("Maria da Concei"));
  const QString stored = r.value(0, 2).toString();
  EXPECT_TRUE(velorin::access::isPasswordHash(stored));
  EXPECT_TRUE(velorin::access::verifyPassword(QStringLiteral("S3NHÁ"), stored));
  EXPECT_FALSE(velorin::access::verifyPassword(QStringLiteral("s3nhá"), stored));
  const auto rights = sql(QStringLiteral("select count(*) from acessos where idfunc=:c and abrir and novo and alterar\n"
                                         "and excluir and consulta and permissoes"),
                          {{"c", Param::integer(codigo)}});
  EXPECT_EQ(rights.value(0, 0).toInt(), 5);
}

TEST_F(AdminTest, create_admin_refuses_bad_input_and_writes_nothing) {
  EXPECT_THROW(admin::createAdmin(*session, QStringLiteral("  "), QStringLiteral("x")), std::invalid_argument);
  EXPECT_THROW(admin::createAdmin(*session, QStringLiteral("Admin"), QString()), std::invalid_argument);
  EXPECT_THROW(admin::createAdmin(*session, QStringLiteral("Admin"), QString(37, QChar(0x00C7))), std::invalid_argument);
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from servidores")).toInt(), 0);
}

TEST_F(AdminTest, demo_adds_valid_servants_once) {
  ASSERT_TRUE(admin::loadDemo(*session));
  EXPECT_FALSE(admin::loadDemo(*session));
  EXPECT_GE(scalar(QStringLiteral("select count(*) from servidores")).toInt(), 30);
  EXPECT_GE(scalar(QStringLiteral("select count(*) from tipo_docs where nome in ('RG','CPF','CTPS')")).toInt(), 3);
  EXPECT_GE(scalar(QStringLiteral("select count(*) from servidores where extract(month from datanasc) = extract(month from current_date)\n"
                                  "and extract(day from datanasc) = extract(day from current_date)")).toInt(),
            1);
  EXPECT_EQ(scalar(QStringLiteral("select count(distinct efetivo_simnao) from servidores")).toInt(), 2);
  // Names in capitals without accents, as the searches find them; short names without a trailing blank.
  const auto nomes = sql(QStringLiteral("select nome from secretaria union all select nome from setor\n"
                                        "union all select nome from cargo union all select nome from tipo_docs\n"
                                        "union all select nome from servidores union all select apelido from servidores"));
  ASSERT_GT(nomes.rowCount(), 60);
  for (int i = 0; i < nomes.rowCount(); ++i) {
    const QString nome = nomes.value(i, 0).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9/]+( [A-Z0-9/]+)*$")).match(nome).hasMatch()) << nome.toStdString();
  }
  // Every CPF carries correct check digits.
  const auto r = sql(QStringLiteral("select cnpjcpf from servidores"));
  for (int i = 0; i < r.rowCount(); ++i) {
    QString d = r.value(i, 0).toString();
    d.remove(QLatin1Char('.')).remove(QLatin1Char('-'));
    ASSERT_EQ(d.size(), 11);
    for (int n : {9, 10}) {
      int sum = 0;
      for (int k = 0; k < n; ++k) sum += d[k].digitValue() * (n + 1 - k);
      const int check = (sum * 10) % 11 % 10;
      EXPECT_EQ(d[n].digitValue(), check) << d.toStdString();
    }
  }
}

TEST(AdminCommand, errors_are_one_line_and_non_zero) {
  const QString tool = QStringLiteral(VELORIN_ADMIN_PATH);
  QProcess p;
  p.start(tool, {QStringLiteral("--conninfo"), QStringLiteral("host=127.0.0.1 port=1 dbname=x connect_timeout=2"),
                 QStringLiteral("init")});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_NE(p.exitCode(), 0);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(err.startsWith(QStringLiteral("velorin-admin: "))) << err.toStdString();
  EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0) << err.toStdString();

  p.start(tool, {QStringLiteral("frobnicate")});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_NE(p.exitCode(), 0);
}

}  // namespace
