// The preview window as a user drives it: pages, zoom, find, save, print, help, close; the
// tool bar; a report of thousands of pages.
#include "reporttestutil.h"

#include "platform/report/engine/paint.h"
#include "platform/report/preview/pageview.h"
#include "platform/report/preview/preview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLayout>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace velorin::report {
namespace {

using namespace testutil;

// Drives PreviewDialog through its actions, keys and widgets, with the dialogs and message boxes
// replaced by functions that log to a Recorded and take their answers from it, so no modal box
// waits for a user. The Preview fixture lays out a 100-row report for each test; LongPreview
// shares one 2,500-page report between its tests and opens a new window for each. Saved and
// printed files are read back with PDF tools, while painting is checked by comparing a grab of the
// viewport with the page drawn directly.
struct Recorded {
  QStringList information;
  QStringList errors;
  // The answer of the save dialog, read when the dialog is asked for, so a test may change it
  // between two saves.
  QString savePath;
  QString printPath;
  QStringList suggested;  // what each file dialog was opened on
  int printDialogs = 0;
};

// The functions keep a reference to rec, which must therefore outlive the window they are given
// to.
PreviewPrompts recorder(Recorded& rec) {
  PreviewPrompts p;
  p.saveFileName = [&rec](QWidget*, const QString&, const QString& suggested, const QString&) {
    rec.suggested << suggested;
    return rec.savePath;
  };
  p.openFileName = [&rec](QWidget*, const QString&, const QString& suggested, const QString&) {
    rec.suggested << suggested;
    // An empty name is what a cancelled file dialog returns, so "abrir" only leaves its suggestion
    // behind.
    return QString();
  };
  p.printDialog = [&rec](QWidget*, QPrinter& printer) {
    ++rec.printDialogs;
    // Turns the job into a PDF file, so printing needs no printer and its pages can be counted;
    // returning true stands for an accepted dialog.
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
    // A fatal failure in SetUp, or in open() called from it, keeps the test body from running.
    ASSERT_GT(report.pageCount(), 2);
    open();
  }
  // Also called in mid-test for a second window, after the first is destroyed. It sets both paths
  // back to their defaults but keeps what rec has logged, so the lists go on growing across
  // windows.
  void open() {
    rec.savePath = dir.filePath(QStringLiteral("salvo"));
    rec.printPath = dir.filePath(QStringLiteral("impresso.pdf"));
    dialog = std::make_unique<PreviewDialog>(report, QStringLiteral("Relatório de Servidores"), recorder(rec));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  void trigger(const char* name) {
    QAction* a = dialog->action(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    // A disabled QAction ignores trigger(), which would otherwise surface only as a puzzling
    // failure later. A fatal failure here leaves this helper, not the test that called it.
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
  }
  QTemporaryDir dir;
  PreparedReport report;
  Recorded rec;
  // Declared last and so destroyed first, while the rec that its prompts refer to still exists.
  std::unique_ptr<PreviewDialog> dialog;
};

TEST_F(Preview, shows_every_page_and_moves_between_them) {
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Relatório de Servidores"));
  EXPECT_EQ(dialog->pageCount(), report.pageCount());
  EXPECT_EQ(dialog->currentPage(), 1);
  QTest::keyClick(dialog.get(), Qt::Key_PageDown);
  EXPECT_EQ(dialog->currentPage(), 2);
  EXPECT_EQ(dialog->pageBox()->value(), 2);
  trigger("ultima");
  EXPECT_EQ(dialog->currentPage(), report.pageCount());
  // trigger() insists on an enabled action, so "proxima" has to stay enabled on the last page and
  // do nothing; the same holds for "anterior" on the first.
  trigger("proxima");  // stays on the last page
  EXPECT_EQ(dialog->currentPage(), report.pageCount());
  trigger("primeira");
  EXPECT_EQ(dialog->currentPage(), 1);
  trigger("anterior");
  EXPECT_EQ(dialog->currentPage(), 1);
  // Typed into the page box.
  dialog->pageBox()->setValue(3);
  EXPECT_EQ(dialog->currentPage(), 3);
}

TEST_F(Preview, scrolling_down_makes_the_page_in_view_the_current_one) {
  QScrollBar* bar = dialog->pageView()->verticalScrollBar();
  // pageRect counts pages from 0 and gives viewport coordinates, which shift as the view scrolls.
  // Adding the bar's value turns the top of page 2 into a scroll position, and 5 more pixels put
  // that top just above the viewport's edge.
  bar->setValue(dialog->pageView()->pageRect(1).top() + bar->value() + 5);
  EXPECT_EQ(dialog->currentPage(), 2);
  EXPECT_EQ(dialog->pageBox()->value(), 2);
}

TEST_F(Preview, zoom_in_out_and_fit) {
  trigger("pagina_inteira");
  const double fit = dialog->zoomFactor();
  EXPECT_LE(dialog->pageView()->pageRect(0).height(), dialog->pageView()->viewport()->height());
  trigger("ampliar");
  EXPECT_GT(dialog->zoomFactor(), fit);
  trigger("reduzir");
  // Two steps down after one step up must end below the fitted zoom.
  trigger("reduzir");
  EXPECT_LT(dialog->zoomFactor(), fit);
  trigger("largura");
  EXPECT_EQ(dialog->pageView()->zoomMode(), PageView::ZoomMode::FitWidth);
  // A maximum of 0 leaves the horizontal bar nothing to scroll.
  EXPECT_EQ(dialog->pageView()->horizontalScrollBar()->maximum(), 0) << "the whole width in view";
}

TEST_F(Preview, find_goes_to_the_page_of_each_hit_in_turn) {
  const FindHit expected = report.find(QStringLiteral("Servidor Número 70 "));
  ASSERT_TRUE(expected.valid());
  // Hits count pages from 0: the match must lie past the first page, or finding it would not show
  // a jump.
  ASSERT_GT(expected.page, 0);
  QTest::keyClicks(dialog->findEdit(), QStringLiteral("servidor numero 70 "));  // case and accents ignored
  QTest::keyClick(dialog->findEdit(), Qt::Key_Return);
  EXPECT_EQ(dialog->lastHit().page, expected.page);
  // The window counts pages from 1, hence the + 1.
  EXPECT_EQ(dialog->currentPage(), expected.page + 1);
  EXPECT_TRUE(rec.information.isEmpty());

  // "João" is on every row: F3 steps from one hit to the next.
  dialog->findEdit()->setText(QStringLiteral("João"));
  trigger("localizar");
  const FindHit first = dialog->lastHit();
  EXPECT_EQ(first.page, expected.page) << "a new text is looked for from the page in view";
  trigger("localizar");
  EXPECT_EQ(dialog->lastHit().page, first.page);
  // With the text unchanged the search goes on after the last hit; on the same page that means a
  // later item.
  EXPECT_GT(dialog->lastHit().item, first.item);

  dialog->findEdit()->setText(QStringLiteral("inexistente"));
  trigger("localizar");
  // Exactly one message: the searches that found something showed none.
  ASSERT_EQ(rec.information.size(), 1);
  EXPECT_TRUE(rec.information[0].contains(QStringLiteral("inexistente")));
}

TEST_F(Preview, save_writes_a_pdf_and_the_window_stays_open_after_printing) {
  trigger("salvar");
  // The prompt answered "salvo" without a suffix; the window adds ".pdf" before writing.
  EXPECT_EQ(pdfPages(rec.savePath + QStringLiteral(".pdf")), report.pageCount());
  trigger("imprimir");
  EXPECT_EQ(rec.printDialogs, 1);
  EXPECT_EQ(pdfPages(rec.printPath), report.pageCount());
  EXPECT_TRUE(pdfPageText(rec.printPath, 2).contains(QStringLiteral("Página 2 de")));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Preview, save_to_a_missing_folder_shows_the_error) {
  rec.savePath = dir.filePath(QStringLiteral("nao/existe/salvo.pdf"));
  trigger("salvar");
  // The failed write reaches the user through the error prompt, once, with the path in its text.
  ASSERT_EQ(rec.errors.size(), 1);
  EXPECT_TRUE(rec.errors[0].contains(rec.savePath));
}

TEST_F(Preview, file_dialogs_open_in_the_documents_folder_then_in_the_folder_last_used) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
  const QByteArray oldHome = qgetenv("HOME");
  // On Unix Qt takes the home folder from HOME, so the documents folder resolves inside this
  // temporary one.
  qputenv("HOME", home.path().toUtf8());
  {
    // A folder used before that is gone no longer counts.
    auto used = std::make_unique<QTemporaryDir>();
    rec.savePath = used->filePath(QStringLiteral("antigo.pdf"));
    trigger("salvar");
    // Forgets the suggestion of the preparatory save, so the indexes below start at the save that
    // follows.
    rec.suggested.clear();
    used.reset();
  }
  // savePath still points into the deleted folder, so no file can come of this save; what counts
  // is the folder its dialog was opened on.
  trigger("salvar");
  ASSERT_EQ(rec.suggested.size(), 1);
  EXPECT_EQ(rec.suggested[0], home.filePath(QStringLiteral("Documents/Relatório de Servidores.pdf")));

  const QString chosen = dir.filePath(QStringLiteral("escolhida"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  rec.savePath = chosen + QStringLiteral("/lista.pdf");
  trigger("salvar");
  trigger("salvar");
  trigger("abrir");
  // The folder last used has to survive the window, so the next one starts from it although it is
  // a new object.
  dialog.reset();
  open();  // another preview of this run
  trigger("salvar");
  // Put back ahead of the fatal size check below, which would return with the changed HOME still
  // set.
  qputenv("HOME", oldHome);
  // One entry per dialog: 0 the save in Documents, 1 and 2 the saves into the chosen folder, 3 the
  // open dialog, 4 the save from the second window. Entry 2 is the first to be opened after a save
  // into that folder.
  ASSERT_EQ(rec.suggested.size(), 5);
  EXPECT_EQ(rec.suggested[2], chosen + QStringLiteral("/Relatório de Servidores.pdf"));
  // The open dialog gets the bare folder, while a save dialog gets the folder with the report's
  // title as file name.
  EXPECT_EQ(rec.suggested[3], chosen);
  EXPECT_EQ(rec.suggested[4], chosen + QStringLiteral("/Relatório de Servidores.pdf"));
}

TEST_F(Preview, help_lists_the_keys_and_close_ends_the_window) {
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  ASSERT_EQ(rec.information.size(), 1);
  EXPECT_TRUE(rec.information[0].contains(QStringLiteral("Esc")));
  trigger("fechar");
  EXPECT_FALSE(dialog->isVisible());
  // "fechar" ends the dialog with the same result as reject().
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// On a screen narrower than one row of the tool bar (the test screen is 800 pixels wide), the
// window opens within the screen's available area with every button inside it, "Exportar Dados"
// included.
TEST_F(Preview, every_button_shows_and_the_find_box_is_wide_enough_to_read) {
  dialog->setDataExport([](QWidget*) {});
  // Lets the layout settle after the extra button, so the geometry read below is the final one.
  QCoreApplication::processEvents();
  const QRect area = dialog->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(dialog->geometry())) << "within " << area.width() << "x" << area.height() << ": " << dialog->geometry().width() << "x" << dialog->geometry().height() << " at " << dialog->geometry().x() << "," << dialog->geometry().y() << " min " << dialog->layout()->minimumSize().width();
  const QList<QToolButton*> buttons = dialog->findChildren<QToolButton*>();
  QStringList texts;
  for (QToolButton* b : buttons) {
    if (b->objectName().isEmpty()) continue;  // the find box's clear button
    texts << b->text();
    EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
    // mapTo translates through all parents between button and window, so the check holds however
    // deep the button is nested.
    const QRect inWindow(b->mapTo(dialog.get(), QPoint(0, 0)), b->size());
    EXPECT_TRUE(dialog->rect().contains(inWindow)) << b->text().toStdString();
  }
  for (const char* shown : {"Ampliar", "Abrir", "Salvar", "Imprimir", "Exportar Dados", "Localizar", "Ajuda", "Fechar"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
  const QString name = QStringLiteral("Maria das Graças Vasconcelos");
  // Measured in the box's own font, so the limit follows the font in use instead of a fixed pixel
  // count.
  EXPECT_GE(dialog->findEdit()->width(), dialog->findEdit()->fontMetrics().horizontalAdvance(name));
}

// "Exportar Dados" is in the tool bar only where the report's data can be exported; the button and
// Ctrl+E hand the work over with the preview to show its boxes over, and the help lists the key.
TEST_F(Preview, exportar_dados_shows_only_where_the_report_offers_its_data) {
  // Without a handler the button does not exist at all, rather than being hidden, and F1 leaves
  // its key out.
  EXPECT_EQ(dialog->findChild<QToolButton*>(QStringLiteral("botao_exportar_dados")), nullptr);
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  ASSERT_EQ(rec.information.size(), 1);
  EXPECT_FALSE(rec.information[0].contains(QStringLiteral("Exportar")));

  std::vector<QWidget*> chamadas;
  dialog->setDataExport([&](QWidget* janela) { chamadas.push_back(janela); });
  auto* b = dialog->findChild<QToolButton*>(QStringLiteral("botao_exportar_dados"));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(b->text(), QStringLiteral("Exportar Dados"));
  const QRect inWindow(b->mapTo(dialog.get(), QPoint(0, 0)), b->size());
  EXPECT_TRUE(dialog->rect().contains(inWindow));
  QTest::mouseClick(b, Qt::LeftButton);
  QTest::keyClick(dialog.get(), Qt::Key_E, Qt::ControlModifier);
  // Two calls, one from the click and one from Ctrl+E, each given the preview window itself as
  // parent.
  EXPECT_EQ(chamadas, (std::vector<QWidget*>{dialog.get(), dialog.get()}));
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  ASSERT_EQ(rec.information.size(), 2);
  EXPECT_TRUE(rec.information[1].contains(QStringLiteral("Ctrl + E\tExportar os dados para uma planilha")));
  EXPECT_TRUE(dialog->isVisible());
}

TEST(PreviewToolBar, stays_where_it_is_as_the_pages_change) {
  const PreparedReport report = prepareOnePerPage(1200);
  ASSERT_EQ(report.pageCount(), 1200);
  PreviewDialog dialog(report, QStringLiteral("Relatório"), {});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Collects the geometry of the direct children of the widget named "barra". It is relative to
  // that parent, so a move of the window would not count as a change.
  auto geometries = [&] {
    std::vector<QRect> out;
    for (QWidget* w : dialog.findChildren<QWidget*>())
      if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("barra")) out.push_back(w->geometry());
    return out;
  };
  const auto before = geometries();
  // Guards the comparison below: with a wrong object name both lists would be empty and equal.
  ASSERT_GT(before.size(), 10u);
  // The page number grows from one digit to four; a box that sized itself by its content would
  // push its neighbours aside.
  dialog.goToPage(1200);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.pageBox()->text(), QStringLiteral("1200"));
  EXPECT_EQ(geometries(), before);
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("paginas_total"))->text(), QStringLiteral(" de 1200 "));
}

// ---- a report of 2,500 pages ----------------------------------------------------------------

// The page as the view draws it, on white, at the view's zoom, with its find hit marked.
QImage drawn(const PreparedReport& report, int page, const PageView& view) {
  const FindHit hit = view.highlighted();
  const QRect r = view.pageRect(page);
  // The size of the page on screen, so one pixel here matches one pixel of the viewport.
  QImage image(r.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.scale(view.zoom(), view.zoom());
  // The painter already carries the zoom, so paintPage gets the unzoomed pixels per millimetre: at
  // 96 dpi, 96 / 25.4 = 3.78. Item -1 marks nothing, for a page that does not hold the hit.
  paintPage(p, report, page, QPointF(0, 0), view.viewport()->logicalDpiX() / 25.4, hit.page == page ? hit.item : -1);
  return image;
}

// Pixels of the viewport's grab that differ from `expected` where the page is in view.
int differing(const QImage& grab, const QRect& page, const QImage& expected) {
  // A page may reach beyond the viewport, even to negative coordinates; only the visible part is
  // compared, and subtracting the page's corner finds the same spot in `expected`. A page wholly
  // out of view gives 0, so callers check that it is in view first.
  const QRect shown = page.intersected(grab.rect());
  int n = 0;
  for (int y = shown.top(); y <= shown.bottom(); ++y)
    for (int x = shown.left(); x <= shown.right(); ++x) {
      const QRgb a = grab.pixel(x, y), b = expected.pixel(x - page.left(), y - page.top());
      // The three channel differences are summed and up to 60 is let through: 20 + 20 + 20 still
      // counts as equal, so slight differences in edge smoothing do not add up.
      if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60) ++n;
    }
  return n;
}

// The report is static and shared by the tests of this suite, so they must only read it; window,
// folder and recordings are new for each test.
class LongPreview : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { report = std::make_unique<PreparedReport>(prepareOnePerPage(2500)); }
  static void TearDownTestSuite() { report.reset(); }
  void SetUp() override {
    ASSERT_EQ(report->pageCount(), 2500);
    rec.printPath = dir.filePath(QStringLiteral("impresso.pdf"));
    rec.savePath = dir.filePath(QStringLiteral("salvo.pdf"));
    dialog = std::make_unique<PreviewDialog>(*report, QStringLiteral("Relatório"), recorder(rec));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  PageView& view() { return *dialog->pageView(); }
  // Closes the window the first time its job lets events through: while the job runs, whatever
  // the machine's speed. Tells whether the job was running then.
  void closeWhileBusy(bool& busyWhenClosed) {
    auto* watch = new QTimer(dialog.get());
    // The caller's flag is held by reference and must live until the job has returned. Naming the
    // dialog as context drops the connection if the window is destroyed first.
    QObject::connect(watch, &QTimer::timeout, dialog.get(), [this, watch, &busyWhenClosed] {
      // With an interval of 0 the timer fires whenever events are processed, including before the
      // job starts; those calls do nothing and leave it running.
      if (!dialog->busy()) return;
      watch->stop();
      busyWhenClosed = true;
      dialog->reject();
    });
    watch->start(0);
  }
  // The page in view as painted, checked against that page and against its neighbour.
  void expectShown(int page) {
    const QImage grab = view().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect where = view().pageRect(page);
    ASSERT_TRUE(where.intersects(grab.rect())) << "page " << page + 1 << " in view";
    // Page 0 has no page before it, so it is compared with page 1.
    const int other = page > 0 ? page - 1 : page + 1;
    const int same = differing(grab, where, drawn(*report, page, view()));
    const int wrong = differing(grab, where, drawn(*report, other, view()));
    // Judged by ratio instead of an exact match: 10 pixels off pass only if the neighbour is off
    // by more than 200. A blank or stale viewport fails, since it would not be so much closer to
    // the right page.
    EXPECT_LT(same * 20, wrong) << "page " << page + 1 << ": " << same << " pixels off, " << wrong << " against page "
                                << other + 1;
  }
  static std::unique_ptr<PreparedReport> report;
  QTemporaryDir dir;
  Recorded rec;
  std::unique_ptr<PreviewDialog> dialog;
};
std::unique_ptr<PreparedReport> LongPreview::report;

TEST_F(LongPreview, shows_the_first_and_the_last_page) {
  EXPECT_EQ(dialog->currentPage(), 1);
  expectShown(0);
  dialog->lastPage();
  EXPECT_EQ(dialog->currentPage(), 2500);
  expectShown(2499);
}

TEST_F(LongPreview, find_jumps_to_a_page_never_painted_and_marks_the_hit) {
  dialog->findEdit()->setText(QStringLiteral("servidor numero 2345 "));
  QTest::keyClick(dialog->findEdit(), Qt::Key_Return);
  ASSERT_TRUE(dialog->lastHit().valid());
  EXPECT_EQ(dialog->currentPage(), 2345);
  // Index 2344 is page 2345, reached straight from page 1; expectShown draws its own copy with the
  // mark, so the highlight is part of the comparison.
  expectShown(2344);
  // The hit's box is in view, painted in the highlight's yellow.
  const DisplayItem& item = report->pages[2344].items[static_cast<size_t>(dialog->lastHit().item)];
  // Pixels per millimetre at the current zoom, because item rectangles are in millimetres from the
  // page's corner.
  const double px = view().viewport()->logicalDpiX() / 25.4 * view().zoom();
  const QRect page = view().pageRect(2344);
  // 1 mm inside the right edge of the box, at half its height.
  const QPoint inside(page.left() + static_cast<int>((item.rect.right() - 1) * px),
                      page.top() + static_cast<int>(item.rect.center().y() * px));
  ASSERT_TRUE(view().viewport()->rect().contains(inside));
  const QColor mark = view().viewport()->grab().toImage().pixelColor(inside);
  // Yellow is strong in red and weak in blue: bare white paper would fail the blue limit, and dark
  // text the red one.
  EXPECT_GT(mark.red(), 200);
  EXPECT_LT(mark.blue(), 160);
}

TEST_F(LongPreview, zoom_and_fit_keep_the_current_page) {
  dialog->goToPage(1234);
  for (const char* step : {"ampliar", "ampliar", "pagina_inteira", "reduzir", "largura"}) {
    dialog->action(QString::fromLatin1(step))->trigger();
    EXPECT_EQ(dialog->currentPage(), 1234) << step;
    // Page 1234 is index 1233. The page number alone could stay right while the view had moved
    // elsewhere, so the page must also be in sight.
    EXPECT_TRUE(view().pageRect(1233).intersects(view().viewport()->rect())) << step;
  }
  expectShown(1233);
}

TEST_F(LongPreview, closing_while_printing_stops_the_job_and_closes_the_window) {
  bool busyWhenClosed = false;
  closeWhileBusy(busyWhenClosed);
  dialog->action(QStringLiteral("imprimir"))->trigger();  // returns once the job stopped
  ASSERT_TRUE(busyWhenClosed) << "the window was closed while pages went out";
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->busy());
  // A stopped print still leaves a PDF that can be read, only with fewer pages.
  EXPECT_LT(pdfPages(rec.printPath), 2500) << "the pages after the close were not sent";
  // Stopping a job by closing the window is not reported to the user as a failure.
  EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LongPreview, closing_while_saving_leaves_no_file) {
  bool busyWhenClosed = false;
  closeWhileBusy(busyWhenClosed);
  dialog->action(QStringLiteral("salvar"))->trigger();
  ASSERT_TRUE(busyWhenClosed) << "the window was closed while the file was written";
  EXPECT_FALSE(dialog->isVisible());
  // Unlike a stopped print, a stopped save must leave nothing under the chosen name, so a partial
  // report cannot pass for a whole one.
  EXPECT_FALSE(QFile::exists(rec.savePath));
  EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace velorin::report
