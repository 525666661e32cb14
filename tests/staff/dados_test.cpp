// The shared record of the staff record screen on a real database: its statements, its lists,
// the save's stamps, and the tax number's message as the screen shows it.
#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "staff/cpfcnpj_casos.h"
#include "staff/UservidorDados.h"
#include "support/fake_clock.h"
#include "support/mensagem_recorder.h"
#include "support/modules.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using namespace velorin;
using db::Param;
using staff::TServidorDados;

// ---- The tax number on screen ------------------------------------------------------------------

// A tax number cleaned, with the message dialog the control module shows for a wrong one.
class ConfereCPF : public test::ModulesTest {};

// Runs the shared cases through the version that shows the warning itself. The text "abc" is
// dropped with no message, while 12 digits fit neither length and give one.
TEST_F(ConfereCPF, digits_punctuated_or_nothing_with_its_message) {
  for (const test::CasoCPFCNPJ& c : test::casosCPFCNPJ()) {
    SCOPED_TRACE(c.digitado);
    // Made anew for each case, so the count below holds the messages of this case alone.
    test::MensagemRecorder mensagens;
    EXPECT_EQ(staff::ConfereCPFCNPJ(QString::fromUtf8(c.digitado)), QString::fromUtf8(c.limpo));
    if (c.aviso.isEmpty()) {
      EXPECT_TRUE(mensagens.mensagens().empty());
    } else {
      ASSERT_EQ(mensagens.mensagens().size(), 1u);
      EXPECT_EQ(mensagens.mensagens()[0].texto, c.aviso);
      EXPECT_EQ(mensagens.mensagens()[0].titulo, QStringLiteral("Atenção"));
      EXPECT_EQ(mensagens.mensagens()[0].botao, QStringLiteral("Ok"));
    }
  }
}

// ---- The shared record --------------------------------------------------------------------------------

class Registro : public test::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // asked here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The server's day is 10 March while the workstation's clock stands on 11 March. The two
    // differ so that a stamp shows which of them it came from.
    sessao.serverDate(QDate(2026, 3, 10));
    dados = std::make_unique<TServidorDados>(core::Dmdados->DataBase);
  }
  void TearDown() override {
    // The record was built on the data module's session, so it goes before the base class takes
    // that down.
    dados.reset();
    ModulesTest::TearDown();
  }
  int inserir(const QString& tabela, const QString& nome) {
    // A table name cannot be a bound parameter, so it is put into the text. The name travels as a
    // parameter.
    return scalar(QStringLiteral("insert into %1 (nome) values (:n) returning codigo").arg(tabela),
                  {{"n", Param::text(nome)}})
        .toInt();
  }
  std::vector<db::Dataset*> listas() const { return {dados->sqlCargo, dados->sqlSetor, dados->sqlsecretaria}; }

  test::FakeClock relogio{QDateTime(QDate(2026, 3, 11), QTime(8, 0, 1))};
  std::unique_ptr<TServidorDados> dados;
};

TEST_F(Registro, novo_cadastro_opens_the_empty_result_with_the_lists) {
  inserir(QStringLiteral("cargo"), QStringLiteral("VIGIA"));
  // The lists must start closed, or finding them open further down would prove nothing about
  // NovoCadastro.
  for (db::Dataset* l : listas()) ASSERT_FALSE(l->isOpen());
  QSignalSpy pronto(dados.get(), &TServidorDados::novoCadastro);
  dados->NovoCadastro();
  // No row has the code -1, so the result is open with its columns but without rows, ready for a
  // new one.
  EXPECT_EQ(dados->sqlServidores->query().text(), QStringLiteral("select * from servidores where codigo=-1"));
  EXPECT_TRUE(dados->sqlServidores->isOpen() && dados->sqlServidores->isEmpty());
  for (db::Dataset* l : listas()) EXPECT_TRUE(l->isOpen());
  EXPECT_EQ(dados->sqlCargo->rowCount(), 1);
  EXPECT_EQ(pronto.count(), 1);
  EXPECT_EQ(dados->Codigo(), 0);
}

// The two origins differ in the parameter's name and so in the statement's text. What they load
// must be the same.
TEST_F(Registro, carrega_servidor_by_either_statement_loads_the_row_or_nothing) {
  const int codigo = novoUsuario(QStringLiteral("ANA"));
  const struct {
    staff::TOrigemCarga origem;
    const char* sql;
    const char* parametro;
  } casos[] = {
      {staff::TOrigemCarga::Consulta, "select * from servidores where codigo =:cd", "cd"},
      {staff::TOrigemCarga::Codigo, "select * from servidores where codigo =:id", "id"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    dados->CarregaServidor(codigo, c.origem);
    EXPECT_EQ(dados->sqlServidores->query().text(), QString::fromLatin1(c.sql));
    EXPECT_EQ(dados->sqlServidores->query().params().size(), 1);
    EXPECT_EQ(dados->sqlServidores->query().param(QString::fromLatin1(c.parametro)).value().toInt(), codigo);
    ASSERT_EQ(dados->sqlServidores->rowCount(), 1);
    EXPECT_EQ(dados->Campo(QStringLiteral("nome")).toString(), QStringLiteral("ANA"));
    EXPECT_EQ(dados->Codigo(), codigo);
    for (db::Dataset* l : listas()) EXPECT_TRUE(l->isOpen());
    // This runs over a loaded row on purpose of the check: an unknown code has to empty the record
    // and bring Codigo back to 0, not leave ANA in place.
    dados->CarregaServidor(codigo + 100, c.origem);
    EXPECT_TRUE(dados->sqlServidores->isOpen() && dados->sqlServidores->isEmpty());
    EXPECT_EQ(dados->Codigo(), 0);
  }
}

TEST_F(Registro, grava_stamps_a_new_record_and_the_database_assigns_its_code) {
  dados->NovoCadastro();
  dados->sqlServidores->setValue(QStringLiteral("nome"), QStringLiteral("BRUNO FERREIRA DA COSTA"));
  EXPECT_EQ(dados->Codigo(), 0) << "a new row has no stored code";
  dados->Grava();
  const int codigo = dados->Codigo();
  ASSERT_GT(codigo, 0);
  // Read back from the table as text, so the check covers what was stored and not what the dataset
  // holds in memory.
  const db::Result r = sql(QStringLiteral("select apelido, data_cad::text, dth_alter::text from servidores where codigo=:c"),
                           {{"c", Param::integer(codigo)}});
  // The cut at 15 characters falls right after the space: BRUNO (5), a space, FERREIRA (8), a
  // space. The trailing space is kept.
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("BRUNO FERREIRA "));
  EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("2026-03-10"));
  // The day is the server's, 10 March, and the time is the workstation's, 08:00:01. The
  // workstation's own day, the 11th, must not appear.
  EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("2026-03-10 08:00:01"));
}

// The save fills a blank user name from the name. When the database refuses the row, that filled
// value must not stay behind in the record still being edited.
TEST_F(Registro, a_refused_write_leaves_the_user_name_as_the_user_left_it) {
  dados->NovoCadastro();
  dados->sqlServidores->setValue(QStringLiteral("nome"), QStringLiteral("CAIO"));
  dados->sqlServidores->setValue(QStringLiteral("idcargo"), 999999);  // no such job title
  EXPECT_THROW(dados->Grava(), db::DbError);
  EXPECT_TRUE(dados->Editando());
  EXPECT_TRUE(dados->sqlServidores->value(QStringLiteral("apelido")).isNull());
  EXPECT_EQ(dados->sqlServidores->value(QStringLiteral("nome")).toString(), QStringLiteral("CAIO"));
}

// The lists are opened while the tables are empty and the rows come afterwards, so a list shows
// its new row only once it has been reloaded itself.
TEST_F(Registro, the_lists_reload_one_by_one) {
  dados->NovoCadastro();
  inserir(QStringLiteral("cargo"), QStringLiteral("NOVO CARGO"));
  inserir(QStringLiteral("setor"), QStringLiteral("NOVO SETOR"));
  inserir(QStringLiteral("secretaria"), QStringLiteral("NOVA SECRETARIA"));
  dados->RecarregaCargo();
  EXPECT_EQ(dados->sqlCargo->rowCount(), 1);
  EXPECT_EQ(dados->sqlSetor->rowCount(), 0) << "only the job titles";
  dados->RecarregaSetor();
  dados->RecarregaSecretaria();
  EXPECT_EQ(dados->sqlSetor->rowCount(), 1);
  EXPECT_EQ(dados->sqlsecretaria->rowCount(), 1);
}

}  // namespace
