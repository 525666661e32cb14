/*
 * Builds small reports from generated rows and reads finished PDFs back through external programs.
 * The template and the rows meet in layoutReport under the source name frDBDataSet1, which the
 * data band and the source map must spell alike. On the output side, a PDF path goes to pdfinfo or
 * pdftotext, and the answer is picked out of the program's standard output, so both must be
 * installed where QProcess finds them.
 */
#pragma once
// Small helpers shared by the engine tests: a sample report and the poppler tools.
#include "platform/report/engine/datasource.h"
#include "platform/report/engine/layout.h"
#include "platform/report/engine/template.h"

#include <QProcess>
#include <QString>

namespace velorin::report::testutil {

// A4 portrait, 15 mm margins: a header, one line per row, "Página N de M" in the footer.
inline Template a4List() {
  Template t;
  t.title = QStringLiteral("Relatório de Servidores");
  auto textObj = [](const QString& s, double x, double w, double h, double size = 10) {
    ReportObject o;
    o.text = s;
    o.x = x;
    o.width = w;
    o.height = h;
    o.font.size = size;
    return o;
  };
  Band header;
  header.kind = BandKind::PageHeader;
  header.height = 12;
  header.objects.push_back(textObj(QStringLiteral("Relação de Teste"), 0, 180, 8, 12));
  Band data;
  data.kind = BandKind::MasterData;
  data.dataSource = QStringLiteral("frDBDataSet1");
  data.height = 6;
  data.objects.push_back(textObj(QStringLiteral("[codigo]"), 0, 20, 6));
  // The columns sit side by side: 20 + 160 gives the 180 width of header and footer.
  data.objects.push_back(textObj(QStringLiteral("[nome]"), 20, 160, 6));
  Band footer;
  footer.kind = BandKind::PageFooter;
  footer.height = 8;
  ReportObject f = textObj(QStringLiteral("Página [page] de [pages]"), 0, 180, 8, 8);
  f.align = HAlign::Right;
  footer.objects.push_back(f);
  t.bands = {header, data, footer};
  return t;
}

inline TableDataSource people(int n) {
  TableDataSource src({QStringLiteral("codigo"), QStringLiteral("nome")});
  for (int i = 1; i <= n; ++i) src.addRow({i, QStringLiteral("Servidor Número %1 João").arg(i)});
  return src;
}

inline PreparedReport prepareA4(int rows) {
  TableDataSource src = people(rows);
  PreparedReport r;
  layoutReport(a4List(), QStringLiteral("teste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, {}, r);
  return r;
}

// The same list with every row on a page of its own: as many pages as rows, quickly.
inline PreparedReport prepareOnePerPage(int pages) {
  Template t = a4List();
  // Index 1 is the data band, since a4List stores header, data, footer in that order.
  t.bands[1].startNewPage = true;
  TableDataSource src = people(pages);
  PreparedReport r;
  layoutReport(t, QStringLiteral("teste.lrf"), {{QStringLiteral("frDBDataSet1"), &src}}, {}, r);
  return r;
}

// Exit code and timeout are not reported: a program that cannot start gives an empty text, which
// pdfPages turns into -1.
inline QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Skips the six characters of "Pages:", so "Pages:   3" gives 3; without such a line the result is
// -1.
inline int pdfPages(const QString& path) {
  const QString info = run(QStringLiteral("pdfinfo"), {path});
  for (const QString& line : info.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

// Pages count from 1. Normalization composes accents and folds ligatures, so plain literals match
// the extracted text.
inline QString pdfPageText(const QString& path, int page) {
  return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")})
      .normalized(QString::NormalizationForm_KC);
}

}  // namespace velorin::report::testutil
