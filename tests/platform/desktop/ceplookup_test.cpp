/*
 * Checks a postal code lookup from the typed text to the reported result. Tables of cases cover
 * the pure steps first: reducing the text to digits, putting them into an address template and
 * reading the JSON that comes back. The later tests run the whole lookup object against a
 * CepServer on loopback, mostly through lookUp, which turns the asynchronous finished signal into
 * a return value. Each of those tests first sets the answer for a path, then starts the lookup,
 * then compares the outcome with the requests the server recorded.
 */
#include "platform/desktop/ceplookup.h"
#include "platform/desktop/cep_server.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <optional>

namespace desktop = velorin::desktop;
using Status = desktop::CepResult::Status;
using velorin::test::CepServer;

namespace {

// Carries complemento and ibge besides the five fields the tests compare, so the reader has to
// pass over keys it does not use.
const QByteArray kFull = R"({"cep": "01001-000", "logradouro": "Praça da Sé", "complemento": "lado ímpar",
  "bairro": "Sé", "localidade": "São Paulo", "uf": "SP", "ibge": "3550308"})";

struct DigitsCase {
  const char* name;
  QString typed;
  QString digits;  // empty: refused
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside the struct;
// without it a failing case is shown as raw bytes.
void PrintTo(const DigitsCase& c, std::ostream* os) { *os << c.name; }

class CepDigitsTest : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(CepDigitsTest, keeps_exactly_eight_digits) {
  // A null and an empty QString compare equal, so a refusal may come back as either.
  EXPECT_EQ(desktop::cepDigits(GetParam().typed), GetParam().digits);
}

// " 01.001-000 " loses its blanks, dot and dash and leaves the eight digits 01001000, while seven
// or nine digits are neither padded nor cut. The Arabic-Indic text is eight characters that
// Unicode also calls digits, so only a test for '0' to '9' refuses it. The lambda's names become
// part of the test names and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, CepDigitsTest,
    ::testing::Values(DigitsCase{"eight_digits", QStringLiteral("01001000"), QStringLiteral("01001000")},
                      DigitsCase{"with_a_dash", QStringLiteral("01001-000"), QStringLiteral("01001000")},
                      DigitsCase{"dots_and_blanks", QStringLiteral(" 01.001-000 "), QStringLiteral("01001000")},
                      DigitsCase{"seven_digits", QStringLiteral("0100100"), QString()},
                      DigitsCase{"nine_digits", QStringLiteral("010010000"), QString()},
                      DigitsCase{"a_letter_among_them", QStringLiteral("0100a1000"), QString()},
                      DigitsCase{"other_scripts_digits", QStringLiteral("٠١٠٠١٠٠٠"), QString()},
                      DigitsCase{"empty", QString(), QString()}),
    [](const auto& c) { return std::string(c.param.name); });

// The last text is eight characters long but holds a letter, so length alone does not decide
// whether the dash goes in.
TEST(CepFormatTest, shows_eight_digits_with_the_dash_and_leaves_other_texts) {
  EXPECT_EQ(desktop::formatCep(QStringLiteral("01001000")), QStringLiteral("01001-000"));
  EXPECT_EQ(desktop::formatCep(QStringLiteral("0100100")), QStringLiteral("0100100"));
  EXPECT_EQ(desktop::formatCep(QStringLiteral("0100a000")), QStringLiteral("0100a000"));
}

struct AddressCase {
  const char* name;
  QString addressTemplate;
  QString expected;  // empty: refused
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class CepAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CepAddressTest, only_https_or_loopback_http_with_the_digits_in_place) {
  const QUrl url = desktop::cepRequestUrl(GetParam().addressTemplate, QStringLiteral("01001000"));
  // An invalid QUrl is turned into an empty string here, which lets one table column hold both the
  // accepted addresses and the refusals.
  EXPECT_EQ(url.isValid() ? url.toString() : QString(), GetParam().expected);
}

// Plain http passes only for a loopback host, and the whole host name counts:
// 127.0.0.1.example.com starts like the loopback address but is a name anyone's DNS could answer.
// Blanks around the template are trimmed. A template without %1 is refused, since every code would
// then ask for the same page.
INSTANTIATE_TEST_SUITE_P(
    Cases, CepAddressTest,
    ::testing::Values(
        AddressCase{"https", QStringLiteral(" https://viacep.com.br/ws/%1/json/ "),
                    QStringLiteral("https://viacep.com.br/ws/01001000/json/")},
        AddressCase{"digits_in_the_query", QStringLiteral("https://cep.local/busca?cep=%1&formato=json"),
                    QStringLiteral("https://cep.local/busca?cep=01001000&formato=json")},
        AddressCase{"http_on_loopback", QStringLiteral("http://127.0.0.1:8080/%1"),
                    QStringLiteral("http://127.0.0.1:8080/01001000")},
        AddressCase{"http_on_ipv6_loopback", QStringLiteral("http://[::1]/%1"), QStringLiteral("http://[::1]/01001000")},
        AddressCase{"http_on_localhost", QStringLiteral("http://localhost/%1"), QStringLiteral("http://localhost/01001000")},
        AddressCase{"http_elsewhere", QStringLiteral("http://viacep.com.br/ws/%1/json/"), QString()},
        AddressCase{"loopback_lookalike_name", QStringLiteral("http://127.0.0.1.example.com/%1"), QString()},
        AddressCase{"no_place_for_the_digits", QStringLiteral("https://viacep.com.br/ws/json/"), QString()},
        AddressCase{"other_scheme", QStringLiteral("ftp://cep.local/%1"), QString()},
        AddressCase{"no_host", QStringLiteral("https:///%1"), QString()},
        AddressCase{"empty", QString(), QString()}),
    [](const auto& c) { return std::string(c.param.name); });

struct AnswerCase {
  const char* name;
  QByteArray body;
  Status status;
  // Stays empty for the outcomes without an address, so those cases also prove that no half-read
  // field is left in the result.
  desktop::CepAddress address;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class CepAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CepAnswerTest, reads_the_service_json) {
  // The second argument is the code that was asked for. An answer whose own cep has other digits,
  // such as 70040-010, is Malformed, while 01001000 and 01001-000 both match; an answer with no
  // cep at all is accepted if it has an address.
  const desktop::CepResult r = desktop::parseCepAnswer(GetParam().body, QStringLiteral("01001000"));
  EXPECT_EQ(r.status, GetParam().status);
  const desktop::CepAddress& e = GetParam().address;
  // The code is kept as the service wrote it: sent as 01001000, it is expected back without a
  // dash.
  EXPECT_EQ(r.address.cep, e.cep);
  EXPECT_EQ(r.address.street, e.street);
  EXPECT_EQ(r.address.district, e.district);
  EXPECT_EQ(r.address.city, e.city);
  EXPECT_EQ(r.address.state, e.state);
}

// Filled by position: code, street, district, city, state.
const desktop::CepAddress kSe{QStringLiteral("01001-000"), QStringLiteral("Praça da Sé"), QStringLiteral("Sé"),
                              QStringLiteral("São Paulo"), QStringLiteral("SP")};

INSTANTIATE_TEST_SUITE_P(
    Cases, CepAnswerTest,
    ::testing::Values(
        AnswerCase{"full_answer", kFull, Status::Found, kSe},
        AnswerCase{"whole_city_cep_without_street",
                   R"({"cep":"01001000","logradouro":"","bairro":"","localidade":"Ibiá","uf":"MG"})", Status::Found,
                   {QStringLiteral("01001000"), {}, {}, QStringLiteral("Ibiá"), QStringLiteral("MG")}},
        AnswerCase{"line_breaks_and_runs_of_blanks_collapse",
                   R"({"logradouro":"  Rua\n das   Flores ","localidade":"Ibiá"})", Status::Found,
                   {{}, QStringLiteral("Rua das Flores"), {}, QStringLiteral("Ibiá"), {}}},
        AnswerCase{"a_nul_in_a_text_is_dropped", R"({"logradouro":"ANTES\u0000DEPOIS","localidade":"Ibiá"})",
                   Status::Found, {{}, QStringLiteral("ANTESDEPOIS"), {}, QStringLiteral("Ibiá"), {}}},
        AnswerCase{"erro_true", R"({"erro": true})", Status::NotFound, {}},
        AnswerCase{"erro_as_text", R"({"erro": "true"})", Status::NotFound, {}},
        AnswerCase{"erro_false_with_an_address", R"({"erro": false, "cep": "01001-000", "localidade": "São Paulo"})",
                   Status::Found, {QStringLiteral("01001-000"), {}, {}, QStringLiteral("São Paulo"), {}}},
        AnswerCase{"not_json", "<html>Service Unavailable</html>", Status::Malformed, {}},
        AnswerCase{"json_array", R"([{"cep":"01001-000"}])", Status::Malformed, {}},
        AnswerCase{"object_without_an_address", R"({"status": "ok"})", Status::Malformed, {}},
        AnswerCase{"number_where_a_text_belongs", R"({"cep":"01001-000","logradouro":12})", Status::Malformed, {}},
        AnswerCase{"answer_for_another_cep", R"({"cep":"70040-010","localidade":"Brasília","uf":"DF"})",
                   Status::Malformed, {}},
        AnswerCase{"empty_body", "", Status::Malformed, {}}),
    [](const auto& c) { return std::string(c.param.name); });

// Runs one lookup to its end in the event loop, failing instead of hanging.
std::optional<desktop::CepResult> lookUp(const QString& addressTemplate, const QString& typed,
                                         desktop::CepLookupOptions options = {}) {
  desktop::CepLookup lookup(addressTemplate, options);
  std::optional<desktop::CepResult> result;
  // Counted apart from result, because a second signal would merely overwrite the first and go
  // unseen.
  int emitted = 0;
  QObject::connect(&lookup, &desktop::CepLookup::finished, [&](const desktop::CepResult& r) {
    result = r;
    ++emitted;
  });
  lookup.start(typed);
  // Callers may rely on finished arriving later from the event loop, even when the code or address
  // is refused and nothing is sent; until then the lookup counts as running.
  EXPECT_FALSE(result) << "finished came from inside start()";
  EXPECT_TRUE(lookup.isRunning());
  // The wait is far longer than the time limits the tests set, so it ends only a lookup that never
  // reports. ASSERT_TRUE cannot be used in a function that returns a value, hence the optional:
  // callers test it before they read it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000)) << "no result";
  // Whatever the end of the lookup queued runs before the count.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(emitted, 1);
  EXPECT_FALSE(lookup.isRunning());
  return result;
}

struct ServerCase {
  const char* name;
  CepServer::Answer answer;
  Status status;
  // 0 when no response arrived at all, as with the silent server.
  int httpStatus;
};
void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

class CepLookupTest : public ::testing::TestWithParam<ServerCase> {};

TEST_P(CepLookupTest, ends_with_the_kind_of_outcome) {
  CepServer server;
  server.set(CepServer::path("01001000"), GetParam().answer);
  // A short limit keeps the silent server's case quick; the others end well before it.
  const auto r = lookUp(server.addressTemplate(), QStringLiteral("01001-000"), {.timeoutMs = 1500});
  // Leaves the test here if there is no result; the lines below dereference it.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, GetParam().status);
  EXPECT_EQ(r->httpStatus, GetParam().httpStatus);
  // The dash typed by the user is gone from the path, and a single entry shows that a failed
  // lookup is not tried again.
  EXPECT_EQ(server.requestPaths, QList<QByteArray>{CepServer::path("01001000")});
  EXPECT_LT(server.endlessBytesSent, 64 * 1024 * 1024) << "the endless answer was read on";
}

// Valid JSON for the right code with 10,485,760 letters as its street, so nothing but its size can
// be the reason to refuse it.
const QByteArray kTenMegabytes = R"({"cep":"01001-000","logradouro":")" + QByteArray(10 * 1024 * 1024, 'a') + R"("})";

// The HTTP status is judged before the body: a 500 that carries erro is an HttpError, not
// NotFound, and a 404 with a ten megabyte page is not TooLarge. With status 200 the size limit has
// to hold both for an announced length and for a body that announces none.
INSTANTIATE_TEST_SUITE_P(
    Cases, CepLookupTest,
    ::testing::Values(
        ServerCase{"full_answer", {.bytes = CepServer::response(200, kFull)}, Status::Found, 200},
        ServerCase{"unknown_cep", {.bytes = CepServer::response(200, R"({"erro": "true"})")}, Status::NotFound, 200},
        ServerCase{"status_404", {.bytes = CepServer::response(404, "not found")}, Status::HttpError, 404},
        ServerCase{"status_500", {.bytes = CepServer::response(500, R"({"erro": true})")}, Status::HttpError, 500},
        ServerCase{"status_404_with_a_huge_page", {.bytes = CepServer::response(404, kTenMegabytes)},
                   Status::HttpError, 404},
        ServerCase{"not_json", {.bytes = CepServer::response(200, "<html>ok</html>")}, Status::Malformed, 200},
        ServerCase{"ten_megabytes_announced", {.bytes = CepServer::response(200, kTenMegabytes)}, Status::TooLarge, 200},
        ServerCase{"endless_body_without_a_length", {.kind = CepServer::Kind::Endless}, Status::TooLarge, 200},
        ServerCase{"server_that_never_answers", {.kind = CepServer::Kind::Silent}, Status::Timeout, 0},
        // What the service did, not a wrong setting: the address set is a good one.
        ServerCase{"redirect_to_plain_http_elsewhere",
                   {.bytes = CepServer::response(302, {}, "Location: http://cep.example.com/ws/01001000/json/\r\n")},
                   Status::RedirectRefused, 302}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(CepLookupServerTest, asks_the_address_with_the_digits_and_follows_an_allowed_redirect) {
  CepServer server;
  // The Location has no host, so it must be resolved against the address just asked, which keeps
  // it on loopback, where http is allowed.
  server.set(CepServer::path("01001000"),
             {.bytes = CepServer::response(301, {}, "Location: /ws/01001000/json/novo\r\n")});
  server.set(CepServer::path("01001000") + "novo", {.bytes = CepServer::response(200, kFull)});
  const auto r = lookUp(server.addressTemplate(), QStringLiteral("01001000"), {.userAgent = QStringLiteral("Velorin")});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, Status::Found);
  EXPECT_EQ(r->address.city, QStringLiteral("São Paulo"));
  EXPECT_EQ(server.requestPaths.size(), 2);
  // Header names may come in any case, so the request is lowered first; that is why the agent is
  // looked for as velorin.
  const QByteArray request = server.lastRequest.toLower();
  EXPECT_TRUE(request.contains("user-agent: velorin\r\n")) << request.toStdString();
  // Qt offers compression by itself unless this header is set; identity asks for a body whose size
  // in transit is its real size.
  EXPECT_TRUE(request.contains("accept-encoding: identity\r\n")) << request.toStdString();
}

// A redirect that leads back to itself: given up after a few, told as such, not as an HTTP error.
TEST(CepLookupServerTest, a_redirect_loop_is_told_as_one) {
  CepServer server;
  server.set(CepServer::path("01001000"),
             {.bytes = CepServer::response(302, {}, "Location: /ws/01001000/json/\r\n")});
  const auto r = lookUp(server.addressTemplate(), QStringLiteral("01001000"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, Status::TooManyRedirects);
  // More than one request proves the redirect was followed before the lookup gave up.
  EXPECT_GT(server.requestPaths.size(), 1);
  EXPECT_LE(server.requestPaths.size(), 5) << "given up after a few";
}

TEST(CepLookupServerTest, nothing_is_asked_for_a_wrong_cep_or_a_refused_address) {
  CepServer server;
  const auto wrong = lookUp(server.addressTemplate(), QStringLiteral("0100100"));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, Status::InvalidCep);
  // Keeps the port and the %1 and changes only the host, which makes a well-formed address that
  // fails on plain http alone.
  const QString plainHttp = server.addressTemplate().replace(QStringLiteral("127.0.0.1"), QStringLiteral("cep.example.com"));
  ASSERT_TRUE(plainHttp.startsWith(QStringLiteral("http://cep.example.com:")));
  const auto refused = lookUp(plainHttp, QStringLiteral("01001000"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, Status::AddressRefused);
  EXPECT_TRUE(server.requestPaths.isEmpty());
}

TEST(CepLookupServerTest, a_closed_port_is_no_network) {
  QTcpServer probe;  // a port that was free a moment ago refuses the connection
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const QString address = QStringLiteral("http://127.0.0.1:%1/%2").arg(probe.serverPort()).arg(QStringLiteral("%1"));
  probe.close();
  const auto r = lookUp(address, QStringLiteral("01001000"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, Status::NoNetwork);
}

TEST(CepLookupServerTest, a_new_start_or_the_end_of_the_object_gives_the_running_lookup_up) {
  CepServer server;
  server.set(CepServer::path("11111111"), {.kind = CepServer::Kind::Silent});
  server.set(CepServer::path("22222222"), {.kind = CepServer::Kind::Silent});
  server.set(CepServer::path("01001000"), {.bytes = CepServer::response(200, kFull)});
  // Declared outside the inner block so that it outlives the lookup and can still be checked after
  // the object is gone.
  QList<Status> results;
  {
    desktop::CepLookup lookup(server.addressTemplate(), {.timeoutMs = 300});
    QObject::connect(&lookup, &desktop::CepLookup::finished, [&](const desktop::CepResult& r) { results.append(r.status); });
    lookup.start(QStringLiteral("11111111"));
    // The restart must hit a request already on its way, not one that has yet to leave.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestPaths.size() == 1; }, 5000));
    lookup.start(QStringLiteral("01001000"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.isEmpty(); }, 5000));
    EXPECT_EQ(results, QList<Status>{Status::Found});
    // Two closed connections: the answered one and the abandoned one, which the silent server
    // would not have ended itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.disconnections == 2; }, 5000)) << "the first request given up";

    // A lookup started after the first one runs out of time after it: when it has, the first
    // would have told its own end before.
    lookup.start(QStringLiteral("22222222"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2; }, 5000));
    EXPECT_FALSE(lookup.isRunning()) << "the second result was the last lookup's own";
    EXPECT_EQ(results, (QList<Status>{Status::Found, Status::Timeout}));

    lookup.start(QStringLiteral("11111111"));
    // The fourth request is the one just started, after 11111111, 01001000 and 22222222. The block
    // then ends while it is still running, which destroys the lookup.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestPaths.size() == 4; }, 5000));
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.disconnections == 4; }, 5000)) << "the last request given up";
  // Delivers anything the destroyed lookup may have left queued before the results are compared
  // for the last time.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(results, (QList<Status>{Status::Found, Status::Timeout})) << "a destroyed lookup reports nothing";
}

}  // namespace
