// The preview window as a user drives it: pages, zoom, find, save, print, help, close.
#include "reporttestutil.h"

#include "platform/report/preview/preview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>

namespace velorin::report {
namespace {

using namespace testutil;

// The two paths are answers the prompts give; the lists and the counter gather what the dialog
// reported. Both kinds are read at the moment of use, so a test may change a path after the dialog
// exists.
struct Recorded {
  QStringList information;
  QStringList errors;
  QString savePath;
  QString printPath;
  int printDialogs = 0;
};

// The prompts hold rec by reference, so it must outlive the dialog that receives them. No real
// dialog opens: each function answers at once.
PreviewPrompts recorder(Recorded& rec) {
  PreviewPrompts p;
  p.saveFileName = [&rec](QWidget*, const QString&, const QString&, const QString&) { return rec.savePath; };
  p.openFileName = [](QWidget*, const QString&, const QString&) { return QString(); };
  p.printDialog = [&rec](QWidget*, QPrinter& printer) {
    ++rec.printDialogs;
    // Printing goes to a PDF file, so the test needs no printer and can count the pages
    // afterwards.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(rec.printPath);
    return true;
  };
  p.information = [&rec](QWidget*, const QString&, const QString& text) { rec.information << text; };
  p.error = [&rec](QWidget*, const QString&, const QString& text) { rec.errors << text; };
  return p;
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    report = prepareA4(100);
    // With three pages or more, the second page is not also the last, so Page Down and "ultima"
    // lead to different pages.
    ASSERT_GT(report.pageCount(), 2);
    rec.savePath = dir.filePath(QStringLiteral("salvo"));
    rec.printPath = dir.filePath(QStringLiteral("impresso.pdf"));
    dialog = std::make_unique<PreviewDialog>(report, QStringLiteral("Relatório de Servidores"), recorder(rec));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  // QAction::trigger does nothing on a disabled action, so the check for enabled keeps such a call
  // from passing unnoticed. A failed ASSERT here leaves this helper only; the calling test goes
  // on, though it is marked as failed.
  void trigger(const char* name) {
    QAction* a = dialog->action(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
  }
  QTemporaryDir dir;
  PreparedReport report;
  Recorded rec;
  // Declared last and so destroyed first, while rec, which its prompts refer to, is still alive.
  std::unique_ptr<PreviewDialog> dialog;
};

TEST_F(Preview, shows_every_page_and_moves_between_them) {
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Relatório de Servidores"));
  EXPECT_EQ(dialog->pageCount(), report.pageCount());
  EXPECT_EQ(dialog->currentPage(), 1);
  QTest::keyClick(dialog.get(), Qt::Key_PageDown);
  EXPECT_EQ(dialog->currentPage(), 2);
  trigger("ultima");
  EXPECT_EQ(dialog->currentPage(), report.pageCount());
  trigger("proxima");  // stays on the last page
  EXPECT_EQ(dialog->currentPage(), report.pageCount());
  trigger("primeira");
  EXPECT_EQ(dialog->currentPage(), 1);
  trigger("anterior");
  EXPECT_EQ(dialog->currentPage(), 1);
}

TEST_F(Preview, zoom_in_out_and_fit) {
  trigger("pagina_inteira");
  const double fit = dialog->zoomFactor();
  trigger("ampliar");
  EXPECT_GT(dialog->zoomFactor(), fit);
  trigger("reduzir");
  // One step down may do no more than undo the step up; the second has to land below the fitted
  // zoom.
  trigger("reduzir");
  EXPECT_LT(dialog->zoomFactor(), fit);
  trigger("largura");
  EXPECT_EQ(dialog->previewWidget()->zoomMode(), QPrintPreviewWidget::FitToWidth);
}

TEST_F(Preview, find_goes_to_the_page_of_each_hit_in_turn) {
  // Rows read like "Servidor Número 70 João", so among the 100 rows this phrase occurs once.
  const FindHit expected = report.find(QStringLiteral("Servidor Número 70 "));
  ASSERT_TRUE(expected.valid());
  // Hits count pages from 0. A hit beyond page 0 means the search has to move the preview, which
  // starts on the first page.
  ASSERT_GT(expected.page, 0);
  QTest::keyClicks(dialog->findEdit(), QStringLiteral("servidor numero 70 "));  // case and accents ignored
  QTest::keyClick(dialog->findEdit(), Qt::Key_Return);
  EXPECT_EQ(dialog->lastHit().page, expected.page);
  // currentPage counts from 1, so a hit on page 1 is shown as page 2.
  EXPECT_EQ(dialog->currentPage(), expected.page + 1);
  EXPECT_TRUE(rec.information.isEmpty());

  // "João" is on every row: F3 steps from one hit to the next.
  dialog->findEdit()->setText(QStringLiteral("João"));
  trigger("localizar");
  const FindHit first = dialog->lastHit();
  trigger("localizar");
  // Both hits lie on one page, so the step forward shows only in the item index.
  EXPECT_EQ(dialog->lastHit().page, first.page);
  EXPECT_GT(dialog->lastHit().item, first.item);

  dialog->findEdit()->setText(QStringLiteral("inexistente"));
  trigger("localizar");
  // Exactly one message in total: the searches that found something added none.
  ASSERT_EQ(rec.information.size(), 1);
  EXPECT_TRUE(rec.information[0].contains(QStringLiteral("inexistente")));
}

TEST_F(Preview, save_writes_a_pdf_and_the_window_stays_open_after_printing) {
  trigger("salvar");
  // The chosen name is "salvo" without an extension, and the file is expected as "salvo.pdf".
  EXPECT_EQ(pdfPages(rec.savePath + QStringLiteral(".pdf")), report.pageCount());
  trigger("imprimir");
  EXPECT_EQ(rec.printDialogs, 1);
  EXPECT_EQ(pdfPages(rec.printPath), report.pageCount());
  EXPECT_TRUE(pdfPageText(rec.printPath, 2).contains(QStringLiteral("Página 2 de")));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Preview, save_to_a_missing_folder_shows_the_error) {
  // The prompt reads rec.savePath when it is called, so this change reaches the dialog built in
  // SetUp. The fresh temporary folder has no "nao/existe" in it.
  rec.savePath = dir.filePath(QStringLiteral("nao/existe/salvo.pdf"));
  trigger("salvar");
  ASSERT_EQ(rec.errors.size(), 1);
  EXPECT_TRUE(rec.errors[0].contains(rec.savePath));
}

TEST_F(Preview, help_lists_the_keys_and_close_ends_the_window) {
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  ASSERT_EQ(rec.information.size(), 1);
  EXPECT_TRUE(rec.information[0].contains(QStringLiteral("Esc")));
  trigger("fechar");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

}  // namespace
}  // namespace velorin::report
