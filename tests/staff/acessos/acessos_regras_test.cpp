// The rights rows the rights page edits, without a window: read by screen and user, created once
// when missing, the lowest code where rows were made twice, written with their twins, and two
// workstations creating the same row at once.
#include "platform/db/dataset.h"
#include "staff/acessos/UservidorAcessosRegras.h"
#include "support/modal_helper.h"
#include "support/testdb.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QStringList>

#include <memory>
#include <thread>

namespace {

using namespace velorin;
using db::Dataset;
using db::Param;

class RegrasAcessos : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    beto = servidor(QStringLiteral("BETO"));
    outro = servidor(QStringLiteral("OUTRO"));
    sqlAcessos = std::make_unique<Dataset>(*session);
  }
  void TearDown() override {
    sqlAcessos.reset();
    DbTest::TearDown();
  }

  int servidor(const QString& nome) {
    return scalar(QStringLiteral("insert into servidores (nome) values (:n) returning codigo"), {{"n", Param::text(nome)}})
        .toInt();
  }
  // A row made outside the program, with its rights as SQL literals; its code.
  int linha(int usuario, const QString& tela, const QString& colunas = {}, const QString& valores = {}) {
    const QString extra = colunas.isEmpty() ? QString() : QStringLiteral(", ") + colunas;
    const QString literais = valores.isEmpty() ? QString() : QStringLiteral(", ") + valores;
    return scalar(QStringLiteral("insert into acessos (idfunc, idform%1) values (:u, :f%2) returning codigo").arg(extra, literais),
                  {{"u", Param::integer(usuario)}, {"f", Param::text(tela)}})
        .toInt();
  }
  int linhas(int usuario, const QString& tela) {
    return scalar(QStringLiteral("select count(*) from acessos where idfunc=:u and idform=:f"),
                  {{"u", Param::integer(usuario)}, {"f", Param::text(tela)}})
        .toInt();
  }
  // The rights of a row as text, in the order of the table, "-" for NULL.
  QString direitos(int codigo) {
    return scalar(QStringLiteral("select concat_ws(' ', coalesce(abrir::text, '-'), coalesce(novo::text, '-'), "
                                 "coalesce(alterar::text, '-'), coalesce(excluir::text, '-'), coalesce(cancelar::text, '-'), "
                                 "coalesce(permissoes::text, '-'), coalesce(consulta::text, '-'), "
                                 "coalesce(relatorio::text, '-')) from acessos where codigo=:c"),
                  {{"c", Param::integer(codigo)}})
        .toString();
  }

  int beto = 0;
  int outro = 0;
  std::unique_ptr<Dataset> sqlAcessos;
};

TEST_F(RegrasAcessos, a_missing_row_is_created_once_with_no_right_and_read_as_stored) {
  const int deOutro = linha(outro, QStringLiteral("frmsecretaria"), QStringLiteral("abrir"), QStringLiteral("true"));
  const int deOutraTela = linha(beto, QStringLiteral("frmSetor"), QStringLiteral("abrir"), QStringLiteral("true"));
  ASSERT_EQ(linhas(beto, QStringLiteral("frmsecretaria")), 0);

  staff::AbreAcessos(*sqlAcessos, QStringLiteral("frmsecretaria"), beto);
  ASSERT_EQ(linhas(beto, QStringLiteral("frmsecretaria")), 1);
  ASSERT_EQ(sqlAcessos->rowCount(), 1);
  EXPECT_EQ(sqlAcessos->state(), Dataset::State::Browsing);
  const int codigo = sqlAcessos->value(QStringLiteral("codigo")).toInt();
  EXPECT_GT(codigo, deOutraTela) << "the code the database assigned";
  EXPECT_EQ(sqlAcessos->value(QStringLiteral("idform")).toString(), QStringLiteral("frmsecretaria"));
  EXPECT_EQ(sqlAcessos->value(QStringLiteral("idfunc")).toInt(), beto);
  EXPECT_EQ(direitos(codigo), QStringLiteral("- - - - - - - -")) << "every right left unset";

  // Again, with a tick not saved: the row is read again, nothing created, the tick dropped.
  sqlAcessos->setValue(QStringLiteral("abrir"), true);
  staff::AbreAcessos(*sqlAcessos, QStringLiteral("frmsecretaria"), beto);
  EXPECT_EQ(linhas(beto, QStringLiteral("frmsecretaria")), 1);
  EXPECT_EQ(sqlAcessos->state(), Dataset::State::Browsing);
  EXPECT_TRUE(sqlAcessos->isNull(QStringLiteral("abrir")));
  EXPECT_FALSE(staff::CriaAcessos(*session, QStringLiteral("frmsecretaria"), beto));

  // The screen name is kept letter for letter: another case is another screen.
  staff::AbreAcessos(*sqlAcessos, QStringLiteral("frmSecretaria"), beto);
  EXPECT_EQ(linhas(beto, QStringLiteral("frmsecretaria")), 1);
  EXPECT_EQ(linhas(beto, QStringLiteral("frmSecretaria")), 1);
  EXPECT_EQ(direitos(deOutro), QStringLiteral("true - - - - - - -"));
  EXPECT_EQ(direitos(deOutraTela), QStringLiteral("true - - - - - - -"));
  EXPECT_EQ(linhas(outro, QStringLiteral("frmSecretaria")), 0);
}

// Rows made twice outside the program: the page edits the first one made, and a save gives the
// others the same rights, so that a right withdrawn is withdrawn for the check too.
TEST_F(RegrasAcessos, of_two_rows_the_lowest_code_is_edited_and_the_other_follows_it_at_a_save) {
  const int primeira = linha(beto, QStringLiteral("frmCargo"), QStringLiteral("abrir, cancelar"), QStringLiteral("false, true"));
  const int segunda = linha(beto, QStringLiteral("frmCargo"), QStringLiteral("abrir, excluir, relatorio"),
                            QStringLiteral("true, true, true"));
  const int outraTela = linha(beto, QStringLiteral("frmSetor"), QStringLiteral("abrir"), QStringLiteral("true"));
  staff::AbreAcessos(*sqlAcessos, QStringLiteral("frmCargo"), beto);
  ASSERT_EQ(sqlAcessos->value(QStringLiteral("codigo")).toInt(), primeira);
  EXPECT_FALSE(sqlAcessos->value(QStringLiteral("abrir")).toBool());

  sqlAcessos->setValue(QStringLiteral("consulta"), true);
  staff::GravaAcessos(*sqlAcessos);
  EXPECT_EQ(sqlAcessos->state(), Dataset::State::Browsing);
  // abrir novo alterar excluir cancelar permissoes consulta relatorio
  EXPECT_EQ(direitos(primeira), QStringLiteral("false - - - true - true -"));
  EXPECT_EQ(direitos(segunda), QStringLiteral("false - - - - - true true")) << "cancelar and relatorio as they were";
  EXPECT_EQ(direitos(outraTela), QStringLiteral("true - - - - - - -"));
  EXPECT_EQ(linhas(beto, QStringLiteral("frmCargo")), 2) << "no row is deleted";

  // Nothing being edited: nothing written.
  sql(QStringLiteral("update acessos set novo=true where codigo=:c"), {{"c", Param::integer(segunda)}});
  staff::GravaAcessos(*sqlAcessos);
  EXPECT_EQ(direitos(segunda), QStringLiteral("false true - - - - true true"));
}

TEST_F(RegrasAcessos, a_twin_the_database_refuses_leaves_both_rows_as_they_were_and_the_tick_to_be_saved) {
  const int primeira = linha(beto, QStringLiteral("frmCargo"));
  const int segunda = linha(beto, QStringLiteral("frmCargo"));
  sql(QStringLiteral("create function recusa() returns trigger language plpgsql as "
                     "$$ begin raise exception 'linha protegida'; end $$"));
  sql(QStringLiteral("create trigger protege before update on acessos for each row when (old.codigo = %1) "
                     "execute function recusa()")
          .arg(segunda));
  staff::AbreAcessos(*sqlAcessos, QStringLiteral("frmCargo"), beto);
  ASSERT_EQ(sqlAcessos->value(QStringLiteral("codigo")).toInt(), primeira);
  sqlAcessos->setValue(QStringLiteral("abrir"), true);

  EXPECT_THROW(staff::GravaAcessos(*sqlAcessos), db::DbError);
  EXPECT_EQ(direitos(primeira), QStringLiteral("- - - - - - - -")) << "the row is not written without its twin";
  EXPECT_EQ(direitos(segunda), QStringLiteral("- - - - - - - -"));
  EXPECT_EQ(sqlAcessos->state(), Dataset::State::Editing) << "the tick is still to be saved";
  EXPECT_TRUE(sqlAcessos->value(QStringLiteral("abrir")).toBool());
  EXPECT_EQ(PQtransactionStatus(session->handle()), PQTRANS_IDLE) << "no transaction left open";

  sql(QStringLiteral("drop trigger protege on acessos"));
  staff::GravaAcessos(*sqlAcessos);
  EXPECT_EQ(direitos(primeira), QStringLiteral("true - - - - - - -"));
  EXPECT_EQ(direitos(segunda), QStringLiteral("true - - - - - - -"));
}

// Two administrators opening the same user's screen for the first time at the same moment. The
// other workstation's insert is held inside its transaction for a second, and this one looks in
// the meantime: it waits for the other's row and finds it.
TEST_F(RegrasAcessos, two_workstations_creating_the_same_row_at_once_make_one) {
  sql(QStringLiteral("create function devagar() returns trigger language plpgsql as $$ begin "
                     "if current_setting('application_name') = 'outro posto' then perform pg_sleep(1); end if; "
                     "return new; end $$"));
  sql(QStringLiteral("create trigger devagar before insert on acessos for each row execute function devagar()"));
  bool criouOutro = false;
  QString erroOutro;
  std::thread outroPosto([&] {
    try {
      std::unique_ptr<db::Session> s = database->connect();
      s->exec(QStringLiteral("set application_name = 'outro posto'"));
      criouOutro = staff::CriaAcessos(*s, QStringLiteral("frmCargo"), beto);
    } catch (const db::DbError& e) {
      erroOutro = e.serverText();
    }
  });
  const bool segurando = test::waitFor([&] {
    return scalar(QStringLiteral("select count(*) from pg_stat_activity "
                                 "where application_name='outro posto' and wait_event='PgSleep'"))
               .toInt() == 1;
  });
  EXPECT_TRUE(segurando) << "the other workstation is inside its insert";
  const bool criouEste = segurando && staff::CriaAcessos(*session, QStringLiteral("frmCargo"), beto);
  outroPosto.join();
  ASSERT_TRUE(erroOutro.isEmpty()) << erroOutro.toStdString();
  EXPECT_TRUE(criouOutro);
  EXPECT_FALSE(criouEste);
  EXPECT_EQ(linhas(beto, QStringLiteral("frmCargo")), 1);
  // Nothing is held afterwards: another user's row is made at once.
  EXPECT_TRUE(staff::CriaAcessos(*session, QStringLiteral("frmCargo"), outro));
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_locks where locktype='advisory'"
                                  " and database = (select oid from pg_database where datname = current_database())")).toInt(), 0);
}

TEST_F(RegrasAcessos, a_refused_creation_leaves_no_row_no_transaction_and_the_dataset_closed) {
  sql(QStringLiteral("create function recusa() returns trigger language plpgsql as $$ begin "
                     "raise exception 'recusado pelo servidor'; end $$"));
  sql(QStringLiteral("create trigger recusa before insert on acessos for each row execute function recusa()"));
  try {
    staff::AbreAcessos(*sqlAcessos, QStringLiteral("frmtipodoc"), beto);
    ADD_FAILURE() << "the refusal reaches the caller";
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.serverText().contains(QStringLiteral("recusado pelo servidor"))) << e.serverText().toStdString();
  }
  EXPECT_FALSE(sqlAcessos->isOpen()) << "an empty result would take a tick as a row without its user";
  sql(QStringLiteral("drop trigger recusa on acessos"));
  EXPECT_EQ(session->exec(QStringLiteral("select 1")).rowCount(), 1) << "no transaction left aborted";
  EXPECT_EQ(linhas(beto, QStringLiteral("frmtipodoc")), 0);
  staff::AbreAcessos(*sqlAcessos, QStringLiteral("frmtipodoc"), beto);
  EXPECT_EQ(linhas(beto, QStringLiteral("frmtipodoc")), 1);
}

}  // namespace
