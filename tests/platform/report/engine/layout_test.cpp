// Layout of bands into pages, checked on the display list without painting.
#include "platform/report/engine/layout.h"
#include "platform/report/engine/limits.h"
#include "platform/report/engine/reporterror.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velorin::report {
namespace {

// A page 100 mm tall with 10 mm margins: header and footer of 10 mm leave room for six data
// rows of 10 mm.
ReportObject text(const QString& t, double width = 150, double height = 10, bool wrap = false) {
  // The default width of 150 fills the page between its margins, 170 less 2 × 10, so an unwrapped
  // text gets the whole line.
  ReportObject o;
  o.kind = ReportObject::Kind::Text;
  o.text = t;
  o.width = width;
  o.height = height;
  o.wordWrap = wrap;
  return o;
}

// Builds a band holding one text exactly as high as the band, so the rows tile without gaps. The
// data source name set for MasterData must match the key the tests pass to layoutReport, or the
// layout throws. Group headers are kept with their data by default, which several page breaks
// below depend on.
Band band(BandKind kind, const QString& t, double height = 10) {
  Band b;
  b.kind = kind;
  b.height = height;
  b.objects.push_back(text(t, 150, height));
  if (kind == BandKind::MasterData) b.dataSource = QStringLiteral("frDBDataSet1");
  if (kind == BandKind::GroupHeader) {
    b.groupField = QStringLiteral("grupo");
    b.keepWithData = true;
  }
  return b;
}

// The order of the bands matters: tests reach the header as bands[0] and the data band as
// bands[1]. The footer prints [pages], so even page 1 needs the final page count.
Template smallPage() {
  Template t;
  t.page.width = 170;
  t.page.height = 100;
  t.page.margins = {10, 10, 10, 10};
  t.bands.push_back(band(BandKind::PageHeader, QStringLiteral("H")));
  t.bands.push_back(band(BandKind::MasterData, QStringLiteral("[nome]")));
  t.bands.push_back(band(BandKind::PageFooter, QStringLiteral("F[page]/[pages]")));
  return t;
}

// Inserts before the first band of the given kind and returns at once, because the insertion
// invalidates the iterator. Successive calls with the same kind keep their call order: a group
// footer and then a summary put before PageFooter stay in that order. With no such band, b goes to
// the end.
void insertBefore(Template& t, BandKind where, Band b) {
  for (auto it = t.bands.begin(); it != t.bands.end(); ++it)
    if (it->kind == where) { t.bands.insert(it, std::move(b)); return; }
  t.bands.push_back(std::move(b));
}

// Rows of (grupo, nome): `groups` gives the row count of each group A, B, C…
TableDataSource rows(const std::vector<int>& groups) {
  // An empty `groups` still yields a source with its three columns, just without rows. valor is
  // 1.5 × i and restarts in each group, so a group of two rows sums to 1.5 + 3.0 = 4.5.
  TableDataSource src({QStringLiteral("grupo"), QStringLiteral("nome"), QStringLiteral("valor")});
  for (size_t g = 0; g < groups.size(); ++g) {
    const QString name = QString(QChar('A' + static_cast<int>(g)));
    for (int i = 1; i <= groups[g]; ++i)
      src.addRow({name, name.toLower() + QString::number(i), 1.5 * i});
  }
  return src;
}

// Each page as its texts in drawing order, first word of each, joined by blanks.
std::vector<QString> describe(const PreparedReport& r) {
  // Cutting each text at its first blank or line break keeps the expectations short: a wrapped
  // "longo longo …" counts as "longo". Pictures are left out.
  std::vector<QString> pages;
  for (const PreparedPage& p : r.pages) {
    QStringList words;
    for (const DisplayItem& item : p.items)
      if (item.kind == DisplayItem::Kind::Text) words << item.text.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('\n'), 0, 0);
    pages.push_back(words.join(QLatin1Char(' ')));
  }
  return pages;
}

// Both ends are included: range(1, 3, "a") gives a1, a2, a3.
std::vector<QString> range(int from, int to, const QString& prefix) {
  std::vector<QString> out;
  for (int i = from; i <= to; ++i) out.push_back(prefix + QString::number(i));
  return out;
}

// The blank after the body is itself an argument, so an empty body gives "H F1/1" with a single
// blank, just as describe() joins the words. The expected order is header, body, footer, which is
// the drawing order.
QString page(const QString& body, int n, int of) {
  return QStringLiteral("H %1%2F%3/%4").arg(body, body.isEmpty() ? QString() : QStringLiteral(" ")).arg(n).arg(of);
}

QString join(const std::vector<QString>& words) {
  QStringList l;
  for (const QString& w : words) l << w;
  return l.join(QLatin1Char(' '));
}

// One row of the table: `shape` alters a fresh smallPage(), `groups` feeds rows(), and `expected`
// holds one describe() string per page. An empty `expected` is a signal, not a claim of zero
// pages: the test then adds its own rows and supplies the pages.
struct LayoutCase {
  const char* name;
  std::function<void(Template&)> shape;
  std::vector<int> groups;
  std::vector<QString> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

std::vector<LayoutCase> cases() {
  std::vector<LayoutCase> out;
  auto none = [](Template&) {};
  // Without data there is still one page, with header and footer and "1/1".
  out.push_back({"zero_rows", none, {}, {page({}, 1, 1)}});
  out.push_back({"one_row", none, {1}, {page(QStringLiteral("a1"), 1, 1)}});
  out.push_back({"exactly_one_page", none, {6}, {page(join(range(1, 6, QStringLiteral("a"))), 1, 1)}});
  out.push_back({"one_page_plus_one_row", none, {7},
                 {page(join(range(1, 6, QStringLiteral("a"))), 1, 2), page(QStringLiteral("a7"), 2, 2)}});
  out.push_back({"row_taller_than_a_page_is_cut_on_a_page_of_its_own",
                 [](Template& t) {
                   // A 20 mm wide wrapping text in a growing band makes the long row far taller
                   // than the 60 mm of data room.
                   Band& master = t.bands[1];
                   master.canGrow = true;
                   master.objects[0] = text(QStringLiteral("[nome]"), 20, 10, true);
                 },
                 {},  // rows given by the test below
                 {}});
  // GA and its four rows use 50 of the 60 mm. GB alone would fit in the last 10 mm but b1 would
  // not, so the header moves to page 2 with it.
  out.push_back({"group_header_last_on_a_page_moves_with_its_row",
                 [](Template& t) { insertBefore(t, BandKind::MasterData, band(BandKind::GroupHeader, QStringLiteral("G[grupo]"))); },
                 {4, 2},
                 {page(QStringLiteral("GA a1 a2 a3 a4"), 1, 2), page(QStringLiteral("GB b1 b2"), 2, 2)}});
  // Group A takes 30 mm and leaves 30. Group B needs 50, too much for the rest but less than a
  // full page, so it moves as a whole.
  out.push_back({"keep_together_group_that_fits_moves_whole",
                 [](Template& t) {
                   Band g = band(BandKind::GroupHeader, QStringLiteral("G[grupo]"));
                   g.keepTogether = true;
                   insertBefore(t, BandKind::MasterData, g);
                 },
                 {2, 4},
                 {page(QStringLiteral("GA a1 a2"), 1, 2), page(QStringLiteral("GB b1 b2 b3 b4"), 2, 2)}});
  // Group B needs 90 mm, more than the 60 of an empty page, so moving it would gain nothing. It
  // starts right after group A, and the six rows b3 to b8 fill page 2.
  out.push_back({"keep_together_larger_than_a_page_flows_on",
                 [](Template& t) {
                   Band g = band(BandKind::GroupHeader, QStringLiteral("G[grupo]"));
                   g.keepTogether = true;
                   insertBefore(t, BandKind::MasterData, g);
                 },
                 {2, 8},
                 {page(QStringLiteral("GA a1 a2 GB b1 b2"), 1, 2), page(join(range(3, 8, QStringLiteral("b"))), 2, 2)}});
  auto repeatedGroup = [](Template& t) {
    Band g = band(BandKind::GroupHeader, QStringLiteral("G[grupo]"));
    g.repeat = true;
    insertBefore(t, BandKind::MasterData, g);
  };
  // The repeated header costs room on every page: GA plus five rows fill page 1, and page 2 opens
  // with GA again before a6.
  out.push_back({"repeated_group_header_opens_each_page_of_its_group", repeatedGroup, {8},
                 {page(QStringLiteral("GA a1 a2 a3 a4 a5"), 1, 2), page(QStringLiteral("GA a6 a7 a8"), 2, 2)}});
  // Group A ends exactly at the bottom of page 1 (header plus five rows, 60 mm). Page 2 must open
  // with GB alone, without a last GA above it.
  out.push_back({"repeated_group_header_not_for_a_group_that_ended", repeatedGroup, {5, 2},
                 {page(QStringLiteral("GA a1 a2 a3 a4 a5"), 1, 2), page(QStringLiteral("GB b1 b2"), 2, 2)}});
  // Six rows use up the page, so the summary gets one of its own, still with header and footer.
  // Its count covers the whole report: 6.
  out.push_back({"summary_that_does_not_fit_goes_to_a_new_page",
                 [](Template& t) { insertBefore(t, BandKind::PageFooter, band(BandKind::ReportSummary, QStringLiteral("S[count()]"))); },
                 {6},
                 {page(join(range(1, 6, QStringLiteral("a"))), 1, 2), page(QStringLiteral("S6"), 2, 2)}});
  // The first group also asks for a new page, but nothing has been printed on page 1 yet, so GA
  // stays there and only GB breaks.
  out.push_back({"start_new_page_leaves_no_empty_first_page",
                 [](Template& t) {
                   Band g = band(BandKind::GroupHeader, QStringLiteral("G[grupo]"));
                   g.startNewPage = true;
                   insertBefore(t, BandKind::MasterData, g);
                 },
                 {2, 2},
                 {page(QStringLiteral("GA a1 a2"), 1, 2), page(QStringLiteral("GB b1 b2"), 2, 2)}});
  // Totals restart with each group while the summary runs over all rows: A is 1.5 + 3.0 = 4,50, B
  // is 1,50, the report 6,0. The six bands from GA to b1 fill page 1, so gB is printed on page 2
  // and must still know its group's values.
  out.push_back({"group_footers_count_and_sum_their_group",
                 [](Template& t) {
                   insertBefore(t, BandKind::MasterData, band(BandKind::GroupHeader, QStringLiteral("G[grupo]")));
                   Band f = band(BandKind::GroupFooter, QStringLiteral("g[grupo]:[count()]:[sum(valor)|#.##0,00]"));
                   insertBefore(t, BandKind::PageFooter, f);
                   insertBefore(t, BandKind::PageFooter, band(BandKind::ReportSummary, QStringLiteral("S[count()]:[sum(valor)|0,0]")));
                 },
                 {2, 1},
                 {page(QStringLiteral("GA a1 a2 gA:2:4,50 GB b1"), 1, 2),
                  page(QStringLiteral("gB:1:1,50 S3:6,0"), 2, 2)}});
  // The title is drawn above the page header, hence "T H …", and its 10 mm leave room for five
  // rows instead of six.
  out.push_back({"title_only_on_the_first_page",
                 [](Template& t) { t.bands.insert(t.bands.begin(), band(BandKind::ReportTitle, QStringLiteral("T"))); },
                 {6},
                 {QStringLiteral("T ") + page(join(range(1, 5, QStringLiteral("a"))), 1, 2), page(QStringLiteral("a6"), 2, 2)}});
  // Leaving out the header frees 10 mm for a seventh row on page 1. mid(2) strips the "H " that
  // page() puts in front.
  out.push_back({"page_header_not_on_first_page",
                 [](Template& t) { t.bands[0].printOnFirstPage = false; },
                 {8},
                 {page(join(range(1, 7, QStringLiteral("a"))), 1, 2).mid(2), page(QStringLiteral("a8"), 2, 2)}});
  {
    // Page p holds rows 6p − 5 to 6p: page 1 has a1 to a6, page 20 has a115 to a120. Page 1 must
    // already print "F1/20".
    std::vector<QString> pages;
    for (int p = 1; p <= 20; ++p)
      pages.push_back(page(join(range(6 * p - 5, 6 * p, QStringLiteral("a"))), p, 20));
    out.push_back({"page_n_of_m_on_twenty_pages", none, {120}, pages});
  }
  return out;
}

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, pages_hold_the_expected_bands) {
  const LayoutCase& c = GetParam();
  Template t = smallPage();
  c.shape(t);
  TableDataSource src = rows(c.groups);
  if (c.expected.empty()) {
    // A row whose text needs far more than a page.
    src.addRow({QStringLiteral("A"), QStringLiteral("a1"), 1});
    // 200 repeats make 1200 characters. This row can't share a page with a1, so it starts on page
    // 2, is cut there, and a3 follows on page 3.
    src.addRow({QStringLiteral("A"), QString(QStringLiteral("longo ")).repeated(200), 2});
    src.addRow({QStringLiteral("A"), QStringLiteral("a3"), 3});
  }
  PreparedReport r;
  // true means the layout ran to its end; a cancelled one returns false.
  ASSERT_TRUE(layoutReport(t, QStringLiteral("teste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, {}, r));
  const std::vector<QString> expected =
      c.expected.empty() ? std::vector<QString>{page(QStringLiteral("a1"), 1, 3), page(QStringLiteral("longo"), 2, 3),
                                                page(QStringLiteral("a3"), 3, 3)}
                         : c.expected;
  EXPECT_EQ(describe(r), expected);
  // Nothing is drawn outside the page margins, and the data stays above the footer.
  for (const PreparedPage& p : r.pages)
    for (const DisplayItem& item : p.items) {
      // The tolerance absorbs rounding in the summed floating-point heights.
      EXPECT_GE(item.rect.top(), 10 - 1e-6);
      EXPECT_LE(item.rect.bottom(), 90 + 1e-6);
      // Footers are told apart by their first letter, so no other text in the table may start with
      // a capital F.
      if (!item.text.startsWith(QLatin1Char('F'))) {
        EXPECT_LE(item.rect.bottom(), 80 + 1e-6) << item.text.left(20).toStdString();
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Layout, LayoutTable, ::testing::ValuesIn(cases()),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(Layout, footer_sits_in_the_bottom_margin_area_of_every_page) {
  Template t = smallPage();
  // 13 rows make pages of 6, 6 and 1. The nearly empty last page shows that the footer does not
  // slide up under the data: its top stays at 100 − 10 − 10 = 80.
  TableDataSource src = rows({13});
  PreparedReport r;
  ASSERT_TRUE(layoutReport(t, QStringLiteral("teste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, {}, r));
  ASSERT_EQ(r.pageCount(), 3);
  for (const PreparedPage& p : r.pages) {
    ASSERT_FALSE(p.items.empty());
    const DisplayItem& last = p.items.back();
    EXPECT_TRUE(last.text.startsWith(QLatin1Char('F')));
    EXPECT_DOUBLE_EQ(last.rect.top(), 80);
  }
}

TEST(Layout, wrapped_text_grows_its_band_and_keeps_every_word) {
  Template t = smallPage();
  t.bands[1].canGrow = true;
  // Object and band both start at 5 mm, so a greater height can only come from growth.
  t.bands[1].objects[0] = text(QStringLiteral("[nome]"), 30, 5, true);
  t.bands[1].height = 5;
  TableDataSource src({QStringLiteral("nome")});
  const QString name = QStringLiteral("Maria da Conceição Aparecida dos Santos Oliveira");
  src.addRow({name});
  src.addRow({QStringLiteral("Ana")});
  PreparedReport r;
  ASSERT_TRUE(layoutReport(t, QStringLiteral("teste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, {}, r));
  ASSERT_EQ(r.pageCount(), 1);
  const auto& items = r.pages[0].items;
  // Header, two rows and footer, which makes items[1] the wrapped name and items[2] the row after
  // it.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_GT(items[1].text.count(QLatin1Char('\n')), 0);
  // A wrap puts a line break where a blank was, so turning the breaks back into blanks must give
  // the exact name, with nothing lost or doubled.
  EXPECT_EQ(QString(items[1].text).replace(QLatin1Char('\n'), QLatin1Char(' ')), name);
  EXPECT_GT(items[1].rect.height(), 5);
  EXPECT_NEAR(items[2].rect.top(), items[1].rect.bottom(), 1e-6);  // the next row moved down
}

TEST(Layout, unknown_field_or_data_source_is_refused_naming_the_file) {
  Template t = smallPage();
  t.bands[1].objects[0].text = QStringLiteral("[sobrenome]");
  TableDataSource src = rows({1});
  PreparedReport r;
  try {
    layoutReport(t, QStringLiteral("Relteste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, {}, r);
    // Reached only when layoutReport did not throw.
    FAIL() << "aceitou um campo que não existe";
  } catch (const ReportError& e) {
    EXPECT_TRUE(e.text().contains(QLatin1String("Relteste.lrf")));
    EXPECT_TRUE(e.text().contains(QLatin1String("sobrenome")));
  }
  // Here the template is valid, but the source map is empty, so the data band's source cannot be
  // found.
  EXPECT_THROW(layoutReport(smallPage(), QStringLiteral("Relteste.lrf"), {}, {}, r), ReportError);
}

TEST(Layout, progress_reports_rows_and_can_cancel) {
  Template t = smallPage();
  TableDataSource src = rows({1000});
  LayoutOptions options;
  int calls = 0;
  // Returns true on the first call and false on the second. The count of exactly 2 checked below
  // shows that the layout stops asking once it has been cancelled.
  options.progress = [&](int done, int total) {
    EXPECT_EQ(total, 1000);
    EXPECT_LE(done, total);
    return ++calls < 2;
  };
  PreparedReport r;
  EXPECT_FALSE(layoutReport(t, QStringLiteral("teste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, options, r));
  EXPECT_EQ(calls, 2);
}

TEST(Layout, literal_brackets_and_special_words) {
  Template t = smallPage();
  // "[[" stands for a literal "[", and a "]" outside an expression is kept as it is. The unclosed
  // "[nome" at the end is printed unchanged instead of being refused.
  t.bands[1].objects[0].text = QStringLiteral("[[x] [row] [date] [date|yyyy] [nome");
  TableDataSource src = rows({2});
  LayoutOptions options;
  // A fixed day keeps the expected text independent of the clock.
  options.today = QDate(2024, 2, 29);
  PreparedReport r;
  ASSERT_TRUE(layoutReport(t, QStringLiteral("teste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, options, r));
  // items[2] is the second data row, after the header and row 1, so [row] counting from 1 prints
  // 2.
  EXPECT_EQ(r.pages[0].items[2].text, QStringLiteral("[x] 2 29/02/2024 2024 [nome"));
}

}  // namespace
}  // namespace velorin::report

namespace velorin::report {
namespace {

// ---- templates that ask too much ------------------------------------------------------------

QString refusal(const Template& t, TableDataSource& src) {
  // Returns the message of the ReportError, or an empty string when the layout is accepted, which
  // makes the callers' contains() checks fail. Other exceptions are not caught here.
  PreparedReport r;
  try {
    layoutReport(t, QStringLiteral("Relteste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, {}, r);
  } catch (const ReportError& e) {
    return e.text();
  }
  return {};
}

TEST(Limits, a_band_with_more_objects_than_a_page_holds_is_refused_naming_the_limit) {
  Template t = smallPage();
  // A copy, not a reference: assign() replaces the elements of this same vector, so its value
  // argument must not live inside it.
  const ReportObject o = t.bands[1].objects[0];
  t.bands[1].objects.assign(kMaxObjectsPerPage + 1, o);
  TableDataSource src = rows({1});
  const QString text = refusal(t, src);
  EXPECT_TRUE(text.contains(QStringLiteral("20.000"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Relteste.lrf")));
}

TEST(Limits, a_page_with_more_objects_than_the_limit_is_refused_naming_it) {
  Template t = smallPage();
  const ReportObject o = t.bands[1].objects[0];
  // Each row carries a quarter of the limit, so no single band breaks it. Six rows on one page add
  // up to one and a half times the limit, so it is the page total that must be refused.
  t.bands[1].objects.assign(kMaxObjectsPerPage / 4, o);
  TableDataSource src = rows({6});  // six rows a page
  const QString text = refusal(t, src);
  EXPECT_TRUE(text.contains(QStringLiteral("20.000 objetos na página 1"))) << text.toStdString();
}

TEST(Limits, prepared_pages_past_the_memory_limit_are_refused_naming_it) {
  Template t = smallPage();
  ReportObject picture;
  picture.kind = ReportObject::Kind::Picture;
  picture.field = QStringLiteral("foto");
  picture.width = 20;
  picture.height = 10;
  t.bands[1].objects.push_back(picture);
  TableDataSource src({QStringLiteral("nome"), QStringLiteral("foto")});
  // 4000 × 4000 pixels of 4 bytes are 64,000,000 bytes. Eight rows come to about 488 MB and the
  // ninth passes 512.
  QImage big(4000, 4000, QImage::Format_RGB32);  // 61 MB a row
  big.fill(Qt::gray);
  // Qt shares the pixel data between copies of a QImage, so the source holds the picture once. The
  // limit is reached only if the layout counts it for each row.
  for (int i = 0; i < 10; ++i) src.addRow({QStringLiteral("a%1").arg(i), big});
  const QString text = refusal(t, src);
  EXPECT_TRUE(text.contains(QStringLiteral("512 MB"))) << text.toStdString();
}

TEST(Limits, a_long_text_that_can_grow_keeps_what_its_page_shows) {
  Template t = smallPage();
  t.bands[1].canGrow = true;
  // The text is literal template text, not a field, so all three rows carry the same 200,000
  // characters or more.
  QString longText;
  while (longText.size() < 200000) longText += QStringLiteral("texto que cresce ");
  t.bands[1].objects[0] = text(longText, 150, 10, true);
  TableDataSource src = rows({3});
  PreparedReport r;
  ASSERT_TRUE(layoutReport(t, QStringLiteral("teste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, {}, r));
  ASSERT_EQ(r.pageCount(), 3) << "each row on a page of its own, cut at its bottom";
  for (const PreparedPage& p : r.pages) {
    // Item 0 is the page header, so item 1 is the row. The cut must keep the beginning of the text
    // and drop the end.
    const DisplayItem& body = p.items[1];
    EXPECT_TRUE(body.text.startsWith(QStringLiteral("texto que cresce texto")));
    EXPECT_LT(body.text.size(), 5000) << "only the lines the page shows are kept";
    EXPECT_LE(body.rect.bottom(), 80 + 1e-6);
  }
}

}  // namespace
}  // namespace velorin::report
