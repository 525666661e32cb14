#include "platform/db/sqlparams.h"

#include <gtest/gtest.h>

namespace {

using velorin::db::translateNamedParameters;

struct Case {
  const char* name;
  const char* sql;
  const char* expected;
  QStringList names;
};

class NamedParameters : public ::testing::TestWithParam<Case> {};

TEST_P(NamedParameters, Translates) {
  const Case& c = GetParam();
  const auto t = translateNamedParameters(QString::fromUtf8(c.sql));
  EXPECT_EQ(t.text.toStdString(), std::string(c.expected));
  EXPECT_EQ(t.names, c.names);
}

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

}  // namespace
