/*
 * Checks how SQL text and parameters are prepared before they reach the server. A table of
 * statements goes through translateNamedParameters, which turns names like :codigo into
 * PostgreSQL's numbered $1 and lists the names in the order of those numbers. A second table runs
 * calls on a session that was never opened and tells from the SQLSTATE how far each one got:
 * stopped at the text, or let through to the missing connection.
 */
#include "platform/db/sqlparams.h"

#include "platform/db/session.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using velorin::db::translateNamedParameters;

struct Case {
  const char* name;
  const char* sql;
  const char* expected;
  // In upper case and without repeats; the first name belongs to $1, the second to $2.
  QStringList names;
};

class NamedParameters : public ::testing::TestWithParam<Case> {};

TEST_P(NamedParameters, Translates) {
  const Case& c = GetParam();
  const auto t = translateNamedParameters(QString::fromUtf8(c.sql));
  EXPECT_EQ(t.text.toStdString(), std::string(c.expected));
  EXPECT_EQ(t.names, c.names);
}

// In "select :P1, :P10, :P1" the whole name is read, so :P10 is not taken for :P1 and a zero, and
// the repeat reuses its number: $1, $2, $1. A double colon is a cast, and a digit after a colon
// starts no name, as in arr[1:2]. Colons inside literals, quoted identifiers, comments and dollar
// quotes stay as they are; in an E string the escaped quote does not end the literal. A literal
// left open runs to the end without an error.
INSTANTIATE_TEST_SUITE_P(
    Sql, NamedParameters,
    ::testing::Values(
        Case{"plain", "select * from cargo where codigo=:codigo", "select * from cargo where codigo=$1", {"CODIGO"}},
        Case{"p1_beside_p10", "select :P1, :P10, :P1", "select $1, $2, $1", {"P1", "P10"}},
        Case{"case_insensitive_repeat", "where a=:Nome or b=:NOME", "where a=$1 or b=$1", {"NOME"}},
        Case{"cast_after_param", "select :d::date", "select $1::date", {"D"}},
        Case{"cast_not_param", "select x::integer, y ::text", "select x::integer, y ::text", {}},
        Case{"colon_in_literal", "select 'a:b', ':x', 'it''s :y' || :z", "select 'a:b', ':x', 'it''s :y' || $1", {"Z"}},
        Case{"escape_string", "select E'a\\':b' || :c", "select E'a\\':b' || $1", {"C"}},
        Case{"quoted_identifier", "select \"col:x\" from t where \"se\xc3\xa7\xc3\xa3o_vota\"=:s",
             "select \"col:x\" from t where \"se\xc3\xa7\xc3\xa3o_vota\"=$1", {"S"}},
        Case{"line_comment", "select 1 -- :nope\nwhere a=:yes", "select 1 -- :nope\nwhere a=$1", {"YES"}},
        Case{"nested_block_comment", "/* :a /* :b */ :c */ select :d", "/* :a /* :b */ :c */ select $1", {"D"}},
        Case{"dollar_quotes", "select $$ :a $$, $t$ :b $t$, :c", "select $$ :a $$, $t$ :b $t$, $1", {"C"}},
        Case{"array_slice", "select arr[1:2] from t", "select arr[1:2] from t", {}},
        Case{"unterminated_literal", "select ':a", "select ':a", {}},
        Case{"accented_name", "select :descri\xc3\xa7\xc3\xa3o", "select $1", {QString::fromUtf8("DESCRIÇÃO")}}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// A text with a NUL would reach the server cut short at it (the library sends C strings): it is
// refused before anything is sent, here on a session that was never opened, so that the refusal
// cannot come from the server. A NUL inside bytes travels whole.
struct NulCase {
  const char* name;
  std::function<void(velorin::db::Session&)> run;
  // True when the text itself must be refused, false when the call must get as far as the
  // connection.
  bool refused;
};
void PrintTo(const NulCase& c, std::ostream* os) { *os << c.name; }

class NulCharacter : public ::testing::TestWithParam<NulCase> {};

// The NUL stands in the middle, so a C string would end after ANTES and lose the rest.
const QString kComNul = QStringLiteral("ANTES") + QChar(0) + QStringLiteral("DEPOIS");

TEST_P(NulCharacter, is_refused_before_anything_is_sent) {
  velorin::db::Session session;
  try {
    // Every case must throw: a call that is let through still fails, because the session has no
    // connection.
    GetParam().run(session);
    FAIL() << "nothing was refused";
  } catch (const velorin::db::DbError& e) {
    if (GetParam().refused) {
      // 22021 is the standard code for a character outside the accepted repertoire.
      EXPECT_EQ(e.sqlState(), QStringLiteral("22021"));
      EXPECT_EQ(e.serverText(), QStringLiteral("O texto tem um caractere nulo (NUL), que o banco de dados não aceita; "
                                               "nada foi enviado."));
    } else {
      // 08003 means that the connection does not exist, so the bytes passed the check on the text.
      EXPECT_EQ(e.sqlState(), QStringLiteral("08003")) << "it went on to the connection";
    }
  }
}

using velorin::db::Param;
INSTANTIATE_TEST_SUITE_P(
    Sql, NulCharacter,
    ::testing::Values(
        NulCase{"text_parameter",
                [](velorin::db::Session& s) { s.execRaw(QStringLiteral("select $1"), {Param::text(kComNul)}); }, true},
        NulCase{"named_parameter",
                [](velorin::db::Session& s) {
                  // The name is translated first, so the check must hold on this path as well as
                  // for numbered parameters.
                  s.exec(QStringLiteral("select * from servidores where nome like :Nome"),
                         {{QStringLiteral("Nome"), Param::text(QStringLiteral("%%") + QChar(0) + QStringLiteral("A"))}});
                },
                true},
        NulCase{"statement", [](velorin::db::Session& s) { s.execRaw(QStringLiteral("select 1") + kComNul); }, true},
        NulCase{"script", [](velorin::db::Session& s) { s.execScript(QStringLiteral("select 1;") + kComNul); }, true},
        NulCase{"bytes_travel_whole",
                [](velorin::db::Session& s) {
                  // The length is given because QByteArray would otherwise stop at the NUL and
                  // hold one byte instead of three.
                  s.execRaw(QStringLiteral("select $1"), {Param::bytes(QByteArray("A\0B", 3))});
                },
                false}),
    [](const ::testing::TestParamInfo<NulCase>& p) { return std::string(p.param.name); });

}  // namespace
