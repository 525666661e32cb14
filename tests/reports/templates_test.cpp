// The shipped templates: they load, round-trip, and draw the documents they drew when their
// layout was last approved (golden pictures, compared with a tolerance).
#include "amostras.h"

#include "platform/report/engine/paint.h"
#include "platform/report/engine/report.h"
#include "platform/report/engine/textmeasure.h"
#include "reports/impressao.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace velorin::reports {
namespace {

// The golden pictures are rendered at this resolution. draws_as_approved asserts equal sizes
// before it compares pixels, so a change here makes it fail until the pictures are written again
// with VELORIN_UPDATE_GOLDEN=1.
constexpr double kGoldenDpi = 60;

// Without VELORIN_SOURCE_DIR the path is relative to the working folder, so the tests must then
// run from the top of the source tree.
QString goldenDir() {
  return qEnvironmentVariable("VELORIN_SOURCE_DIR", QStringLiteral(".")) + QStringLiteral("/tests/reports/golden");
}

// The name serves as test name suffix, golden file name and PDF file name, so it must be unique
// and hold only letters, digits and underscores, as gtest demands. The data is a factory, which
// gives each test rows of its own.
struct Shipped {
  const char* name;
  ModeloRelatorio modelo;
  std::function<report::TableDataSource()> data;
  int pages;
};
// gtest finds this by argument-dependent lookup and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const Shipped& s, std::ostream* os) { *os << s.name; }

// The order counts: tests further down take the staff list as shipped()[0] and the registration
// sheet as shipped()[1].
std::vector<Shipped> shipped() {
  return {{"staff_list", kRelServidores, [] { return amostras::servidores(60); }, 2},
          {"registration_sheet", kFichaCad, [] { return amostras::ficha(); }, 1},
          {"birthday_list", kRelNiver, [] { return amostras::aniversariantes(); }, 1},
          {"data_subject_report", kRelTitular, [] { return amostras::titular(); }, 1}};
}

// Runs the shipped template over the given rows and hands back the finished pages. The report
// holds a pointer to the source, so the source must live until prepare() is done. A failed
// prepare() is recorded without stopping, and the callers go on to check the pages.
report::PreparedReport prepare(const Shipped& s, report::TableDataSource& src) {
  report::Report r;
  r.setTemplate(report::parseTemplate(ModeloPadrao(s.modelo.codigo), QString::fromLatin1(s.modelo.arquivo)),
                QString::fromLatin1(s.modelo.arquivo));
  r.setDataSource(QStringLiteral("frDBDataSet1"), &src);
  // A fixed day and time keep printed dates equal from run to run; with the real clock a picture
  // that shows them would differ from its golden.
  r.setToday(QDate(2024, 3, 15), QTime(10, 30));
  EXPECT_TRUE(r.prepare());
  return r.prepared();
}

class ShippedTemplate : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedTemplate, loads_and_round_trips) {
  const QByteArray bytes = ModeloPadrao(GetParam().modelo.codigo);
  ASSERT_FALSE(bytes.isEmpty());
  const report::Template t = report::parseTemplate(bytes, QString::fromLatin1(GetParam().modelo.arquivo));
  EXPECT_EQ(t.title, TituloRelatorio());
  // The second parse gets an empty file name and must still yield an equal template, so neither
  // the name nor the trip through the serializer may change what is compared.
  EXPECT_EQ(report::parseTemplate(report::serializeTemplate(t), {}), t);
}

TEST_P(ShippedTemplate, draws_as_approved) {
  report::TableDataSource src = GetParam().data();
  const report::PreparedReport pages = prepare(GetParam(), src);
  // Only the first page is compared as a picture, so a document that grows or shrinks by a page is
  // caught here.
  ASSERT_EQ(pages.pageCount(), GetParam().pages);
  // For looking at the documents: VELORIN_REPORT_PDF_DIR=<folder> writes each one as PDF.
  if (const QString out = qEnvironmentVariable("VELORIN_REPORT_PDF_DIR"); !out.isEmpty())
    report::writePdf(pages, out + QStringLiteral("/%1.pdf").arg(QLatin1String(GetParam().name)));
  const QString goldenPath = goldenDir() + QStringLiteral("/%1.png").arg(QLatin1String(GetParam().name));
  // Format_RGB32 stores each pixel as one QRgb, which the scan line casts below rely on; the
  // golden is converted likewise.
  const QImage actual = report::renderPage(pages, 0, kGoldenDpi).convertToFormat(QImage::Format_RGB32);
  // Update mode ends in a skip, since a comparison with the picture just written would prove
  // nothing.
  if (qEnvironmentVariableIntValue("VELORIN_UPDATE_GOLDEN") == 1) {
    ASSERT_TRUE(actual.save(goldenPath));
    GTEST_SKIP() << "golden picture written: " << goldenPath.toStdString();
  }
  const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(golden.isNull()) << "no golden picture at " << goldenPath.toStdString()
                                << " (run with VELORIN_UPDATE_GOLDEN=1 to write it)";
  // The loops index both pictures with the coordinates of the actual one, so unequal sizes must
  // stop the test first.
  ASSERT_EQ(actual.size(), golden.size());
  QImage diff(actual.size(), QImage::Format_RGB32);
  diff.fill(Qt::white);
  qint64 differing = 0;
  for (int y = 0; y < actual.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const QRgb* g = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      // The distance is the largest of the three channel differences, not their sum: (200,100,50)
      // against (190,160,50) gives 60 and counts, while a difference of exactly 48 is still
      // tolerated as slight variation in edge smoothing.
      const int d = std::max({std::abs(qRed(a[x]) - qRed(g[x])), std::abs(qGreen(a[x]) - qGreen(g[x])),
                              std::abs(qBlue(a[x]) - qBlue(g[x]))});
      if (d > 48) {
        ++differing;
        diff.setPixel(x, y, qRgb(255, 0, 0));
      } else if (qGray(g[x]) < 200) {
        // The golden's darker parts are drawn in pale grey, so the red pixels can be placed on the
        // layout.
        diff.setPixel(x, y, qRgb(200, 200, 200));
      }
    }
  }
  const double share = static_cast<double>(differing) / (actual.width() * actual.height());
  // At most 0.2% may differ: of 500 x 700 = 350000 pixels, 700 pass and 701 fail.
  if (share > 0.002) {
    const QString out = QDir::temp().filePath(QStringLiteral("%1-diff.png").arg(QLatin1String(GetParam().name)));
    diff.save(out);
    actual.save(QDir::temp().filePath(QStringLiteral("%1-actual.png").arg(QLatin1String(GetParam().name))));
    ADD_FAILURE() << differing << " pixels differ (" << share * 100 << "%); diff written to " << out.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Reports, ShippedTemplate, ::testing::ValuesIn(shipped()),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Extracts a single page, counted from 1, by giving it as both first and last page; the final "-"
// sends the text to standard output. Form KC turns ligatures and no-break spaces into plain
// characters, so that simple searches find the words.
QString pdfText(const QString& path, int page) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                        QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

TEST(Reports, staff_list_pdf_has_its_heads_on_every_page_and_the_totals_at_the_end) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
  report::TableDataSource src = amostras::servidores(130);
  const report::PreparedReport pages = prepare(shipped()[0], src);
  ASSERT_GE(pages.pageCount(), 3);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("lista.pdf"));
  report::writePdf(pages, path);
  for (int p = 1; p <= pages.pageCount(); ++p) {
    const QString text = pdfText(path, p);
    for (const char* head : {"Código", "Nome", "CTPS", "RG", "Data Cadastro"})
      EXPECT_TRUE(text.contains(QString::fromUtf8(head))) << head << " on page " << p;
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %2").arg(p).arg(pages.pageCount())));
  }
  EXPECT_TRUE(pdfText(path, 1).contains(QStringLiteral("Relação de Servidores")));
  const QString last = pdfText(path, pages.pageCount());
  EXPECT_TRUE(last.contains(QStringLiteral("Servidores listados: 130")));
  // This figure does not count printed rows: it comes from the data's total column, as the 60041
  // over 1234 rows further down shows.
  EXPECT_TRUE(last.contains(QStringLiteral("Total de servidores cadastrados: 133")));
}

TEST(Reports, registration_sheet_prints_the_record_but_never_the_password) {
  report::TableDataSource src = amostras::ficha();
  const report::PreparedReport pages = prepare(shipped()[1], src);
  ASSERT_EQ(pages.pageCount(), 1);
  QStringList texts;
  bool photo = false;
  for (const report::DisplayItem& item : pages.pages[0].items) {
    texts << item.text;
    photo = photo || item.kind == report::DisplayItem::Kind::Image;
  }
  // The separator keeps a searched text from matching across the end of one item and the start of
  // the next.
  const QString all = texts.join(QLatin1Char('|'));
  EXPECT_TRUE(photo);
  for (const char* shown : {"Maria das Graças Vasconcelos de Sá", "Analista de Recursos Humanos",
                            "Departamento de Pessoal", "Secretaria Municipal de Administração",
                            "Secretaria Municipal de Saúde", "4.321,50", "29/02/1980", "0042", "Efetivo",
                            "Comissionado", "Assinatura do Servidor"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(shown))) << shown;
  EXPECT_FALSE(all.contains(QStringLiteral("naoimprimir")));
}

}  // namespace
}  // namespace velorin::reports

namespace velorin::reports {
namespace {

// How wide a text object's text is as the designer shows it, written out, in millimetres.
double writtenWidth(const report::ReportObject& o) {
  // The image is never drawn on; it only lends its resolution to the font metrics, so the widths
  // do not depend on the screen.
  QImage device(1, 1, QImage::Format_ARGB32);
  device.setDotsPerMeterX(47244);  // 1200 dpi
  device.setDotsPerMeterY(47244);
  const QFontMetricsF fm(report::reportFont(o.font), &device);
  double widest = 0;
  for (const QString& line : o.text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
  // Dots become millimetres: 600 dots at 1200 per inch are 600 * 25.4 / 1200 = 12.7 mm.
  return widest * 25.4 / 1200;
}

class ListTemplate : public ::testing::TestWithParam<ModeloRelatorio> {};

TEST_P(ListTemplate, boxes_hold_their_text_as_written_in_the_designer) {
  const QString file = QString::fromLatin1(GetParam().arquivo);
  const report::Template t = report::parseTemplate(ModeloPadrao(GetParam().codigo), file);
  int texts = 0;
  for (const report::Band& b : t.bands)
    for (const report::ReportObject& o : b.objects) {
      // Boxes that wrap are left out, as they break a long text over lines instead of needing its
      // full width.
      if (o.kind != report::ReportObject::Kind::Text || o.wordWrap) continue;
      ++texts;
      EXPECT_LE(writtenWidth(o), o.width - 2 * report::kTextPadX) << o.text.toStdString();
    }
  // Guards against an empty pass: a template parsed without text objects would satisfy the loop
  // above trivially.
  EXPECT_GT(texts, 10);
}

// The name depends on code 1 or any other, so a third template added here needs a name of its own;
// gtest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(Reports, ListTemplate, ::testing::Values(kRelServidores, kRelNiver),
                         [](const auto& tc) { return tc.param.codigo == 1 ? std::string("staff_list") : std::string("birthday_list"); });

// Uses 1234 rows, enough for the row count itself to need a thousands separator.
TEST(Reports, staff_list_counts_and_totals_group_their_thousands) {
  report::TableDataSource grande({QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("ctps"),
                                  QStringLiteral("rgie"), QStringLiteral("data_cad"), QStringLiteral("total")});
  for (int i = 1; i <= 1234; ++i)
    grande.addRow({i, QStringLiteral("Servidor %1").arg(i), {}, {}, QDate(2020, 1, 1), qint64(60041)});
  const report::PreparedReport pages = prepare(shipped()[0], grande);
  QStringList last;
  // QStringList::contains compares whole items, so the bare "1234" checked below can only be met
  // by an item that is exactly that code, not by part of a longer text.
  for (const report::DisplayItem& item : pages.pages.back().items) last << item.text;
  EXPECT_TRUE(last.contains(QStringLiteral("Servidores listados: 1.234"))) << last.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(last.contains(QStringLiteral("Total de servidores cadastrados: 60.041")));
  // Codes are not quantities: they keep their digits together.
  EXPECT_TRUE(last.contains(QStringLiteral("1234")));
}

}  // namespace
}  // namespace velorin::reports
