// PDF output checked with poppler's tools: pages, size, text per page, where the footer lies.
#include "reporttestutil.h"

#include "platform/report/engine/paint.h"
#include "platform/report/engine/reporterror.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace velorin::report {
namespace {

using namespace testutil;

// Each test lays out a report with prepareA4, writes it with writePdf into a temporary folder and
// reads the file back through command-line tools, so the checks rest on what a separate PDF reader
// sees. SetUp looks for pdfinfo first, and a skip raised there keeps the test body from running.
// The folder belongs to the fixture, which googletest builds anew for every test, so two tests can
// both write lista.pdf.
class Pdf : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
      GTEST_SKIP() << "poppler-utils not installed";
  }
  QTemporaryDir dir;
};

TEST_F(Pdf, pages_size_and_text_of_every_page) {
  const PreparedReport r = prepareA4(100);
  // With more than two pages the loop below meets a first, a middle and a last page.
  ASSERT_GT(r.pageCount(), 2);
  const QString path = dir.filePath(QStringLiteral("lista.pdf"));
  writePdf(r, path);
  EXPECT_EQ(pdfPages(path), r.pageCount());
  const QString info = run(QStringLiteral("pdfinfo"), {path});
  // A4 is 210 x 297 mm: 210 / 25.4 * 72 = 595.28 and 297 / 25.4 * 72 = 841.89 points. Taking 841
  // or 842 lets the height pass whether it is cut or rounded.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Relatório de Servidores"))) << "title";
  int rowsSeen = 0;
  for (int p = 1; p <= r.pageCount(); ++p) {
    const QString text = pdfPageText(path, p);
    EXPECT_TRUE(text.contains(QStringLiteral("Relação de Teste"))) << "header on page " << p;
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %2").arg(p).arg(r.pageCount()))) << "footer on page " << p;
    rowsSeen += static_cast<int>(text.count(QStringLiteral("João")));
  }
  // One "João" per row, summed over the pages: a row lost at a page break or printed on both sides
  // of it would move the sum off 100.
  EXPECT_EQ(rowsSeen, 100);
  EXPECT_TRUE(pdfPageText(path, 1).contains(QStringLiteral("Servidor Número 1 João")));
}

TEST_F(Pdf, footer_lies_in_the_bottom_band_and_fonts_are_embedded) {
  const PreparedReport r = prepareA4(60);
  const QString path = dir.filePath(QStringLiteral("lista.pdf"));
  writePdf(r, path);
  const QString bbox = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("2"),
                                                        QStringLiteral("-l"), QStringLiteral("2"), path, QStringLiteral("-")});
  // With -bbox pdftotext gives each word's box in points, y counted down from the top of the page;
  // the two captures are the word's upper and lower edge.
  const QRegularExpression word(QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">Página</word>"));
  const auto m = word.match(bbox);
  ASSERT_TRUE(m.hasMatch()) << bbox.left(2000).toStdString();
  const double mmPerPt = 25.4 / 72;
  const double top = m.captured(1).toDouble() * mmPerPt;
  const double bottom = m.captured(2).toDouble() * mmPerPt;
  // 297 - 15 - 8 = 274 mm is the band's upper edge and 282 mm its lower one; half a millimetre of
  // slack accepts 273.5 to 282.5.
  EXPECT_GE(top, 297 - 15 - 8 - 0.5);  // inside the footer band above the bottom margin
  EXPECT_LE(bottom, 297 - 15 + 0.5);
  const QString fonts = run(QStringLiteral("pdffonts"), {path});
  EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
  // The first two lines of pdffonts are its headings; the final newline leaves an empty piece,
  // passed over below.
  for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2))
    if (!line.trimmed().isEmpty()) {
      // Anchored at the line's end: three yes/no columns, then the two numbers of the object ID.
      // Only the first column, embedded, has to be yes.
      EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\s(yes)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))))
          << "font not embedded: " << line.toStdString();
    }
}

TEST_F(Pdf, font_size_is_the_same_at_any_resolution) {
  // Text drawn on a high-resolution writer keeps its point size.
  const PreparedReport r = prepareA4(3);
  for (int dpi : {72, 300, 1200}) {
    const QString path = dir.filePath(QStringLiteral("r%1.pdf").arg(dpi));
    writePdf(r, path, dpi);
    const QString bbox = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">Relação</word>"));
    const auto m = word.match(bbox);
    ASSERT_TRUE(m.hasMatch()) << dpi;
    const double height = m.captured(2).toDouble() - m.captured(1).toDouble();
    // 12 * 1.16 = 13.92, so 11.42 to 16.42 points pass. Text that grew or shrank with the
    // resolution would be off about 16 times between 72 and 1200 dpi.
    EXPECT_NEAR(height, 12 * 1.16, 2.5) << "a 12 pt line at " << dpi << " dpi";
  }
}

TEST_F(Pdf, unwritable_path_is_an_error_that_names_it_and_leaves_no_file) {
  const PreparedReport r = prepareA4(3);
  const QString path = dir.filePath(QStringLiteral("falta/lista.pdf"));
  try {
    writePdf(r, path);
    // FAIL returns from the test, so a write that throws nothing ends here.
    FAIL();
  } catch (const ReportError& e) {
    EXPECT_TRUE(e.text().contains(path));
  }
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace velorin::report
