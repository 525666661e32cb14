// The CEP lookup of the register page without its window: what an address puts into the record,
// the notice of each failure, and the lookup against a CEP service on loopback.
#include "staff/cadastro/UservidorCep.h"

#include "platform/desktop/cep_server.h"
#include "support/files.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace desktop = velorin::desktop;
namespace staff = velorin::staff;
using Status = desktop::CepResult::Status;
using staff::TValorCep;
using velorin::test::CepServer;

namespace {

using Valores = QList<TValorCep>;

TValorCep v(const char* coluna, const QString& valor) { return {QString::fromLatin1(coluna), valor}; }

std::string mostrar(const Valores& valores) {
  QStringList partes;
  for (const TValorCep& x : valores) partes << x.coluna + QLatin1Char('=') + x.valor;
  return partes.join(QStringLiteral(" | ")).toStdString();
}

struct CasoEndereco {
  const char* name;
  desktop::CepAddress endereco;
  Valores esperado;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would show as raw bytes instead of its name.
void PrintTo(const CasoEndereco& c, std::ostream* os) { *os << c.name; }

class ValoresDoEnderecoTest : public ::testing::TestWithParam<CasoEndereco> {};

// The whole list is compared, in order, so an extra pair fails as surely as a missing one. A field
// the service left blank must have no pair at all, not a pair with an empty value.
TEST_P(ValoresDoEnderecoTest, only_what_the_service_filled_and_fits) {
  const Valores valores = staff::ValoresDoEndereco(GetParam().endereco);
  EXPECT_EQ(valores, GetParam().esperado) << mostrar(valores);
}

// The 160 letters are ten over the 150 that the table expects to be kept. A cut at 150 bytes would
// leave only 75 of them, so the case tells the two ways of counting apart.
const QString kRuaLonga = QString(160, QChar(0x00E3));                 // "ã": two bytes each in UTF-8
// 60 emoji take 120 QChars, and the expected left(100) keeps 100 QChars, which is 50 whole emoji.
// The limit is thus counted in UTF-16 units; counted in code points, the 60 would have fitted
// uncut.
const QString kBairroLongo = QStringLiteral("😀").repeated(60);  // a surrogate pair each

// Each address lists CEP, street, district, city and state in that order. "01001000" has to come
// out as "01001-000", while "39400-000" stays as it is. "SX" is dropped without taking the city
// with it, and "to" is accepted as "TO". Palmas comes without a CEP, so no cep pair is expected
// either.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValoresDoEnderecoTest,
    ::testing::Values(
        CasoEndereco{"full_address",
                     {QStringLiteral("01001000"), QStringLiteral("Praça da Sé"), QStringLiteral("Sé"),
                      QStringLiteral("São Paulo"), QStringLiteral("SP")},
                     {v("cep", QStringLiteral("01001-000")), v("endereco", QStringLiteral("Praça da Sé")),
                      v("bairro", QStringLiteral("Sé")), v("cidade", QStringLiteral("São Paulo")),
                      v("uf", QStringLiteral("SP"))}},
        CasoEndereco{"whole_city_cep_leaves_street_and_district_alone",
                     {QStringLiteral("39400-000"), {}, {}, QStringLiteral("Ibiá"), QStringLiteral("MG")},
                     {v("cep", QStringLiteral("39400-000")), v("cidade", QStringLiteral("Ibiá")),
                      v("uf", QStringLiteral("MG"))}},
        CasoEndereco{"uf_outside_the_27_is_left_out",
                     {QStringLiteral("01001-000"), {}, {}, QStringLiteral("São Paulo"), QStringLiteral("SX")},
                     {v("cep", QStringLiteral("01001-000")), v("cidade", QStringLiteral("São Paulo"))}},
        CasoEndereco{"uf_in_lower_case_is_one_of_the_27",
                     {{}, {}, {}, QStringLiteral("Palmas"), QStringLiteral("to")},
                     {v("cidade", QStringLiteral("Palmas")), v("uf", QStringLiteral("TO"))}},
        CasoEndereco{"texts_cut_to_the_columns_by_characters",
                     {{}, kRuaLonga, kBairroLongo, QStringLiteral("Ibiá"), QStringLiteral("MG")},
                     {v("endereco", kRuaLonga.left(150)), v("bairro", kBairroLongo.left(100)),
                      v("cidade", QStringLiteral("Ibiá")), v("uf", QStringLiteral("MG"))}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(RespostaDoCepTest, each_failure_is_one_notice_and_nothing_for_the_record) {
  QStringList avisos;
  for (const Status s : {Status::NotFound, Status::InvalidCep, Status::AddressRefused, Status::RedirectRefused,
                         Status::TooManyRedirects, Status::Timeout, Status::NoNetwork, Status::HttpError,
                         Status::Malformed}) {
    // The 503 goes in with each of the nine statuses, yet only one notice may mention it, which
    // the filter after the loop counts.
    const staff::TRespostaCep r = staff::RespostaDoCep({.status = s, .httpStatus = 503});
    EXPECT_FALSE(r.sucesso());
    EXPECT_TRUE(r.valores.isEmpty());
    EXPECT_FALSE(avisos.contains(r.aviso)) << "the same notice twice: " << r.aviso.toStdString();
    avisos << r.aviso;
  }
  EXPECT_TRUE(avisos.filter(QStringLiteral("503")).size() == 1) << "the error status is named";
  // TooLarge stays out of the loop because it shares the notice of Malformed and would fail the
  // duplicate check there.
  EXPECT_EQ(staff::RespostaDoCep({.status = Status::TooLarge}).aviso,
            staff::RespostaDoCep({.status = Status::Malformed}).aviso);
  // What the service did, in its own words, never the wrong setting nor an "error 302".
  EXPECT_EQ(staff::RespostaDoCep({.status = Status::RedirectRefused, .httpStatus = 302}).aviso,
            QStringLiteral("O serviço de CEP redirecionou a consulta para um endereço sem https, que não é aceito."));
  EXPECT_EQ(staff::RespostaDoCep({.status = Status::TooManyRedirects, .httpStatus = 302}).aviso,
            QStringLiteral("O serviço de CEP redirecionou a consulta vezes demais. Tente novamente mais tarde."));

  // Status Found alone is not success: with nothing but the CEP, even the cep pair is withheld. A
  // CEP with a city does count, as the "uf_outside_the_27" case below shows.
  const staff::TRespostaCep soCep =
      staff::RespostaDoCep({.status = Status::Found, .address = {.cep = QStringLiteral("01001-000")}});
  EXPECT_FALSE(soCep.sucesso()) << "a found CEP without any address says so";
  EXPECT_TRUE(soCep.valores.isEmpty());
}

// A Velorin.ini beside the test whose [CEP] Endereco points at a local service.
class ProcurarCepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    configurar(server.addressTemplate());
  }
  // A test can call this again to change the address before its next lookup. The key Endereco also
  // stands under [Suporte] without a value, so reading the wrong section would yield no address.
  // The address is joined by concatenation rather than arg(), which leaves a "%1" in it untouched.
  void configurar(const QString& endereco) {
    ASSERT_TRUE(velorin::test::writeFile(
        arquivo(), "[Sessao]\nHost=127.0.0.1\n\n[Suporte]\nEndereco=\n\n[CEP]\nEndereco=" + endereco.toUtf8() + "\n"));
  }
  QString arquivo() const { return dir.filePath(QStringLiteral("Velorin.ini")); }
  staff::TOpcoesCep opcoes(int limiteMs = 5000) const { return {.arquivoConfiguracao = arquivo(), .limiteMs = limiteMs}; }

  // The answer of one lookup, failing instead of hanging; nullopt when none was started.
  std::optional<staff::TRespostaCep> procurar(const QString& digitado, int limiteMs = 5000) {
    QObject dono;
    std::optional<staff::TRespostaCep> resposta;
    if (!staff::ProcurarCep(digitado, &dono, [&](const staff::TRespostaCep& r) { resposta = r; }, opcoes(limiteMs)))
      return std::nullopt;
    // The callback has to come later, through the event loop that qWaitFor runs, and not from
    // inside ProcurarCep.
    EXPECT_FALSE(resposta) << "the answer came before the lookup returned";
    // The 20 seconds lie well above the 5-second default limit, so a silent service ends in the
    // lookup's own timeout notice before this wait gives up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return resposta.has_value(); }, 20000)) << "no answer";
    // EXPECT does not stop the function, so resposta may still be empty here; value_or then hands
    // back a notice that no case looks for.
    return resposta.value_or(staff::TRespostaCep{.aviso = QStringLiteral("<nenhuma resposta>")});
  }

  QTemporaryDir dir;
  CepServer server;
};

// An empty valores marks a case that must fail, and only then is aviso looked at. The answer is
// registered under 01001000 whatever digitado says.
struct CasoProcura {
  const char* name;
  QString digitado;
  CepServer::Answer resposta;  // for 01001000
  Valores valores;             // what the record gets
  const char* aviso;           // part of the notice, when the lookup fails
  int limiteMs = 5000;
};
void PrintTo(const CasoProcura& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the fixture.
class ProcuraTabelaTest : public ProcurarCepTest, public ::testing::WithParamInterface<CasoProcura> {};

TEST_P(ProcuraTabelaTest, fills_only_the_address_fields_or_gives_one_notice) {
  const CasoProcura& caso = GetParam();
  server.set(CepServer::path("01001000"), caso.resposta);
  const auto r = procurar(caso.digitado, caso.limiteMs);
  ASSERT_TRUE(r) << "no lookup started";
  EXPECT_EQ(r->valores, caso.valores) << mostrar(r->valores);
  if (caso.valores.isEmpty())
    EXPECT_TRUE(r->aviso.contains(QString::fromUtf8(caso.aviso))) << r->aviso.toStdString();
  else
    EXPECT_TRUE(r->sucesso()) << r->aviso.toStdString();
  // For "0100100" and "01001-0000" the digits are expected to come back empty, and the server must
  // stay unasked although a good answer is waiting. Otherwise exactly one request is due, on the
  // same path with or without the typed dash.
  if (desktop::cepDigits(caso.digitado).isEmpty())
    EXPECT_TRUE(server.requestPaths.isEmpty()) << "a wrong CEP is not asked";
  else
    EXPECT_EQ(server.requestPaths, QList<QByteArray>{CepServer::path("01001000")});
}

QByteArray corpo(const QByteArray& json) { return CepServer::response(200, json); }

const Valores kSe = {v("cep", QStringLiteral("01001-000")), v("endereco", QStringLiteral("Praça da Sé")),
                     v("bairro", QStringLiteral("Sé")), v("cidade", QStringLiteral("São Paulo")),
                     v("uf", QStringLiteral("SP"))};
// complemento and ibge have no pair in kSe, so the list comparison fails if either reaches the
// record.
const char kSeJson[] = R"({"cep":"01001-000","logradouro":"Praça da Sé","complemento":"lado ímpar",
  "bairro":"Sé","localidade":"São Paulo","uf":"SP","ibge":"3550308"})";

// The street case glues 200 "ç" as UTF-8 between two raw strings and expects 150 back. An unknown
// CEP arrives with status 200 and is told by "erro", sent as a JSON true or as the text "true".
// The ten-megabyte body of spaces ends in the same notice as a body that is not JSON. Both CEPs of
// the wrong length have a full answer ready, so their notice has to come from the check of the
// digits.
INSTANTIATE_TEST_SUITE_P(
    Casos, ProcuraTabelaTest,
    ::testing::Values(
        CasoProcura{"full_answer", QStringLiteral("01001000"), {.bytes = corpo(kSeJson)}, kSe, ""},
        CasoProcura{"typed_with_a_dash", QStringLiteral("01001-000"), {.bytes = corpo(kSeJson)}, kSe, ""},
        CasoProcura{"answer_without_street", QStringLiteral("01001-000"),
                    {.bytes = corpo(R"({"cep":"01001-000","logradouro":"","bairro":"","localidade":"Ibiá","uf":"MG"})")},
                    {v("cep", QStringLiteral("01001-000")), v("cidade", QStringLiteral("Ibiá")), v("uf", QStringLiteral("MG"))},
                    ""},
        CasoProcura{"uf_outside_the_27", QStringLiteral("01001-000"),
                    {.bytes = corpo(R"({"cep":"01001-000","localidade":"Ibiá","uf":"ZZ"})")},
                    {v("cep", QStringLiteral("01001-000")), v("cidade", QStringLiteral("Ibiá"))}, ""},
        CasoProcura{"street_longer_than_the_column", QStringLiteral("01001-000"),
                    {.bytes = corpo(R"({"cep":"01001-000","logradouro":")" + QString(200, QChar(0x00E7)).toUtf8() +
                                    R"(","uf":"SP"})")},
                    {v("cep", QStringLiteral("01001-000")), v("endereco", QString(150, QChar(0x00E7))),
                     v("uf", QStringLiteral("SP"))},
                    ""},
        CasoProcura{"unknown_cep", QStringLiteral("01001-000"), {.bytes = corpo(R"({"erro": true})")}, {}, "não encontrado"},
        CasoProcura{"unknown_cep_said_in_text", QStringLiteral("01001-000"), {.bytes = corpo(R"({"erro": "true"})")}, {},
                    "não encontrado"},
        CasoProcura{"status_404", QStringLiteral("01001-000"), {.bytes = CepServer::response(404, "{}")}, {}, "erro 404"},
        CasoProcura{"status_500", QStringLiteral("01001-000"), {.bytes = CepServer::response(500, "oops")}, {}, "erro 500"},
        CasoProcura{"body_not_json", QStringLiteral("01001-000"), {.bytes = corpo("<html>CEP</html>")}, {},
                    "resposta inválida"},
        CasoProcura{"ten_megabyte_body", QStringLiteral("01001-000"),
                    {.bytes = CepServer::response(200, QByteArray(10 * 1024 * 1024, ' '))}, {}, "resposta inválida"},
        CasoProcura{"server_never_answers", QStringLiteral("01001-000"), {.kind = CepServer::Kind::Silent}, {},
                    "não respondeu", 300},
        CasoProcura{"seven_digits", QStringLiteral("0100100"), {.bytes = corpo(kSeJson)}, {}, "8 dígitos"},
        CasoProcura{"nine_digits", QStringLiteral("01001-0000"), {.bytes = corpo(kSeJson)}, {}, "8 dígitos"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ProcurarCepTest, the_setting_comes_from_velorin_ini_and_without_it_nothing_happens) {
  server.set(CepServer::path("01001000"), {.bytes = corpo(kSeJson)});
  ASSERT_EQ(velorin::core::ConfVelorin::ler(arquivo()).CepEndereco, server.addressTemplate());
  ASSERT_TRUE(procurar(QStringLiteral("01001000")).has_value());
  ASSERT_EQ(server.requestPaths.size(), 1) << "the configured address was asked";

  configurar(QString());
  EXPECT_FALSE(procurar(QStringLiteral("01001000")).has_value());
  // Too short a CEP brings a notice when an address is set, as the seven-digit case shows; without
  // one, ProcurarCep must return false for it too.
  EXPECT_FALSE(procurar(QStringLiteral("0100")).has_value()) << "no notice either";
  EXPECT_EQ(server.requestPaths.size(), 1);
}

TEST_F(ProcurarCepTest, plain_http_outside_this_machine_is_refused_with_a_notice) {
  configurar(QStringLiteral("http://viacep.com.br/ws/%1/json/"));
  // The refusal is an answer like any other: the lookup starts, and the notice comes through the
  // callback and names the section that holds the setting.
  const auto r = procurar(QStringLiteral("01001000"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->valores.isEmpty());
  EXPECT_TRUE(r->aviso.contains(QStringLiteral("[CEP]"))) << r->aviso.toStdString();
}

TEST_F(ProcurarCepTest, one_lookup_at_a_time_per_owner_and_none_after_the_owner_is_gone) {
  // With a silent server each lookup ends through its own 300 ms limit, which keeps the first one
  // busy while the second call is turned away.
  server.set(CepServer::path("01001000"), {.kind = CepServer::Kind::Silent});
  int respostas = 0;
  QPointer<desktop::CepLookup> procura;
  {
    QObject dono;
    const auto contar = [&](const staff::TRespostaCep&) { ++respostas; };
    ASSERT_TRUE(staff::ProcurarCep(QStringLiteral("01001000"), &dono, contar, opcoes(300)));
    EXPECT_FALSE(staff::ProcurarCep(QStringLiteral("01001000"), &dono, contar, opcoes(300))) << "Enter again while busy";
    ASSERT_TRUE(QTest::qWaitFor([&] { return respostas == 1; }, 5000));
    ASSERT_TRUE(staff::ProcurarCep(QStringLiteral("01001000"), &dono, contar, opcoes(300))) << "free again once answered";
    // The request must have reached the server before the owner goes, or the test would end a
    // lookup that had not really begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestPaths.size() == 2; }, 5000));
    // The answered lookup may still be a child of dono, so isRunning picks out the second one.
    for (desktop::CepLookup* p : dono.findChildren<desktop::CepLookup*>())
      if (p->isRunning()) procura = p;
    ASSERT_FALSE(procura.isNull()) << "the second lookup runs";
  }
  EXPECT_TRUE(procura.isNull()) << "the lookup went with its owner";
  // A lookup started afterwards with the same limit answers after the second one would have.
  QObject outro;
  bool depois = false;
  ASSERT_TRUE(staff::ProcurarCep(QStringLiteral("01001000"), &outro, [&](const staff::TRespostaCep&) { depois = true; },
                                 opcoes(300)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return depois; }, 5000));
  // The one answer is that of the first lookup. respostas lives outside the block, so a late
  // callback of the second would still be counted here.
  EXPECT_EQ(respostas, 1);
}

}  // namespace
