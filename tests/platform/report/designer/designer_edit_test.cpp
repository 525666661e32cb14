// The designer's editing steps on a template, where the screen cannot show the difference.
#include "platform/report/designer/designeredit.h"

#include <gtest/gtest.h>

namespace velorin::report {
namespace {

// Holds one expression text with two independent expectations: the format found in it, and the
// whole text after the format is set.
struct FormatCase {
  const char* name;
  const char* text;
  const char* format;  // set to this
  const char* shown;   // the format read before
  const char* result;
};

class ExpressionFormat : public ::testing::TestWithParam<FormatCase> {};

// Both calls get the original text, so the reading is not affected by the replacement.
TEST_P(ExpressionFormat, reads_and_replaces_the_first_expression_format) {
  const FormatCase& c = GetParam();
  // The literals hold accented letters, so they are decoded as UTF-8.
  const QString text = QString::fromUtf8(c.text);
  EXPECT_EQ(expressionFormat(text), QString::fromUtf8(c.shown));
  EXPECT_EQ(withExpressionFormat(text, QString::fromUtf8(c.format)), QString::fromUtf8(c.result));
}

// Setting an empty format takes the bar away with it: [sum(valor)|0,00] becomes [sum(valor)]. A
// doubled opening bracket is literal text, so in "[[nota] [tipo]" the first expression is [tipo].
// Without a complete expression the text comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionFormat,
    ::testing::Values(FormatCase{"adds_a_format", "[admissao]", "dd/MM/yyyy", "", "[admissao|dd/MM/yyyy]"},
                      FormatCase{"replaces_a_format", "[salario|#.##0,00]", "0", "#.##0,00", "[salario|0]"},
                      FormatCase{"empty_removes_it", "Total: [sum(valor)|0,00] reais", "", "0,00", "Total: [sum(valor)] reais"},
                      FormatCase{"only_the_first", "[a|x] e [b|y]", "z", "x", "[a|z] e [b|y]"},
                      FormatCase{"skips_a_literal_bracket", "[[nota] [tipo]", "S=Sim;N=Não", "", "[[nota] [tipo|S=Sim;N=Não]"},
                      FormatCase{"no_expression_left_alone", "Relação de Servidores", "0", "", "Relação de Servidores"},
                      FormatCase{"unclosed_left_alone", "[nome", "0", "", "[nome"}),
    [](const ::testing::TestParamInfo<FormatCase>& param) { return std::string(param.param.name); });

// An empty header 10 mm high above a data band 6 mm high, whose objects b0, b1 and b2 start at x
// 0, 10 and 20 with y 0.
Template twoBands() {
  Template t;
  Band a;
  a.kind = BandKind::PageHeader;
  a.height = 10;
  Band b;
  b.kind = BandKind::MasterData;
  b.height = 6;
  for (int i = 0; i < 3; ++i) {
    ReportObject o;
    o.text = QStringLiteral("b%1").arg(i);
    o.x = 10.0 * i;
    o.width = 5;
    o.height = 4;
    b.objects.push_back(o);
  }
  t.bands = {a, b};
  return t;
}

TEST(DesignerEdit, reband_keeps_page_places_and_the_selection_on_the_same_objects) {
  Template t = twoBands();
  // b0 and b2 are raised into the header; b1 stays.
  Selection s{{{1, 2}, {1, 0}, {1, 1}}, 1};
  // Moving changes the positions alone; the objects stay in the data band with y -3 until
  // rebandObjects assigns them to the band they now lie in.
  moveObjects(t, {{1, 2}, {1, 0}}, 0, -3);
  rebandObjects(t, s);
  ASSERT_EQ(t.bands[0].objects.size(), 2u);
  ASSERT_EQ(t.bands[1].objects.size(), 1u);
  EXPECT_EQ(t.bands[1].objects[0].text, QStringLiteral("b1"));
  EXPECT_EQ(t.bands[0].objects[0].text, QStringLiteral("b2")) << "in the order they were picked";
  // The data band starts at 10, so y -3 there is the same place on the page as y 7 in the header.
  EXPECT_DOUBLE_EQ(t.bands[0].objects[0].y, 7);
  ASSERT_EQ(s.objects.size(), 3u);
  // The selection keeps its order while its references are renumbered: the first entry was {1, 2}
  // and must still lead to b2.
  EXPECT_EQ(objectAt(t, s.objects[0]).text, QStringLiteral("b2"));
  EXPECT_EQ(objectAt(t, s.objects[1]).text, QStringLiteral("b0"));
  EXPECT_EQ(objectAt(t, s.objects[2]).text, QStringLiteral("b1"));

  // Above every band: it stays in its band.
  Template u = twoBands();
  Selection one{{{0, 0}}, 0};
  // The header starts empty, so the copy of b0 becomes object 0, the one the selection names.
  u.bands[0].objects.push_back(u.bands[1].objects[0]);
  moveObjects(u, {{0, 0}}, 0, -30);
  rebandObjects(u, one);
  EXPECT_EQ(u.bands[0].objects.size(), 1u);
  EXPECT_EQ(one.objects, (std::vector<ObjectRef>{{0, 0}}));
}

TEST(DesignerEdit, removing_a_band_drops_its_objects_from_the_selection_and_shifts_the_rest) {
  Template t = twoBands();
  // Inserting an element of the same vector is allowed, as the standard requires insert to cope
  // with it.
  t.bands.insert(t.bands.begin(), t.bands[1]);  // data, header, data
  t.bands[0].kind = BandKind::ReportTitle;
  Selection s{{{0, 1}, {2, 2}}, 2};
  removeBand(t, s, 0);
  // The reference {0, 1} went with its band. {2, 2} becomes {1, 2}: the band index drops by one
  // and the object index stays.
  EXPECT_EQ(s.objects, (std::vector<ObjectRef>{{1, 2}}));
  EXPECT_EQ(s.band, 1);
}

TEST(DesignerEdit, clipboard_objects_round_trip_and_garbage_gives_nothing) {
  Template t = twoBands();
  t.bands[1].objects[1].kind = ReportObject::Kind::Picture;
  t.bands[1].objects[1].field = QStringLiteral("imagem");
  t.bands[1].objects[1].text.clear();
  // The references go to the clipboard in the order given, and the objects come back in that
  // order.
  const std::vector<ReportObject> back = objectsFromMime(objectsToMime(t, {{1, 1}, {1, 2}}));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], t.bands[1].objects[1]);
  EXPECT_EQ(back[1], t.bands[1].objects[2]);
  // Valid JSON with a version the reader does not accept gives an empty list, the same as text
  // that is not JSON.
  EXPECT_TRUE(objectsFromMime("{\"format\": \"velorin-report\", \"version\": 99}").empty());
  EXPECT_TRUE(objectsFromMime("não é json").empty());
}

TEST(DesignerEdit, check_names_what_would_keep_the_engine_from_reading_the_template) {
  Template t = twoBands();
  // An empty string means that no problem was found.
  EXPECT_EQ(checkTemplate(t, QStringLiteral("x.lrf")), QString());
  Band group;
  group.kind = BandKind::GroupHeader;
  t.bands.insert(t.bands.begin() + 1, group);
  EXPECT_EQ(checkTemplate(t, QStringLiteral("x.lrf")), QStringLiteral("Informe o campo do grupo da banda \"Cabeçalho de grupo\"."));
  // Each fault is put right before the next is made, because the check returns one message at a
  // time and an earlier fault could hide the one wanted.
  t.bands[1].groupField = QStringLiteral("idsetor");
  t.page.margins.left = 200;
  EXPECT_EQ(checkTemplate(t, QStringLiteral("x.lrf")), QStringLiteral("As margens não deixam espaço na página."));
  t.page.margins.left = 15;
  t.bands[2].objects.assign(20001, t.bands[2].objects.front());
  // Compares just the part with the counts, which are written with Brazilian grouping.
  EXPECT_TRUE(checkTemplate(t, QStringLiteral("x.lrf")).contains(QStringLiteral("20.001 objetos; uma página leva no máximo 20.000")))
      << checkTemplate(t, QStringLiteral("x.lrf")).toStdString();
}

}  // namespace
}  // namespace velorin::report
