// What the staff record screen decides without a window: the user-name rule, the stamps, a code
// typed into "Código", the tax number's clean-up, and the shared record with its statements and
// lists on a real database.
#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "staff/UservidorDados.h"
#include "staff/UservidorRegras.h"
#include "support/fake_clock.h"
#include "support/mensagem_recorder.h"
#include "support/modules.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <optional>

namespace {

using namespace velorin;
using db::Param;
using staff::TServidorDados;

// ---- Rules -----------------------------------------------------------------------------------------

TEST(RegrasServidor, the_user_name_from_the_name) {
  const struct {
    QVariant apelido, nome;
    std::optional<QString> esperado;
  } casos[] = {
      {QVariant(), QStringLiteral("ANA SOUZA1"), QStringLiteral("ANA SOUZA1")},
      {QString(), QStringLiteral("MARIA APARECIDA DOS SANTOS"), QStringLiteral("MARIA APARECIDA")},
      {QStringLiteral(" \t"), QStringLiteral("JOSÉ DE ASSUNÇÃO"), QStringLiteral("JOSÉ DE ASSUNÇÃ")},
      {QVariant(), QStringLiteral("ABCDEFGHIJKLMN😀Z"), QStringLiteral("ABCDEFGHIJKLMN😀")},
      {QVariant(), QVariant(), QString()},
      {QStringLiteral("ZÉ"), QStringLiteral("JOSÉ"), std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome.toString().toStdString());
    EXPECT_EQ(staff::ApelidoAoSalvar(c.apelido, c.nome), c.esperado);
  }
}

TEST(RegrasServidor, the_stamps_of_a_first_and_a_later_save) {
  const QDate servidor(2026, 3, 10);
  const QTime agora(23, 59, 58);
  for (const QVariant& novo : {QVariant(), QVariant(0), QVariant(-1)}) {
    const staff::TCarimboServidor c = staff::CarimbosAoSalvar(novo, servidor, agora);
    EXPECT_EQ(c.data_cad, servidor);
    EXPECT_EQ(c.dth_alter, QDateTime(servidor, agora));
  }
  const staff::TCarimboServidor c = staff::CarimbosAoSalvar(7, servidor, agora);
  EXPECT_FALSE(c.data_cad.has_value()) << "a stored record keeps its creation date";
  EXPECT_EQ(c.dth_alter, QDateTime(servidor, agora));
}

TEST(RegrasServidor, a_code_typed_into_the_code_box) {
  const struct {
    const char* digitado;
    std::optional<int> codigo;
  } casos[] = {
      {"12", 12}, {" 7 ", 7}, {"007", 7}, {"2147483647", 2147483647}, {"0", std::nullopt},
      {"-5", std::nullopt}, {"12a", std::nullopt}, {"1 2", std::nullopt}, {"2147483648", std::nullopt},
      {"", std::nullopt}, {"１２", std::nullopt}, {"+3", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(staff::CodigoDigitado(QString::fromUtf8(c.digitado)), c.codigo) << c.digitado;
}

TEST(RegrasServidor, the_digits_of_a_tax_number) {
  EXPECT_EQ(staff::DigitosCPFCNPJ(QStringLiteral(" 529.982-247/25 ")), QStringLiteral("52998224725"));
  EXPECT_EQ(staff::DigitosCPFCNPJ(QStringLiteral("5a2b9")), QStringLiteral("529"));
  EXPECT_EQ(staff::DigitosCPFCNPJ(QStringLiteral("١٢٣")), QString()) << "only 0 to 9";
  EXPECT_EQ(staff::DigitosCPFCNPJ(QString()), QString());
}

// A tax number cleaned by the control module, with the message it shows.
class LimpaCPF : public test::ModulesTest {};

TEST_F(LimpaCPF, digits_punctuated_or_nothing_with_its_message) {
  const QString tamanho =
      QStringLiteral("O CPF Tem 11 nº e CNPJ Tem 14 nº.\rInforme o Total de Caracteres Correspondente");
  const struct {
    const char* digitado;
    const char* limpo;
    QString mensagem;
  } casos[] = {
      {"529.982.247-25", "529.982.247-25", {}},
      {"529 982 247 25", "529.982.247-25", {}},
      {"11.222.333/0001-81", "11.222.333/0001-81", {}},
      {"52998224700", "", QStringLiteral("CPF Inválido Por Favor Corrigir")},
      {"11222333000180", "", QStringLiteral("CNPJ Inválido Por Favor Corrigir")},
      {"529982247251", "", tamanho},
      {"abc", "", {}},
      {"", "", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.digitado);
    test::MensagemRecorder mensagens;
    EXPECT_EQ(staff::LimpaCPFCNPJ(QString::fromUtf8(c.digitado)), QString::fromUtf8(c.limpo));
    if (c.mensagem.isEmpty()) {
      EXPECT_TRUE(mensagens.mensagens().empty());
    } else {
      ASSERT_EQ(mensagens.mensagens().size(), 1u);
      EXPECT_EQ(mensagens.mensagens()[0].texto, c.mensagem);
      EXPECT_EQ(mensagens.mensagens()[0].titulo, QStringLiteral("Atenção"));
    }
  }
}

// ---- The shared record --------------------------------------------------------------------------------

class Registro : public test::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sessao.serverDate(QDate(2026, 3, 10));
    dados = std::make_unique<TServidorDados>(core::Dmdados->DataBase);
  }
  void TearDown() override {
    dados.reset();
    ModulesTest::TearDown();
  }
  int inserir(const QString& tabela, const QString& nome) {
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
  for (db::Dataset* l : listas()) ASSERT_FALSE(l->isOpen());
  QSignalSpy pronto(dados.get(), &TServidorDados::novoCadastro);
  dados->NovoCadastro();
  EXPECT_EQ(dados->sqlServidores->query().text(), QStringLiteral("select * from servidores where codigo=-1"));
  EXPECT_TRUE(dados->sqlServidores->isOpen() && dados->sqlServidores->isEmpty());
  for (db::Dataset* l : listas()) EXPECT_TRUE(l->isOpen());
  EXPECT_EQ(dados->sqlCargo->rowCount(), 1);
  EXPECT_EQ(pronto.count(), 1);
  EXPECT_EQ(dados->Codigo(), 0);
}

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
  const db::Result r = sql(QStringLiteral("select apelido, data_cad::text, dth_alter::text from servidores where codigo=:c"),
                           {{"c", Param::integer(codigo)}});
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("BRUNO FERREIRA "));
  EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("2026-03-10"));
  EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("2026-03-10 08:00:01"));
}

TEST_F(Registro, a_refused_write_leaves_the_user_name_as_the_user_left_it) {
  dados->NovoCadastro();
  dados->sqlServidores->setValue(QStringLiteral("nome"), QStringLiteral("CAIO"));
  dados->sqlServidores->setValue(QStringLiteral("idcargo"), 999999);  // no such job title
  EXPECT_THROW(dados->Grava(), db::DbError);
  EXPECT_TRUE(dados->Editando());
  EXPECT_TRUE(dados->sqlServidores->value(QStringLiteral("apelido")).isNull());
  EXPECT_EQ(dados->sqlServidores->value(QStringLiteral("nome")).toString(), QStringLiteral("CAIO"));
}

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
