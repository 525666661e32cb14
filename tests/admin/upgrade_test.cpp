/*
 * Tests that upgrading an older database gives the same schema as a fresh init and keeps the
 * stored rows, by comparing catalog text and row digests taken before and after. They also cover
 * statements of the older program on the upgraded schema, and databases the upgrade must refuse
 * without touching them. The last test runs the command-line tool as a separate process and checks
 * its messages and exit codes. The order within a test matters: the older schema comes first, then
 * data, then the snapshot, and then the upgrade.
 */
#include "admin.h"
#include "admin/esquema.h"
#include "access/passwords.h"
#include "support/testdb.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using velorin::db::DbError;
using velorin::db::Param;
using velorin::db::Session;
using velorin::test::TestDatabase;
namespace admin = velorin::admin;
namespace test = velorin::test;

int scalarInt(Session& s, const QString& sql) { return s.exec(sql).value(0, 0).toInt(); }

// A database as the previous version left it in use: the demo data, an administrator, filed
// documents with their bytes, notes.
void usaComoAntes(Session& s) {
  // 4 is the lowest cost bcrypt accepts, which keeps password hashing quick in the tests.
  velorin::access::setBcryptCost(4);
  ASSERT_TRUE(admin::loadDemo(s));
  // Runs before the documents are filed, so the administrator gets one as well. The returned code
  // is the servant that the note below belongs to.
  const int adm = admin::createAdmin(s, QStringLiteral("ADMINISTRADORA"), QStringLiteral("SENHA"));
  // Files one document for each servant, with bytes that depend on the code: servant 7 gets
  // '%PDF-1.4 7'. Contents swapped between two servants would therefore change the digest of docs.
  s.exec(QStringLiteral("insert into docs (idsvr, nome, doc, ext, idtipo, n_corredor, n_pasta, n_prateleira)\n"
                        "select codigo, 'RG', convert_to('%PDF-1.4 ' || codigo, 'UTF8'), '.pdf', 1, '1', '2', '3'\n"
                        "from servidores"));
  s.exec(QStringLiteral("insert into servidor_historico (idserv, texto, hora) values (:s, 'Posse em 02/01/2020', localtime)"),
         {{QStringLiteral("S"), Param::integer(adm)}});
}

class AdminUpgrade : public ::testing::Test {
 protected:
  void SetUp() override { VELORIN_REQUIRE_CLUSTER(); }
};

TEST_F(AdminUpgrade, brings_the_previous_schema_to_what_init_creates_keeping_every_row) {
  // Built with true, the database comes without the Velorin schema, as the initDatabase() call
  // further down shows by answering Created. The default form, used for futuro below, already has
  // the tables.
  TestDatabase anterior(true);
  auto s = anterior.connect();
  test::criaEsquemaAnterior(*s);
  usaComoAntes(*s);
  ASSERT_EQ(admin::schemaVersion(*s), 1);
  // Must be taken before the upgrade: the selects saved here name the old columns, and that is
  // what lets the later digests ignore validade.
  const test::Linhas antes = test::linhas(*s);
  // Positions follow kTabelas in esquema.cpp. The lower bounds keep the digest comparison from
  // passing on nearly empty tables.
  ASSERT_GT(antes.contagens.at(4), 30);  // servants
  ASSERT_GT(antes.contagens.at(5), 30);  // documents

  const admin::UpgradeOutcome o = admin::upgradeDatabase(*s);
  EXPECT_EQ(o.from, 1);
  EXPECT_EQ(o.to, admin::kSchemaVersion);
  EXPECT_EQ(o.reportRowsAdded, 2) << "the data-subject report and the documents about to expire";
  EXPECT_EQ(scalarInt(*s, QStringLiteral("select count(*) from relatorios where codigo in (4, 5) and length(arquivo) > 0")), 2);
  EXPECT_TRUE(o.changed());
  EXPECT_EQ(admin::schemaVersion(*s), admin::kSchemaVersion);
  // Every row as it was, over the columns it had (beside the template rows added); the new column
  // empty.
  test::Linhas mantidas = antes;
  // The upgrade adds reports 4 and 5, which would change the count and md5 for relatorios. Its
  // select therefore becomes "select ... from relatorios where codigo <= 3", while the other
  // tables are compared whole.
  for (QString& select : mantidas.colunas)
    if (select.endsWith(QStringLiteral(" from relatorios"))) select += QStringLiteral(" where codigo <= 3");
  EXPECT_EQ(test::digestos(*s, mantidas), antes.digestos);
  EXPECT_EQ(scalarInt(*s, QStringLiteral("select count(*) from docs where validade is not null")), 0);
  // Upgrading wrote nothing about the rows it kept; the rows it added are told as added.
  EXPECT_EQ(scalarInt(*s, QStringLiteral("select count(*) from auditoria.eventos where tabela <> 'relatorios'")), 0);
  EXPECT_EQ(scalarInt(*s, QStringLiteral("select count(*) from auditoria.eventos where tabela = 'relatorios'"
                                         " and acao = 'insert' and chave in (4, 5)")),
            2);

  // The same schema as init makes on an empty database, owners, rights and triggers included.
  TestDatabase novo(true);
  auto n = novo.connect();
  ASSERT_EQ(admin::initDatabase(*n), admin::InitOutcome::Created);
  const QString atual = test::catalogo(*n);
  // Compared as std::string because GoogleTest prints those readably, and shows multi-line ones as
  // a diff.
  EXPECT_EQ(test::catalogo(*s).toStdString(), atual.toStdString());

  // A second run finds nothing to do and changes nothing.
  const admin::UpgradeOutcome de_novo = admin::upgradeDatabase(*s);
  EXPECT_EQ(de_novo.from, admin::kSchemaVersion);
  EXPECT_FALSE(de_novo.changed());
  EXPECT_EQ(test::catalogo(*s).toStdString(), atual.toStdString());
  EXPECT_EQ(test::digestos(*s, mantidas), antes.digestos);
  // A repeated upgrade must not add another version row.
  EXPECT_EQ(scalarInt(*s, QStringLiteral("select count(*) from velorin_versao")), 1);

  // And upgrading what init made changes nothing either.
  EXPECT_FALSE(admin::upgradeDatabase(*n).changed());
  EXPECT_EQ(test::catalogo(*n).toStdString(), atual.toStdString());
}

// What the program of the previous version sends keeps working on the upgraded database: rows
// written without the new column, and without a clerk, which the trail records all the same.
TEST_F(AdminUpgrade, the_previous_programs_statements_keep_working) {
  TestDatabase anterior(true);
  auto s = anterior.connect();
  test::criaEsquemaAnterior(*s);
  admin::upgradeDatabase(*s);
  const int sv = s->exec(QStringLiteral("insert into servidores (nome) values ('A') returning codigo")).value(0, 0).toInt();
  // The C++ literal '\\x00' reaches the server as '\x00', the hex form of a bytea holding a single
  // zero byte.
  const int doc = s->exec(QStringLiteral("insert into docs (idsvr, nome, doc, ext) values (:s, 'RG', '\\x00', '.pdf')\n"
                                         "returning idgeral"),
                          {{QStringLiteral("S"), Param::integer(sv)}})
                      .value(0, 0)
                      .toInt();
  EXPECT_EQ(s->exec(QStringLiteral("select * from docs where idgeral = :d"), {{QStringLiteral("D"), Param::integer(doc)}})
                .rowCount(),
            1);
  EXPECT_EQ(scalarInt(*s, QStringLiteral("select count(*) from auditoria.eventos where usuario is null and acao = 'insert'"
                                         " and tabela in ('servidores', 'docs')")),
            2);
}

// The first three cases lack some or all of the tables; the last has them but carries a higher
// version. For the three, the catalog text before and after shows that nothing was created on the
// way to the refusal.
TEST_F(AdminUpgrade, refuses_what_is_not_a_velorin_database_and_a_newer_schema_changing_nothing) {
  struct Caso {
    const char* nome;
    const char* preparo;  // on an empty database
    // Just a prefix is compared. The empty database also checks how the list of missing tables
    // begins; the partial one already has secretaria, so its expected text stops before the list.
    const char* erro;     // the start of the refusal
  };
  const Caso casos[] = {
      {"empty", "", "o banco de dados não tem o esquema do Velorin (faltam: secretaria, setor"},
      {"foreign", "create table clientes (id int)", "o banco de dados não tem o esquema do Velorin"},
      {"partial", "create table secretaria (codigo int)", "o banco de dados não tem o esquema do Velorin"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TestDatabase banco(true);
    auto s = banco.connect();
    if (*c.preparo) s->exec(QString::fromUtf8(c.preparo));
    const QString antes = test::catalogo(*s);
    try {
      admin::upgradeDatabase(*s);
      // Reached when upgradeDatabase() returns without throwing, which would otherwise let the
      // case pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
      EXPECT_TRUE(e.serverText().startsWith(QString::fromUtf8(c.erro))) << e.serverText().toStdString();
      EXPECT_TRUE(e.serverText().endsWith(QStringLiteral("nada foi alterado"))) << e.serverText().toStdString();
    }
    EXPECT_EQ(test::catalogo(*s), antes);
  }

  TestDatabase futuro;
  auto s = futuro.connect();
  s->exec(QStringLiteral("insert into velorin_versao (versao) values (%1)").arg(admin::kSchemaVersion + 1));
  const int relatorios = scalarInt(*s, QStringLiteral("select count(*) from relatorios"));
  // The missing report row is a probe. An upgrade that filled in templates before looking at the
  // version would bring the count back to relatorios, so relatorios - 1 at the end proves it
  // stopped first.
  s->exec(QStringLiteral("delete from relatorios where codigo = 3"));
  try {
    admin::upgradeDatabase(*s);
    ADD_FAILURE() << "accepted";
  } catch (const DbError& e) {
    EXPECT_EQ(e.serverText(), QStringLiteral("o banco de dados está na versão %1 do esquema, mais nova que a desta "
                                             "ferramenta (%2); nada foi alterado")
                                  .arg(admin::kSchemaVersion + 1)
                                  .arg(admin::kSchemaVersion));
  }
  EXPECT_EQ(scalarInt(*s, QStringLiteral("select count(*) from relatorios")), relatorios - 1);
}

// The commands as the administrator runs them: each says what it did, once.
TEST_F(AdminUpgrade, the_commands_say_what_they_did) {
  TestDatabase anterior(true);
  {
    // The inner scope closes this session before the tool connects to the same database.
    auto s = anterior.connect();
    test::criaEsquemaAnterior(*s);
    // Leaves a gap so that init has a report row to create and says so.
    s->exec(QStringLiteral("delete from relatorios where codigo = 2"));
  }
  const auto& cluster = test::TestCluster::get();
  const QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                               .arg(cluster.host)
                               .arg(cluster.port)
                               .arg(cluster.user, anterior.name());
  // Returns standard output followed by standard error, whatever order they were written in, so
  // the expected texts cover both streams. The exit code comes back through codigo.
  const auto rodar = [&](const QString& comando, int* codigo) {
    QProcess p;
    p.start(QStringLiteral(VELORIN_ADMIN_PATH), {QStringLiteral("--conninfo"), conninfo, comando});
    EXPECT_TRUE(p.waitForFinished(60000));
    *codigo = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  };
  int codigo = -1;
  // The version numbers are spelled out in these texts, so a new kSchemaVersion means changing
  // them here too.
  EXPECT_EQ(rodar(QStringLiteral("init"), &codigo),
            QStringLiteral("o esquema já existia; linhas de relatório que faltavam foram criadas\n"
                           "o banco está na versão 1 do esquema: velorin-admin upgrade o leva à versão 2\n"));
  EXPECT_EQ(codigo, 0);
  auto s = anterior.connect();
  // init has just filled the gap, so the row is removed again for upgrade to report one as well.
  s->exec(QStringLiteral("delete from relatorios where codigo = 2"));
  EXPECT_EQ(rodar(QStringLiteral("upgrade"), &codigo),
            QStringLiteral("esquema atualizado da versão 1 para a 2\nlinhas de relatório que faltavam foram criadas\n"));
  EXPECT_EQ(codigo, 0);
  EXPECT_EQ(rodar(QStringLiteral("upgrade"), &codigo), QStringLiteral("o esquema já está na versão 2; nada foi alterado\n"));
  EXPECT_EQ(codigo, 0);
  EXPECT_EQ(rodar(QStringLiteral("init"), &codigo), QStringLiteral("o esquema já existe; nada foi alterado\n"));

  TestDatabase vazio(true);
  QProcess p;
  // Swaps the database name inside the connection string, leaving host, port and user as they
  // were.
  p.start(QStringLiteral(VELORIN_ADMIN_PATH),
          {QStringLiteral("--conninfo"), QString(conninfo).replace(anterior.name(), vazio.name()), QStringLiteral("upgrade")});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_NE(p.exitCode(), 0);
  const QString erro = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(erro.startsWith(QStringLiteral("velorin-admin: o banco de dados não tem o esquema do Velorin"))) << erro.toStdString();
  // A single line break means the refusal is one line, with no usage text or second message after
  // it.
  EXPECT_EQ(erro.count(QLatin1Char('\n')), 1);
}

}  // namespace
