// The two-pass name search: the patterns each screen's style writes, the second attempt only
// when the first found nothing, and the search on a real server (LIKE and ILIKE).
#include "platform/db/dataset.h"
#include "platform/db/namesearch.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace velorin;
using db::NameSearch;
using db::SearchAttempt;
using db::SearchStyle;

// ---- Patterns ------------------------------------------------------------------------------------

const SearchStyle kRegistry{.upperCaseAZ = true};
// PostgreSQL's LIKE takes two percents for what one means, so this prefix changes the text sent
// and not the names found.
const SearchStyle kStaff{.endsWithPrefix = QStringLiteral("%%")};

// One search text under one style, with both patterns spelled out as they must leave NameSearch,
// after any change of case and doubling of backslashes.
struct PatternCase {
  const char* name;
  SearchStyle style;
  QString typed;
  QString endsWith;
  QString contains;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the bytes of the struct.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, are_the_text_after_any_beginning_then_inside_any_name) {
  const NameSearch search(GetParam().typed, GetParam().style);
  // text() gives back what was typed, even where the patterns are upper-cased or escaped.
  EXPECT_EQ(search.text(), GetParam().typed);
  EXPECT_EQ(search.pattern(SearchAttempt::EndsWith), GetParam().endsWith);
  EXPECT_EQ(search.pattern(SearchAttempt::Contains), GetParam().contains);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, Patterns,
    ::testing::Values(
        PatternCase{"registry_upper_cases_a_to_z", kRegistry, QStringLiteral("saude"), QStringLiteral("%SAUDE"),
                    QStringLiteral("%SAUDE%")},
        PatternCase{"registry_leaves_other_letters_as_typed", kRegistry, QStringLiteral("saúde"),
                    QStringLiteral("%SAúDE"), QStringLiteral("%SAúDE%")},
        PatternCase{"staff_keeps_the_case_and_writes_two_percents", kStaff, QStringLiteral("Ana"),
                    QStringLiteral("%%Ana"), QStringLiteral("%Ana%")},
        PatternCase{"percent_and_underscore_stay_wildcards", kStaff, QStringLiteral("a%b_c"),
                    QStringLiteral("%%a%b_c"), QStringLiteral("%a%b_c%")},
        PatternCase{"a_backslash_is_doubled", kRegistry, QStringLiteral("c:\\"), QStringLiteral("%C:\\\\"),
                    QStringLiteral("%C:\\\\%")},
        PatternCase{"empty_text_any_name", SearchStyle{}, QString(), QStringLiteral("%"), QStringLiteral("%%")}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- Attempts ------------------------------------------------------------------------------------

struct RunCase {
  const char* name;
  SearchStyle style;
  QString typed;
  // What the callback answers to the first attempt; to the second it answers false in every case.
  bool firstFinds;
  std::vector<SearchAttempt> run;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class Attempts : public ::testing::TestWithParam<RunCase> {};

TEST_P(Attempts, the_second_runs_only_when_the_first_found_nothing) {
  std::vector<SearchAttempt> run;
  // The callback's true means that names were found and ends the search; on false the next attempt
  // follows, if the style allows one.
  const SearchAttempt shown = NameSearch(GetParam().typed, GetParam().style).run([&](SearchAttempt a, const QString&) {
    run.push_back(a);
    return a == SearchAttempt::EndsWith && GetParam().firstFinds;
  });
  EXPECT_EQ(run, GetParam().run);
  // The attempt returned is the last one made, also when that one found nothing either.
  EXPECT_EQ(shown, run.back());
}

// Without a text both patterns match any name, so a second attempt could find nothing that the
// first missed; onceWithoutText spares it. A typed text still gets both attempts.
const SearchStyle kOnce{.endsWithPrefix = QStringLiteral("%%"), .onceWithoutText = true};

INSTANTIATE_TEST_SUITE_P(
    Cases, Attempts,
    ::testing::Values(
        RunCase{"found_by_the_first", kRegistry, QStringLiteral("a"), true, {SearchAttempt::EndsWith}},
        RunCase{"nothing_first_then_the_second", kRegistry, QStringLiteral("a"), false,
                {SearchAttempt::EndsWith, SearchAttempt::Contains}},
        RunCase{"empty_text_searches_twice_by_default", kRegistry, QString(), false,
                {SearchAttempt::EndsWith, SearchAttempt::Contains}},
        RunCase{"empty_text_once_where_the_style_says", kOnce, QString(), false, {SearchAttempt::EndsWith}},
        RunCase{"a_text_twice_also_where_empty_is_once", kOnce, QStringLiteral("a"), false,
                {SearchAttempt::EndsWith, SearchAttempt::Contains}}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- On the server -------------------------------------------------------------------------------

class OnTheServer : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the inserts
    // would go on in a test already skipped.
    if (IsSkipped()) return;
    // One name begins with SAUDE, one ends with it, one ends in a backslash, and one has mixed
    // case and accents.
    for (const char* nome : {"SAUDE BUCAL", "SECRETARIA DE SAUDE", "C:\\TEMP\\", "Educação"})
      sql(QStringLiteral("insert into cargo (nome) values (:n)"), {{"n", db::Param::text(QString::fromUtf8(nome))}});
    ds = std::make_unique<db::Dataset>(*session);
  }
  void TearDown() override {
    // The dataset was built on the session, so it goes before the base class tears down.
    ds.reset();
    DbTest::TearDown();
  }
  // The names listed by the search of `typed` in the given statement, and the statements sent.
  QStringList search(const QString& typed, const SearchStyle& style, const QString& statement) {
    // Emptied here so that sent holds the patterns of the latest search only, and its size is the
    // number of attempts.
    sent.clear();
    // The callback runs once for each attempt and prepares its query; N must match the :N in the
    // statement the test passes.
    shown = db::openNameSearch(*ds, NameSearch(typed, style), [&](db::Query& q, SearchAttempt, const QString& p) {
      q.setSql(statement);
      q.setParam(QStringLiteral("N"), db::Param::text(p));
      sent.append(p);
    });
    QStringList names;
    for (int r = 0; r < ds->rowCount(); ++r) names.append(ds->value(r, ds->fieldIndex(QStringLiteral("nome"))).toString());
    return names;
  }
  std::unique_ptr<db::Dataset> ds;
  QStringList sent;
  SearchAttempt shown = SearchAttempt::EndsWith;
};

// LIKE minds the case, so the stored capitals are found only because the registry style
// upper-cases the text. The order by keeps the lists comparable.
const QString kLike = QStringLiteral("select nome from cargo where nome like :N and codigo>0 order by nome");

TEST_F(OnTheServer, the_names_ending_with_the_text_come_first_and_alone) {
  // SAUDE BUCAL contains the text too, but it ends in BUCAL; since the first attempt found a name,
  // the second that would have listed it is not made.
  EXPECT_EQ(search(QStringLiteral("saude"), kRegistry, kLike), QStringList{QStringLiteral("SECRETARIA DE SAUDE")});
  EXPECT_EQ(sent, QStringList{QStringLiteral("%SAUDE")});
  EXPECT_EQ(shown, SearchAttempt::EndsWith);
}

TEST_F(OnTheServer, the_names_containing_it_when_none_ends_with_it) {
  // No name contains BUCAL S, so both attempts come back empty, and that is an empty list rather
  // than an error.
  EXPECT_EQ(search(QStringLiteral("bucal s"), kRegistry, kLike), QStringList{});
  // %SAUDE B finds nothing because no name ends so; %SAUDE B% then finds SAUDE BUCAL.
  EXPECT_EQ(search(QStringLiteral("saude b"), kRegistry, kLike), QStringList{QStringLiteral("SAUDE BUCAL")});
  EXPECT_EQ(sent, (QStringList{QStringLiteral("%SAUDE B"), QStringLiteral("%SAUDE B%")}));
  EXPECT_EQ(shown, SearchAttempt::Contains);
}

TEST_F(OnTheServer, a_text_ending_in_a_backslash_matches_it_and_is_no_error) {
  EXPECT_EQ(search(QStringLiteral("temp\\"), kRegistry, kLike), QStringList{QStringLiteral("C:\\TEMP\\")});
}

TEST_F(OnTheServer, ilike_finds_any_case_and_the_empty_text_lists_every_name_in_one_attempt) {
  const QString ilike = QStringLiteral("select nome from cargo where nome ilike :N and codigo>0 order by nome");
  // Educação does not end in EDUCA, so the second pattern finds it, with ILIKE ignoring the case.
  EXPECT_EQ(search(QStringLiteral("EDUCA"), kOnce, ilike), QStringList{QStringLiteral("Educação")});
  EXPECT_EQ(sent, (QStringList{QStringLiteral("%%EDUCA"), QStringLiteral("%EDUCA%")}));
  EXPECT_EQ(search(QString(), kOnce, ilike).size(), 4);
  EXPECT_EQ(sent.size(), 1);
}

TEST_F(OnTheServer, a_failed_attempt_leaves_no_list_and_is_thrown) {
  search(QStringLiteral("saude"), kRegistry, kLike);
  ASSERT_TRUE(ds->isOpen()) << "precondition: a list from before";
  // The column nomx does not exist, so the server refuses the first attempt. The list opened
  // before must not stay, or it would pass for the result of this search.
  EXPECT_THROW(search(QStringLiteral("saude"), kRegistry, QStringLiteral("select nome from cargo where nomx like :N")),
               db::DbError);
  EXPECT_FALSE(ds->isOpen());
}

}  // namespace
