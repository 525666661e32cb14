/*
 * Checks how access rights are looked up and enforced against a database. A row in acessos ties a
 * user and a screen name to boolean action columns; VerificaAcesso answers for the user in
 * core::DadosUsuario.Codigo, and core::Permite answers the same question but shows a message when
 * it refuses. The tests write rows or change the user's record and then ask again, since both are
 * read afresh at a check. A missing right gives false, whereas an unknown action throws DbError.
 */
#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "support/mensagem_recorder.h"
#include "support/modules.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using velorin::db::DbError;
using velorin::db::Param;
using namespace velorin;

class VerificaAcessoTest : public test::ModulesTest {
 protected:
  // A skip raised in the base SetUp only returns from that function, so this one carries on and
  // has to test IsSkipped() before it touches the database. Codigo is the session user the checks
  // read, so it must be set before a test asks for a right.
  void SetUp() override {
    ModulesTest::SetUp();
    if (IsSkipped()) return;
    usuario = novoUsuario(QStringLiteral("Ana"));
    core::DadosUsuario.Codigo = usuario;
  }
  // Column names cannot be bound as parameters, so the two lists are spliced into the statement
  // while user and screen are bound. "abrir, excluir" with "true, false" gives "(idfunc, idform,
  // abrir, excluir) values (:u, :f, true, false)". Both lists must agree in length and order, and
  // the values are SQL literals, which is how a test can write null.
  void grant(int idfunc, const QString& form, const QString& columns, const QString& values) {
    sql(QStringLiteral("insert into acessos (idfunc, idform, %1) values (:u, :f, %2)").arg(columns, values),
        {{"u", Param::integer(idfunc)}, {"f", Param::text(form)}});
  }

  int usuario = 0;
};

TEST_F(VerificaAcessoTest, grants_only_true_columns_of_the_users_row_for_that_screen) {
  // One row carries the three states a boolean column can have, showing that only an explicit true
  // grants.
  grant(usuario, QStringLiteral("frmCargo"), QStringLiteral("abrir, excluir, alterar"), QStringLiteral("true, false, null"));
  // The second user holds a right the first one lacks, so a lookup that ignored idfunc would grant
  // frmSetor by mistake.
  const int outro = scalar(QStringLiteral("insert into servidores (nome) values ('Outro') returning codigo")).toInt();
  grant(outro, QStringLiteral("frmSetor"), QStringLiteral("abrir"), QStringLiteral("true"));

  EXPECT_TRUE(controle->VerificaAcesso(QStringLiteral("frmCargo"), QStringLiteral("abrir")));
  EXPECT_FALSE(controle->VerificaAcesso(QStringLiteral("frmCargo"), QStringLiteral("excluir")));
  EXPECT_FALSE(controle->VerificaAcesso(QStringLiteral("frmCargo"), QStringLiteral("alterar")));  // NULL
  EXPECT_FALSE(controle->VerificaAcesso(QStringLiteral("frmcargo"), QStringLiteral("abrir")));    // case matters
  EXPECT_FALSE(controle->VerificaAcesso(QStringLiteral("frmSetor"), QStringLiteral("abrir")));    // another user's

  // Read at every call: a new right counts at once, and so does a switch of user.
  grant(usuario, QStringLiteral("frmSetor"), QStringLiteral("abrir"), QStringLiteral("true"));
  EXPECT_TRUE(controle->VerificaAcesso(QStringLiteral("frmSetor"), QStringLiteral("abrir")));
  // outro has a row for frmSetor only, so the frmCargo right granted at the start must not survive
  // the switch.
  core::DadosUsuario.Codigo = outro;
  EXPECT_FALSE(controle->VerificaAcesso(QStringLiteral("frmCargo"), QStringLiteral("abrir")));
}

TEST_F(VerificaAcessoTest, any_of_several_rows_grants) {
  // The refusing row goes in first, so a lookup that stopped at the first row it met could answer
  // false; one true row has to be enough.
  grant(usuario, QStringLiteral("frmtipodoc"), QStringLiteral("consulta"), QStringLiteral("false"));
  grant(usuario, QStringLiteral("frmtipodoc"), QStringLiteral("consulta"), QStringLiteral("true"));
  EXPECT_TRUE(controle->VerificaAcesso(QStringLiteral("frmtipodoc"), QStringLiteral("consulta")));
}

TEST_F(VerificaAcessoTest, unknown_actions_never_reach_the_sql) {
  // cancelar is a real column and is set to true here, so its refusal below cannot come from a
  // missing column or a missing right.
  grant(usuario, QStringLiteral("frmCargo"), QStringLiteral("abrir, cancelar, relatorio"), QStringLiteral("true, true, true"));
  // The second text would change the query's condition if it were pasted in, and "ABRIR" shows
  // that an action must match in case. Throwing keeps a wrong action name in the calling code
  // apart from an ordinary refusal.
  for (const char* acao : {"cancelar", "abrir=true or 1", "ABRIR", ""})
    EXPECT_THROW(controle->VerificaAcesso(QStringLiteral("frmCargo"), QLatin1String(acao)), DbError) << acao;
  // The right to print and export lists is checked like the others.
  EXPECT_TRUE(controle->VerificaAcesso(QStringLiteral("frmCargo"), QStringLiteral("relatorio")));
}

// The gate every gated action goes through: a refusal says "Sem Acesso." in the message dialog,
// a grant and a failing check say nothing.
TEST_F(VerificaAcessoTest, permite_grants_silently_and_refuses_with_sem_acesso) {
  grant(usuario, QStringLiteral("frmServidor"), QStringLiteral("novo, excluir"), QStringLiteral("true, false"));
  test::MensagemRecorder mensagens;
  mensagens.responder(test::MensagemRecorder::Resposta::BotaoPrincipal);

  EXPECT_TRUE(core::Permite(QStringLiteral("frmServidor"), core::Acao::Novo));
  EXPECT_TRUE(mensagens.mensagens().empty());

  EXPECT_FALSE(core::Permite(QStringLiteral("frmServidor"), core::Acao::Excluir));
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  EXPECT_EQ(mensagens.mensagens()[0].titulo, QStringLiteral("Atenção"));
  EXPECT_EQ(mensagens.mensagens()[0].texto, QStringLiteral("Sem Acesso."));
  EXPECT_EQ(mensagens.mensagens()[0].botao, QStringLiteral("Ok"));
  EXPECT_FALSE(mensagens.mensagens()[0].encerrarVisivel);

  // Drops the refusal recorded above, so that the empty list below speaks for the throwing call
  // alone.
  mensagens.clear();
  EXPECT_THROW(core::Permite(QStringLiteral("frmServidor"), QStringLiteral("cancelar")), DbError);
  EXPECT_TRUE(mensagens.mensagens().empty()) << "a failing check is the caller's error report, not a refusal";
}

// A session already open when the servant is made inactive, or when the access end date passes,
// is refused at its next gated action, with the reason.
TEST_F(VerificaAcessoTest, an_inactive_or_expired_user_is_refused_at_the_next_check) {
  grant(usuario, QStringLiteral("frmServidor"), QStringLiteral("abrir"), QStringLiteral("true"));
  test::MensagemRecorder mensagens;
  ASSERT_TRUE(core::Permite(QStringLiteral("frmServidor"), core::Acao::Abrir));
  const QHash<QString, Param> eu{{QStringLiteral("c"), Param::integer(usuario)}};

  sql(QStringLiteral("update servidores set venci = current_date where codigo = :c"), eu);
  EXPECT_TRUE(controle->VerificaAcesso(QStringLiteral("frmServidor"), core::Acao::Abrir)) << "up to that day";

  // The end date is inclusive: access lasts through the day in venci and is refused from the day
  // after, here with venci set to yesterday.
  sql(QStringLiteral("update servidores set venci = current_date - 1 where codigo = :c"), eu);
  // VerificaAcesso refuses without a message and Permite with one. That is why the three refusals
  // in this test leave just two texts at the end, one for expiry and one for inactivity.
  EXPECT_FALSE(controle->VerificaAcesso(QStringLiteral("frmServidor"), core::Acao::Abrir));
  EXPECT_FALSE(core::Permite(QStringLiteral("frmServidor"), core::Acao::Abrir));

  // Clearing venci leaves inactivity as the only ground for refusal, so the second message cannot
  // be the expiry one again.
  sql(QStringLiteral("update servidores set venci = null, inativo = 1 where codigo = :c"), eu);
  EXPECT_FALSE(core::Permite(QStringLiteral("frmServidor"), core::Acao::Abrir));

  sql(QStringLiteral("update servidores set inativo = 0 where codigo = :c"), eu);
  EXPECT_TRUE(core::Permite(QStringLiteral("frmServidor"), core::Acao::Abrir)) << "active again";

  // The server supplies yesterday's date, already in the message's format, so it follows the same
  // current_date as the updates and not the clock of the machine running the test.
  const QString ontem = scalar(QStringLiteral("select to_char(current_date - 1, 'DD/MM/YYYY')")).toString();
  QStringList textos;
  for (const test::MensagemVista& m : mensagens.mensagens()) textos << m.texto;
  EXPECT_EQ(textos, (QStringList{QStringLiteral("Acesso do Usuário Vencido em %1.").arg(ontem),
                                 QStringLiteral("Usuário Inativo, Acesso Bloqueado.")}));
}

}  // namespace
