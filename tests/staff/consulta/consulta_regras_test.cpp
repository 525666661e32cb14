// The staff search without a window: the lines and parameters of each attempt, the name
// patterns, the filters in their order, and when the second attempt runs.
#include "staff/consulta/UservidorConsultaRegras.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using namespace velorin;
using staff::TFiltroConsulta;
using staff::TOrdemConsulta;
using staff::TTentativaConsulta;
using db::SearchAttempt;

// The CASE has no ELSE, so a servant whose efetivo_simnao is neither S nor N gets a null QUADRO.
// The text is compared exactly, down to the missing blank before the second WHEN and the blank at
// the end.
const QString kPrimeira = QStringLiteral(
    "select codigo,nome,apelido,case WHEN efetivo_simnao='S' THEN 'Efetivo'WHEN efetivo_simnao='N' THEN 'Não "
    "Efetivo'end AS QUADRO from servidores where nome like :Nome ");
// Same columns and same condition as the first line; the two differ only in the QUADRO labels, so
// the first line of a statement, or a label that is not blank in the list, tells which attempt
// produced it.
const QString kSegunda = QStringLiteral(
    "select codigo,nome,apelido,case WHEN efetivo_simnao='S' THEN 'SIM EFETIVO'WHEN efetivo_simnao='N' THEN 'NÃO "
    "EFETIVO'end AS QUADRO from servidores where nome like :Nome ");

// A parameter as "name=kind:value", so that a whole attempt compares as one list.
QStringList parametros(const TTentativaConsulta& t) {
  QStringList out;
  for (const auto& [nome, p] : t.parametros) {
    // A kind other than integer or text becomes "?", which the expected lists do not contain, so a
    // parameter bound with an unforeseen kind fails the comparison instead of passing by its
    // value.
    const char* tipo = p.kind() == db::Param::Kind::Integer ? "int" : p.kind() == db::Param::Kind::Text ? "text" : "?";
    out << nome + QLatin1Char('=') + QLatin1String(tipo) + QLatin1Char(':') + p.value().toString();
  }
  return out;
}

// Takes the place of the CPF formatter where the filter has no CPF. A call is recorded as a
// failure, and since ADD_FAILURE does not leave the function, an empty text is still returned.
QString semCPF(const QString&) {
  ADD_FAILURE() << "the CPF is asked for only when its box holds something";
  return {};
}

TEST(RegrasConsulta, each_attempt_starts_with_its_line_and_pattern_and_ends_with_the_order) {
  // With no order chosen the expected statement still has two lines, the second one empty: the
  // order line is part of the list even when it says nothing.
  const struct {
    TOrdemConsulta ordem;
    const char* linha;
  } ordens[] = {{TOrdemConsulta::Codigo, " order by codigo"}, {TOrdemConsulta::Nome, " order by nome"},
                {TOrdemConsulta::Nenhuma, ""}};
  for (const auto& o : ordens) {
    SCOPED_TRACE(o.linha);
    TFiltroConsulta f{.nome = QStringLiteral("SILVA"), .ordem = o.ordem};
    const TTentativaConsulta a = staff::TentativaConsulta(SearchAttempt::EndsWith, f, semCPF);
    const TTentativaConsulta b = staff::TentativaConsulta(SearchAttempt::Contains, f, semCPF);
    EXPECT_EQ(a.sql, (QStringList{kPrimeira, QString::fromLatin1(o.linha)}));
    EXPECT_EQ(b.sql, (QStringList{kSegunda, QString::fromLatin1(o.linha)}));
    EXPECT_EQ(parametros(a), QStringList{QStringLiteral("Nome=text:%%SILVA")});
    EXPECT_EQ(parametros(b), QStringList{QStringLiteral("Nome=text:%SILVA%")});
  }
}

TEST(RegrasConsulta, the_name_is_a_like_pattern_whose_backslash_is_only_text) {
  // In the row O\G the C++ literals halve their backslashes, so the name has one and the pattern
  // two. Backslash is the default escape of LIKE in PostgreSQL, and a doubled one matches a single
  // backslash. The empty name gives "%%" in both attempts, and blanks around a name are kept.
  const struct {
    const char* nome;
    const char* primeira;
    const char* segunda;
  } casos[] = {
      {"", "%%", "%%"},
      {"silva", "%%silva", "%silva%"},          // as typed: the comparison is case-sensitive
      {"DA%SILVA", "%%DA%SILVA", "%DA%SILVA%"},  // wildcards stay wildcards
      {"SILV_", "%%SILV_", "%SILV_%"},
      {"D'ARC", "%%D'ARC", "%D'ARC%"},
      {"O\\G", "%%O\\\\G", "%O\\\\G%"},
      {"\\", "%%\\\\", "%\\\\%"},
      {" JOSÉ ", "%% JOSÉ ", "% JOSÉ %"},
  };
  for (const auto& c : casos) {
    const QString nome = QString::fromUtf8(c.nome);
    EXPECT_EQ(staff::BuscaNomeConsulta(nome).pattern(SearchAttempt::EndsWith), QString::fromUtf8(c.primeira)) << c.nome;
    EXPECT_EQ(staff::BuscaNomeConsulta(nome).pattern(SearchAttempt::Contains), QString::fromUtf8(c.segunda)) << c.nome;
  }
}

struct Filtros {
  const char* name;
  TFiltroConsulta filtro;
  QStringList linhas;      // between the first line and the order line
  QStringList parametros;  // after Nome
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct; it has to stay in the namespace of its type.
void PrintTo(const Filtros& f, std::ostream* os) { *os << f.name; }

class FiltrosConsulta : public ::testing::TestWithParam<Filtros> {};

TEST_P(FiltrosConsulta, each_filter_that_holds_something_adds_its_line_and_value_in_order) {
  const Filtros& c = GetParam();
  QStringList cpfs;
  // Returns the same number whatever was typed, so P1 shows only that the formatter's result is
  // bound, while cpfs keeps the raw text it was given.
  const auto formata = [&](const QString& digitado) {
    cpfs << digitado;
    return QStringLiteral("529.982.247-25");
  };
  for (const SearchAttempt tentativa : {SearchAttempt::EndsWith, SearchAttempt::Contains}) {
    SCOPED_TRACE(static_cast<int>(tentativa));
    const TTentativaConsulta t = staff::TentativaConsulta(tentativa, c.filtro, formata);
    QStringList esperadas{tentativa == SearchAttempt::EndsWith ? kPrimeira : kSegunda};
    esperadas << c.linhas << QStringLiteral(" order by codigo");
    EXPECT_EQ(t.sql, esperadas);
    QStringList p = parametros(t);
    // removeFirst needs a list that is not empty, hence the fatal check. The entry dropped is
    // Nome, whose pattern the tests above cover.
    ASSERT_FALSE(p.isEmpty());
    p.removeFirst();
    EXPECT_EQ(p, c.parametros);
  }
  EXPECT_EQ(cpfs, c.filtro.cpf.isEmpty() ? QStringList() : (QStringList{c.filtro.cpf, c.filtro.cpf}))
      << "the typed text, once for each attempt built";
}

// Each filter owns its number: matricula alone is still P2, not P1. A text filter takes part when
// it is not empty, so two blanks count; a code takes part when its variant is valid and not null,
// so 0 counts while QVariant() and a null int do not.
INSTANTIATE_TEST_SUITE_P(
    Staff, FiltrosConsulta,
    ::testing::Values(
        Filtros{"none", {}, {}, {}},
        Filtros{"cpf_as_typed_goes_through_the_formatter",
                {.cpf = QStringLiteral("529 982 247 25")},
                {QStringLiteral(" and cnpjcpf =:P1 ")},
                {QStringLiteral("P1=text:529.982.247-25")}},
        Filtros{"matricula", {.matricula = QStringLiteral("M-1")}, {QStringLiteral(" and admatricula =:P2 ")},
                {QStringLiteral("P2=text:M-1")}},
        Filtros{"portaria_with_a_quote", {.portaria = QStringLiteral("P'7")}, {QStringLiteral(" and adportaria =:P3 ")},
                {QStringLiteral("P3=text:P'7")}},
        Filtros{"contrato_of_blanks_holds_something", {.contrato = QStringLiteral("  ")},
                {QStringLiteral(" and adcontrato =:P4 ")}, {QStringLiteral("P4=text:  ")}},
        Filtros{"secretaria_and_setor_by_code", {.secretaria = 3, .setor = 0},
                {QStringLiteral(" and idsecr =:P5 "), QStringLiteral(" and idsetor =:P6 ")},
                {QStringLiteral("P5=int:3"), QStringLiteral("P6=int:0")}},
        Filtros{"no_choice_is_null_or_invalid", {.secretaria = QVariant(QMetaType(QMetaType::Int)), .setor = QVariant()},
                {}, {}},
        Filtros{"all_in_the_order_of_the_page",
                {.nome = QStringLiteral("ANA"), .cpf = QStringLiteral("52998224725"), .matricula = QStringLiteral("M"),
                 .portaria = QStringLiteral("P"), .contrato = QStringLiteral("C"), .secretaria = 2, .setor = 5},
                {QStringLiteral(" and cnpjcpf =:P1 "), QStringLiteral(" and admatricula =:P2 "),
                 QStringLiteral(" and adportaria =:P3 "), QStringLiteral(" and adcontrato =:P4 "),
                 QStringLiteral(" and idsecr =:P5 "), QStringLiteral(" and idsetor =:P6 ")},
                {QStringLiteral("P1=text:529.982.247-25"), QStringLiteral("P2=text:M"), QStringLiteral("P3=text:P"),
                 QStringLiteral("P4=text:C"), QStringLiteral("P5=int:2"), QStringLiteral("P6=int:5")}}),
    [](const ::testing::TestParamInfo<Filtros>& i) { return std::string(i.param.name); });

TEST(RegrasConsulta, the_second_attempt_runs_only_when_the_first_finds_nothing_and_formats_the_cpf_again) {
  const TFiltroConsulta f{.nome = QStringLiteral("SIL"), .cpf = QStringLiteral("1")};
  for (const bool primeiraAcha : {true, false}) {
    SCOPED_TRACE(primeiraAcha);
    int formatados = 0;
    QStringList abertas;
    const auto formata = [&](const QString&) {
      ++formatados;
      return QString();
    };
    // run calls the lambda for one attempt after the other and stops when it returns true. If the
    // first finds, abertas has one line and formatados is 1; if neither finds, both come to 2. The
    // pattern argument goes unused because TentativaConsulta derives it from the filter.
    staff::BuscaNomeConsulta(f.nome).run([&](SearchAttempt tentativa, const QString&) {
      abertas << staff::TentativaConsulta(tentativa, f, formata).sql.first();
      return primeiraAcha;
    });
    EXPECT_EQ(abertas, primeiraAcha ? QStringList{kPrimeira} : (QStringList{kPrimeira, kSegunda}));
    EXPECT_EQ(formatados, abertas.size());
  }
}

}  // namespace
