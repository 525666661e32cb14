// Template files: what is refused, and that a saved template reads back the same.
#include "platform/report/engine/reporterror.h"
#include "platform/report/engine/template.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace velorin::report {
namespace {

// Checks template files from two sides: a template with many settings filled in must survive
// saving and loading unchanged, and a table of broken files must each raise a ReportError that
// names the file and the trouble. everyFeature builds the input of the first check. A field proves
// something there only when its value differs from the default, since one the writer drops would
// otherwise still compare equal after loading; a new template field therefore needs a value set
// here too.
Template everyFeature() {
  Template t;
  t.title = QStringLiteral("Relatório de Servidores");
  t.page.landscape = true;
  // Four different values, one with a fraction, so swapped sides or a cut to whole numbers would
  // show in the comparison.
  t.page.margins = {12, 8, 10, 14.5};
  Band title;
  title.kind = BandKind::ReportTitle;
  title.height = 18;
  ReportObject text;
  text.text = QStringLiteral("Relação — [date]");
  text.width = 100;
  text.height = 8;
  text.font.size = 14;
  text.font.bold = true;
  text.align = HAlign::Center;
  text.valign = VAlign::Middle;
  text.wordWrap = true;
  text.color = QColor(QStringLiteral("#204060"));
  text.fill = QColor(QStringLiteral("#eeeeee"));
  // Two of the sides only, so that a reader mixing them up gives a different frame.
  text.frame.bottom = text.frame.left = true;
  text.frame.width = 0.4;
  title.objects.push_back(text);
  ReportObject line;
  line.kind = ReportObject::Kind::Line;
  line.y = 17;
  line.width = 267;
  line.lineWidth = 0.5;
  title.objects.push_back(line);
  t.bands.push_back(title);
  Band group;
  group.kind = BandKind::GroupHeader;
  group.groupField = QStringLiteral("idsetor");
  group.keepTogether = true;
  group.keepWithData = false;
  group.startNewPage = true;
  group.repeat = true;
  t.bands.push_back(group);
  Band master;
  master.kind = BandKind::MasterData;
  master.dataSource = QStringLiteral("frDBDataSet1");
  master.canGrow = true;
  ReportObject picture;
  picture.kind = ReportObject::Kind::Picture;
  picture.field = QStringLiteral("imagem");
  picture.width = picture.height = 30;
  picture.keepAspect = false;
  master.objects.push_back(picture);
  ReportObject rect;
  rect.kind = ReportObject::Kind::Rect;
  rect.width = rect.height = 5;
  rect.fill = Qt::yellow;
  master.objects.push_back(rect);
  t.bands.push_back(master);
  Band footer;
  footer.kind = BandKind::PageFooter;
  footer.printOnFirstPage = false;
  footer.printOnLastPage = false;
  t.bands.push_back(footer);
  return t;
}

TEST(Template, save_and_reload_gives_the_same_template) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Relservidores.lrf"));
  const Template t = everyFeature();
  saveTemplateFile(t, path);
  const Template back = loadTemplateFile(path);
  EXPECT_EQ(back, t);
  // Compares the written form as well: a field that is saved but left out of operator== would
  // still show a difference here.
  EXPECT_EQ(serializeTemplate(back), serializeTemplate(t));
}

struct BrokenCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  QByteArray bytes;
  // UTF-8 text that the error message has to contain, besides the path.
  const char* mentions;
};
// googletest finds this overload through the argument's namespace and prints the case's name in
// place of the struct's raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenTemplates : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTemplates, are_refused_with_the_file_named) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("RelNiver.lrf"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(GetParam().bytes);
  // The loader is given only the path, so bytes still in this object's buffer would be missing
  // from what it reads.
  f.close();
  try {
    loadTemplateFile(path);
    FAIL() << "modelo aceito";
  } catch (const ReportError& e) {
    EXPECT_TRUE(e.text().contains(path)) << e.text().toStdString();
    EXPECT_TRUE(e.text().contains(QString::fromUtf8(GetParam().mentions))) << e.text().toStdString();
  }
}

// The JSON cases that are complete get the format and version right unless that is the fault under
// test, so the refusal comes from the intended check. In margins_eat_the_page, 30 + 30 = 60
// exceeds the height of 50; bad_colour expects the place of the fault, with indexes counted from
// 0.
INSTANTIATE_TEST_SUITE_P(
    Template, BrokenTemplates,
    ::testing::Values(
        BrokenCase{"empty_file", "", "vazio"},
        BrokenCase{"not_json", "<?xml version=\"1.0\"?><LazReport/>", "legível"},
        BrokenCase{"truncated", R"({"format":"velorin-report","version":1,"bands":[)", "legível"},
        BrokenCase{"other_format", R"({"format":"outro","version":1})", "formato"},
        BrokenCase{"newer_version", R"({"format":"velorin-report","version":2})", "versão 2"},
        BrokenCase{"missing_version", R"({"format":"velorin-report"})", "versão"},
        BrokenCase{"unknown_band", R"({"format":"velorin-report","version":1,"bands":[{"type":"Detail"}]})", "Detail"},
        BrokenCase{"group_without_field", R"({"format":"velorin-report","version":1,"bands":[{"type":"GroupHeader"}]})", "groupField"},
        BrokenCase{"bad_colour", R"({"format":"velorin-report","version":1,"bands":[{"type":"MasterData","objects":[{"type":"text","color":"azulado"}]}]})", "bands[0].objects[0]"},
        BrokenCase{"negative_height", R"({"format":"velorin-report","version":1,"bands":[{"type":"MasterData","height":-3}]})", "height"},
        BrokenCase{"margins_eat_the_page", R"({"format":"velorin-report","version":1,"page":{"height":50,"margins":{"top":30,"bottom":30}}})", "margens"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Here the file cannot even be opened, yet the caller gets the same exception type, with the path
// in its text, as for bad content.
TEST(Template, missing_file_is_named) {
  try {
    loadTemplateFile(QStringLiteral("/nao/existe/FichaCad.lrf"));
    FAIL();
  } catch (const ReportError& e) {
    EXPECT_TRUE(e.text().contains(QLatin1String("/nao/existe/FichaCad.lrf")));
  }
}

}  // namespace
}  // namespace velorin::report
