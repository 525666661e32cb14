// Enter in "CEP" on the register page, against a CEP service on loopback.
#include "staff/servidor_fixture.h"

#include "platform/desktop/cep_server.h"
#include "platform/desktop/ceplookup.h"
#include "platform/ui/fieldform.h"
#include "support/files.h"
#include "support/modal_helper.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace velorin;
using test::CepServer;
using test::ServidorTest;

const QByteArray kSe =
    R"({"cep":"01001-000","logradouro":"Praça da Sé","bairro":"Sé","localidade":"São Paulo","uf":"SP"})";

// What the clerk typed before pressing Enter, and what the boxes hold afterwards.
struct Endereco {
  QString cep, endereco, numero, bairro, cidade, uf;
  bool operator==(const Endereco&) const = default;
};
void PrintTo(const Endereco& e, std::ostream* os) {
  *os << QStringList{e.cep, e.endereco, e.numero, e.bairro, e.cidade, e.uf}.join(QLatin1Char('|')).toStdString();
}

const Endereco kDigitado{QStringLiteral("01001000"), QStringLiteral("RUA ANTIGA"), QStringLiteral("12"),
                         QStringLiteral("CENTRO"), QStringLiteral("SANTOS"), QStringLiteral("RJ")};

class CepTela : public ServidorTest {
 protected:
  void SetUp() override {
    ServidorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(dir.isValid());
    configurar(server.addressTemplate());
    conceder();
    abrir();
    cad()->OpcoesCep = {.arquivoConfiguracao = dir.filePath(QStringLiteral("Velorin.ini")), .limiteMs = 1500};
  }
  void configurar(const QString& endereco) {
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("Velorin.ini")),
                                "[Sessao]\nHost=127.0.0.1\n\n[CEP]\nEndereco=" + endereco.toUtf8() + "\n"));
  }
  void responder(const QByteArray& digitos, int status, const QByteArray& corpo) {
    server.set(CepServer::path(digitos), {.bytes = CepServer::response(status, corpo)});
  }
  // The address boxes filled as the clerk types them, on a new record.
  void digitarEndereco(const Endereco& e) {
    digitar(QStringLiteral("nome"), QStringLiteral("JOANA"));
    digitar(QStringLiteral("endereco"), e.endereco);
    digitar(QStringLiteral("numero"), e.numero);
    digitar(QStringLiteral("bairro"), e.bairro);
    digitar(QStringLiteral("cidade"), e.cidade);
    digitar(QStringLiteral("uf"), e.uf);
    digitar(QStringLiteral("cep"), e.cep);
  }
  Endereco naTela() const {
    return {caixa(QStringLiteral("cep"))->text(),    caixa(QStringLiteral("endereco"))->text(),
            caixa(QStringLiteral("numero"))->text(), caixa(QStringLiteral("bairro"))->text(),
            caixa(QStringLiteral("cidade"))->text(), caixa(QStringLiteral("uf"))->text()};
  }
  // Enter in "CEP", then the lookup's end: a notice, the CEP box rewritten, or nothing at all.
  void enter() {
    caixa(QStringLiteral("cep"))->setFocus();
    tecla(Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return QApplication::overrideCursor() == nullptr; }, 10000))
        << "the busy cursor stays";
  }

  QTemporaryDir dir;
  CepServer server;
};

struct CasoCep {
  const char* name;
  QByteArray digitos;  // what the service is asked for
  int status;
  QByteArray corpo;
  Endereco esperado;
  QString aviso;  // empty: none
};
void PrintTo(const CasoCep& c, std::ostream* os) { *os << c.name; }

class CepRespostas : public CepTela, public ::testing::WithParamInterface<CasoCep> {};

TEST_P(CepRespostas, the_answer_fills_the_address_or_changes_nothing) {
  const CasoCep& c = GetParam();
  responder(c.digitos, c.status, c.corpo);
  clicar(cad()->btNovo);
  digitarEndereco(kDigitado);
  enter();
  EXPECT_EQ(avisos(), c.aviso.isEmpty() ? QStringList{} : QStringList{c.aviso});
  EXPECT_EQ(naTela(), c.esperado);
  EXPECT_EQ(caixa(QStringLiteral("nome"))->text(), QStringLiteral("JOANA")) << "the other fields stay as typed";
  EXPECT_EQ(server.requestPaths, QList<QByteArray>{CepServer::path(c.digitos)});
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CepRespostas,
    ::testing::Values(
        CasoCep{"full_answer", "01001000", 200, kSe,
                {QStringLiteral("01001-000"), QStringLiteral("Praça da Sé"), QStringLiteral("12"), QStringLiteral("Sé"),
                 QStringLiteral("São Paulo"), QStringLiteral("SP")},
                {}},
        CasoCep{"a_city_with_one_cep_keeps_street_and_district", "01001000", 200,
                R"({"cep":"01001-000","logradouro":"","bairro":"","localidade":"Ibiá","uf":"MG"})",
                {QStringLiteral("01001-000"), kDigitado.endereco, QStringLiteral("12"), kDigitado.bairro,
                 QStringLiteral("Ibiá"), QStringLiteral("MG")},
                {}},
        CasoCep{"unknown_cep", "01001000", 200, R"({"erro": true})", kDigitado, QStringLiteral("CEP não encontrado.")},
        CasoCep{"error_status", "01001000", 500, "falhou", kDigitado,
                QStringLiteral("O serviço de CEP respondeu com o erro 500. Tente novamente mais tarde.")},
        CasoCep{"not_json", "01001000", 200, "<html>", kDigitado,
                QStringLiteral("O serviço de CEP deu uma resposta inválida.")},
        CasoCep{"a_uf_outside_the_27_keeps_the_box", "01001000", 200,
                R"({"cep":"01001-000","logradouro":"Rua X","bairro":"Y","localidade":"Z","uf":"XX"})",
                {QStringLiteral("01001-000"), QStringLiteral("Rua X"), QStringLiteral("12"), QStringLiteral("Y"),
                 QStringLiteral("Z"), kDigitado.uf},
                {}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(CepTela, a_cep_of_seven_digits_asks_nothing_of_the_service) {
  clicar(cad()->btNovo);
  digitarEndereco({QStringLiteral("0100100"), {}, {}, {}, {}, {}});
  enter();
  EXPECT_EQ(avisos(), QStringList{QStringLiteral("Informe o CEP com 8 dígitos.")});
  EXPECT_TRUE(server.requestPaths.isEmpty());
  EXPECT_EQ(caixa(QStringLiteral("cep"))->text(), QStringLiteral("0100100"));
}

TEST_F(CepTela, without_a_service_set_enter_does_nothing) {
  configurar(QString());
  clicar(cad()->btNovo);
  digitarEndereco(kDigitado);
  enter();
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_TRUE(server.requestPaths.isEmpty());
  EXPECT_EQ(naTela(), kDigitado);
}

TEST_F(CepTela, the_small_button_on_a_stored_record_puts_it_into_editing_and_the_save_stores_the_address) {
  responder("01001000", 200, kSe);
  const int codigo = servidor(QStringLiteral("JOANA"));
  carregar(codigo);
  ASSERT_FALSE(cad()->btSalvar->isEnabled());
  caixa(QStringLiteral("cep"))->setText(QStringLiteral("01001-000"));  // shown, not yet typed
  QTest::mouseClick(cad()->btCep, Qt::LeftButton);
  ASSERT_TRUE(test::waitFor([&] { return caixa(QStringLiteral("cidade"))->text() == QStringLiteral("São Paulo"); }));
  EXPECT_TRUE(cad()->btSalvar->isEnabled());
  tecla(Qt::Key_F2);
  EXPECT_EQ(avisos().back(), test::kSalvo);
  EXPECT_EQ(gravado(codigo, QStringLiteral("endereco")), QStringLiteral("Praça da Sé"));
  EXPECT_EQ(gravado(codigo, QStringLiteral("uf")), QStringLiteral("SP"));
  EXPECT_EQ(gravado(codigo, QStringLiteral("cep")), QStringLiteral("01001-000"));
}

TEST_F(CepTela, an_answer_for_a_record_no_longer_shown_is_dropped) {
  cad()->OpcoesCep.limiteMs = 300;
  server.set(CepServer::path("01001000"), {.kind = CepServer::Kind::Silent});
  const int outro = servidor(QStringLiteral("OUTRO"));
  clicar(cad()->btNovo);
  digitarEndereco(kDigitado);
  caixa(QStringLiteral("cep"))->setFocus();
  tecla(Qt::Key_Return);
  ASSERT_TRUE(test::waitFor([&] { return !server.requestPaths.isEmpty(); }));
  ASSERT_NE(QApplication::overrideCursor(), nullptr) << "busy while the service is asked";
  carregar(outro);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor comes back with the lookup given up";
  ASSERT_TRUE(test::waitFor([&] { return cad()->findChildren<desktop::CepLookup*>().isEmpty(); }))
      << "the lookup given up goes";
  EXPECT_TRUE(caixa(QStringLiteral("cidade"))->text().isEmpty());
  // A lookup asked afterwards with the same limit ends after the first one would have: its notice
  // is the only one.
  digitar(QStringLiteral("cep"), kDigitado.cep);
  enter();
  EXPECT_EQ(avisos(), QStringList{QStringLiteral("O serviço de CEP não respondeu a tempo. Tente novamente.")});
  EXPECT_TRUE(caixa(QStringLiteral("cidade"))->text().isEmpty());
}

// The CEP service gives up while a save waits for a row that another clerk's transaction holds:
// its notice must not freeze the save under it (the wait drops every click but on its own
// notice). The save completes, says so, and the notice is answered too.
TEST_F(CepTela, a_cep_notice_raised_while_a_save_waits_on_a_locked_row_lets_the_save_finish) {
  cad()->OpcoesCep.limiteMs = 300;
  server.set(CepServer::path("01001000"), {.kind = CepServer::Kind::Silent});
  const int codigo = servidor(QStringLiteral("JOANA"));
  carregar(codigo);
  digitar(QStringLiteral("nome"), QStringLiteral("JOANA DARC"));
  digitar(QStringLiteral("cep"), QStringLiteral("01001000"));
  caixa(QStringLiteral("cep"))->setFocus();
  tecla(Qt::Key_Return);
  ASSERT_TRUE(test::waitFor([&] { return !server.requestPaths.isEmpty(); }));

  // Another clerk holds the row.
  std::unique_ptr<db::Session> outro = database->connect();
  outro->execRaw(QStringLiteral("begin"));
  outro->execRaw(QStringLiteral("select 1 from servidores where codigo = $1 for update"), {db::Param::integer(codigo)});
  // Let go of it once the save waits and the lookup has given up (the busy cursor is back).
  db::Session& programa = core::Dmdados->DataBase;
  bool soltou = false;
  QTimer solta;
  solta.setInterval(20);
  QObject::connect(&solta, &QTimer::timeout, [&] {
    if (soltou || !programa.isBusy() || QApplication::overrideCursor() != nullptr) return;
    soltou = true;
    outro->execRaw(QStringLiteral("commit"));
  });
  solta.start();

  // The platform's own boxes, answered as the clerk answers them, with a click on OK.
  ui::Prompts* gravador = ui::setPrompts(nullptr);
  QStringList vistas;
  int presas = 0;  // boxes whose OK did not answer
  test::ModalHelper modal(5000);
  const auto ok = [&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    vistas << box->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    // A click that the wait dropped leaves the box open: it goes later, so that the test fails
    // instead of hanging.
    QTimer::singleShot(3000, box, [box, &presas] {
      ++presas;
      box->hide();
    });
  };
  modal.thenAny(ok).thenAny(ok);
  tecla(Qt::Key_F2);
  EXPECT_TRUE(modal.waitDone());
  solta.stop();
  ui::setPrompts(gravador);

  EXPECT_TRUE(soltou) << "the save waited on the row";
  EXPECT_EQ(presas, 0) << "a box froze: its OK went nowhere";
  vistas.sort();
  EXPECT_EQ(vistas, (QStringList{test::kSalvo, QStringLiteral("O serviço de CEP não respondeu a tempo. Tente novamente.")}));
  EXPECT_EQ(gravado(codigo, QStringLiteral("nome")), QStringLiteral("JOANA DARC"));
  EXPECT_FALSE(cad()->btSalvar->isEnabled());
}

// The CEP service answers while a save of the record waits for the server: the answer is not
// lost with the save (which stores what it had), it is applied after it, as changes to save.
TEST_F(CepTela, a_cep_answer_that_comes_during_a_save_is_applied_after_it) {
  server.set(CepServer::path("01001000"), {.kind = CepServer::Kind::Held, .bytes = CepServer::response(200, kSe)});
  const int codigo = servidor(QStringLiteral("JOANA"));
  sql(QStringLiteral("update servidores set endereco = 'RUA ANTIGA', cidade = 'SANTOS' where codigo = :c"),
      {{QStringLiteral("c"), db::Param::integer(codigo)}});
  carregar(codigo);
  digitar(QStringLiteral("cep"), QStringLiteral("01001000"));
  caixa(QStringLiteral("cep"))->setFocus();
  tecla(Qt::Key_Return);
  ASSERT_TRUE(test::waitFor([&] { return !server.requestPaths.isEmpty(); }));

  // The save waits on a row another clerk holds; the answer comes meanwhile, then the row is free.
  std::unique_ptr<db::Session> outro = database->connect();
  outro->execRaw(QStringLiteral("begin"));
  outro->execRaw(QStringLiteral("select 1 from servidores where codigo = $1 for update"), {db::Param::integer(codigo)});
  db::Session& programa = core::Dmdados->DataBase;
  bool respondeu = false, soltou = false;
  QTimer passo;
  passo.setInterval(20);
  QObject::connect(&passo, &QTimer::timeout, [&] {
    if (!programa.isBusy()) return;
    if (!respondeu) {
      respondeu = server.release(CepServer::path("01001000"));
    } else if (!soltou && QApplication::overrideCursor() == nullptr) {
      soltou = true;
      outro->execRaw(QStringLiteral("commit"));
    }
  });
  passo.start();
  tecla(Qt::Key_F2);
  passo.stop();
  ASSERT_TRUE(respondeu && soltou) << "the answer came while the save waited";
  EXPECT_EQ(avisos(), QStringList{test::kSalvo});
  EXPECT_EQ(gravado(codigo, QStringLiteral("cep")), QStringLiteral("01001000")) << "the save stored what it had";
  EXPECT_EQ(gravado(codigo, QStringLiteral("endereco")), QStringLiteral("RUA ANTIGA"));

  ASSERT_TRUE(test::waitFor([&] { return caixa(QStringLiteral("endereco"))->text() == QStringLiteral("Praça da Sé"); }))
      << "the answer was thrown away";
  EXPECT_EQ(caixa(QStringLiteral("cidade"))->text(), QStringLiteral("São Paulo"));
  EXPECT_TRUE(cad()->btSalvar->isEnabled()) << "the address waits to be saved";
  tecla(Qt::Key_F2);
  EXPECT_EQ(avisos(), (QStringList{test::kSalvo, test::kSalvo}));
  EXPECT_EQ(gravado(codigo, QStringLiteral("endereco")), QStringLiteral("Praça da Sé"));
  EXPECT_EQ(gravado(codigo, QStringLiteral("cidade")), QStringLiteral("São Paulo"));
  EXPECT_EQ(gravado(codigo, QStringLiteral("cep")), QStringLiteral("01001-000"));
}

}  // namespace
