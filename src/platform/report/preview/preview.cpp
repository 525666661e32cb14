/*
 * Shows a prepared report in a modal window whose tool bar drives a PageView for zooming and
 * paging, and sends the report to a PDF file or a printer. The tool bar's buttons show window
 * actions bound to slots, so a click and its shortcut take the same path. Pages count from 1 here
 * and from 0 in the view, and the conversion is made where the two meet. Saving and printing both
 * go through runJob(), while which events still run; a close request in that time is noted by
 * done() and carried out by finishPendingClose() once the job has returned.
 */
#include "platform/report/preview/preview.h"

#include "platform/report/designer/screenfit.h"

#include "platform/report/engine/paint.h"
#include "platform/report/engine/reporterror.h"
#include "platform/report/preview/pageview.h"
#include "platform/report/preview/print.h"
#include "platform/ui/actions.h"
#include "platform/ui/guard.h"
#include "platform/ui/prompts.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStandardPaths>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#ifdef VELORIN_HAVE_QTPDF
#include <QPdfDocument>
#include <QPdfView>
#endif

namespace velorin::report {
namespace {

const QString kPdfFilter = QStringLiteral("Documento PDF (*.pdf)");
constexpr double kZoomStep = 1.25;
// Room for a name or a number to be read whole in the find box.
constexpr int kFindChars = 28;

// The folder the preview's file dialogs opened last, for every preview of this run.
QString& rememberedFolder() {
  // Starts empty, which lastFolder() takes as no folder used yet. It is returned by reference
  // because remember() assigns through it.
  static QString folder;
  return folder;
}

// Keeps the folder of a chosen file, not the file: "/dados/maio/a.pdf" leaves "/dados/maio". It is
// called as soon as a file is chosen, so the folder counts even if opening or saving then fails.
void remember(const QString& path) { rememberedFolder() = QFileInfo(path).absolutePath(); }

// A file name from a window title: the characters no file system takes become blanks.
QString fileNameOf(const QString& title) {
  // For example "Estoque: A/B" becomes "Estoque  A B.pdf", and a blank title gives
  // "Relatório.pdf".
  QString name = title.trimmed();
  for (QChar& c : name)
    if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  return (name.isEmpty() ? QStringLiteral("Relatório") : name) + QStringLiteral(".pdf");
}

// Shows the file in a window of its own when Qt's PDF module is built in, else hands it to the
// system's viewer. With the module, the call returns only when that window is closed.
void showSavedPdf(QWidget* parent, const QString& path) {
#ifdef VELORIN_HAVE_QTPDF
  QDialog dialog(parent);
  dialog.setWindowTitle(QFileInfo(path).fileName());
  dialog.resize(800, 900);
  // The document and the view are children of the dialog on the stack, so both go when it does,
  // also on the early return below.
  auto* document = new QPdfDocument(&dialog);
  if (document->load(path) != QPdfDocument::Error::None) {
    ui::error(QStringLiteral("Abrir"), QStringLiteral("Não foi possível abrir o arquivo %1.").arg(path));
    return;
  }
  auto* view = new QPdfView(&dialog);
  view->setDocument(document);
  view->setPageMode(QPdfView::PageMode::MultiPage);
  view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  dialog.exec();
#else
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

// Boxes and file dialogs go through the program's prompts unless the caller gave its own.
PreviewPrompts withDefaults(PreviewPrompts p) {
  // Calling an empty std::function throws, so each member is filled here once and the dialog's
  // methods call them without a check.
  if (!p.openFileName)
    p.openFileName = [](QWidget*, const QString& title, const QString& suggested, const QString& filter) {
      return ui::openFileName(title, suggested, filter);
    };
  if (!p.saveFileName)
    p.saveFileName = [](QWidget*, const QString& title, const QString& suggested, const QString& filter) {
      return ui::saveFileName(title, suggested, filter);
    };
  if (!p.printDialog)
    p.printDialog = [](QWidget* w, QPrinter& printer) {
      QPrintDialog dialog(&printer, w);
      return dialog.exec() == QDialog::Accepted;
    };
  if (!p.information)
    p.information = [](QWidget*, const QString&, const QString& text) { ui::information(text); };
  if (!p.error)
    p.error = [](QWidget*, const QString& title, const QString& text) { ui::error(title, text); };
  if (!p.showPdf) p.showPdf = showSavedPdf;
  return p;
}

}  // namespace

QString PreviewDialog::lastFolder() {
  // A folder used before counts while it is there.
  if (!rememberedFolder().isEmpty() && QFileInfo(rememberedFolder()).isDir()) return rememberedFolder();
  // The documents location can name a folder that does not exist, so it is checked too before the
  // home folder is taken instead.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The report is held by reference and read at each paint, search, save and print, so it must
// outlive the dialog.
PreviewDialog::PreviewDialog(const PreparedReport& report, const QString& title, PreviewPrompts prompts,
                             QWidget* parent)
    : QDialog(parent), m_report(report), m_prompts(withDefaults(std::move(prompts))) {
  setWindowTitle(title);
  setModal(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // The view comes first because the page box's slots and updatePageBox() read it.
  m_view = new PageView(report, this);
  connect(m_view, &PageView::currentPageChanged, this, &PreviewDialog::updatePageBox);

  QWidget* toolbar = buildToolBar();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar);
  layout->addWidget(m_view, 1);
  // Every button shows: the tool bar takes two rows where one would be wider than the screen,
  // and the window opens within the screen's available area.
  fitToolRows();
  // Measured after fitToolRows(), since a split makes the bar narrower. A layout that needs 1040
  // opens 1040 wide, one that needs 700 opens 900 wide.
  openWithinScreen(this, QSize(std::max(900, layout->minimumSize().width()), 760));
  m_view->setZoomMode(PageView::ZoomMode::FitWidth);
  updatePageBox();
  m_view->setFocus(Qt::OtherFocusReason);
}

PreviewDialog::~PreviewDialog() = default;

// Builds the bar as one row and notes two positions in it, m_splitAt and m_exportAt, for
// fitToolRows() and setDataExport() to use later. Both are item counts, and the spacings count as
// items, so anything added earlier in the row must stay ahead of the line that takes the count.
QWidget* PreviewDialog::buildToolBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("barra"));
  auto* rows = new QVBoxLayout(bar);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* row = new QHBoxLayout;
  m_toolRow = row;
  // Stays empty unless fitToolRows() finds one row too wide for the screen.
  m_toolRow2 = new QHBoxLayout;
  m_toolRow2->setContentsMargins(4, 0, 4, 2);
  m_toolRow2->setSpacing(2);
  rows->addLayout(row);
  rows->addLayout(m_toolRow2);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(2);
  // The buttons take no focus, so a click leaves the keyboard with the pages or the box being
  // typed in. setDataExport() sets up its late button the same way, and the two should stay alike.
  auto button = [&](QAction* a) {
    auto* b = new QToolButton(bar);
    b->setDefaultAction(a);
    b->setObjectName(QStringLiteral("botao_") + a->objectName());
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
  };
  auto separator = [&] { row->addSpacing(10); };

  button(addAction(QStringLiteral("ampliar"), QStringLiteral("Ampliar"), QKeySequence::ZoomIn, &PreviewDialog::zoomIn));
  button(addAction(QStringLiteral("reduzir"), QStringLiteral("Reduzir"), QKeySequence::ZoomOut, &PreviewDialog::zoomOut));
  button(addAction(QStringLiteral("largura"), QStringLiteral("Largura da Página"), QKeySequence(Qt::CTRL | Qt::Key_W), &PreviewDialog::fitWidth));
  button(addAction(QStringLiteral("pagina_inteira"), QStringLiteral("Página Inteira"), QKeySequence(Qt::CTRL | Qt::Key_0), &PreviewDialog::fitPage));
  separator();
  button(addAction(QStringLiteral("primeira"), QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home), &PreviewDialog::firstPage));
  button(addAction(QStringLiteral("anterior"), QStringLiteral("<"), QKeySequence(Qt::Key_PageUp), &PreviewDialog::previousPage));
  m_pageBox = new QSpinBox(bar);
  m_pageBox->setObjectName(QStringLiteral("pagina"));
  // The range is set before the width is fixed, because the size hint is measured from the range's
  // ends, and before the signal is connected, because moving the value from 0 to 1 emits it. An
  // empty report still gets the range 1 to 1.
  m_pageBox->setRange(1, std::max(1, m_report.pageCount()));
  // Without this, typing 12 would go to page 1 on the way to page 12.
  m_pageBox->setKeyboardTracking(false);
  m_pageBox->setAlignment(Qt::AlignRight);
  // Sized for the last page's number, so that nothing moves while paging.
  m_pageBox->setFixedWidth(m_pageBox->sizeHint().width());
  connect(m_pageBox, &QSpinBox::valueChanged, this, &PreviewDialog::goToPage);
  row->addWidget(m_pageBox);
  m_pageLabel = new QLabel(QStringLiteral(" de %1 ").arg(std::max(1, m_report.pageCount())), bar);
  m_pageLabel->setObjectName(QStringLiteral("paginas_total"));
  m_pageLabel->setFixedWidth(m_pageLabel->sizeHint().width());
  row->addWidget(m_pageLabel);
  button(addAction(QStringLiteral("proxima"), QStringLiteral(">"), QKeySequence(Qt::Key_PageDown), &PreviewDialog::nextPage));
  button(addAction(QStringLiteral("ultima"), QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End), &PreviewDialog::lastPage));
  // Eleven items stand before this point: seven buttons would be six zoom and paging actions short
  // of the rest, so the count is taken from the row itself rather than written down.
  m_splitAt = row->count();
  separator();
  button(addAction(QStringLiteral("abrir"), QStringLiteral("Abrir"), QKeySequence::Open, &PreviewDialog::openSaved));
  button(addAction(QStringLiteral("salvar"), QStringLiteral("Salvar"), QKeySequence::Save, &PreviewDialog::saveAs));
  button(addAction(QStringLiteral("imprimir"), QStringLiteral("Imprimir"), QKeySequence::Print, &PreviewDialog::print));
  // Just after "Imprimir", before the spacing that leads to the find box.
  m_exportAt = row->count();
  separator();
  m_findText = new QLineEdit(bar);
  m_findText->setObjectName(QStringLiteral("texto_localizar"));
  m_findText->setPlaceholderText(QStringLiteral("Texto a localizar"));
  m_findText->setClearButtonEnabled(true);
  // With an average character 7 pixels wide this gives 7 * 28 + 32 = 228 pixels.
  m_findText->setFixedWidth(m_findText->fontMetrics().averageCharWidth() * kFindChars + 32);
  connect(m_findText, &QLineEdit::returnPressed, this, &PreviewDialog::find);
  row->addWidget(m_findText);
  button(addAction(QStringLiteral("localizar"), QStringLiteral("Localizar"), QKeySequence(Qt::Key_F3), &PreviewDialog::find));
  auto* focusFind = new QAction(this);
  focusFind->setShortcut(QKeySequence::Find);
  connect(focusFind, &QAction::triggered, this, [this] {
    m_findText->setFocus();
    m_findText->selectAll();
  });
  // Qualified because this class's own addAction() hides the one inherited from QWidget. The
  // shortcut works only once the action belongs to a widget.
  QDialog::addAction(focusFind);
  separator();
  button(addAction(QStringLiteral("ajuda"), QStringLiteral("Ajuda"), QKeySequence::HelpContents, &PreviewDialog::help));
  button(addAction(QStringLiteral("fechar"), QStringLiteral("Fechar"), QKeySequence(), &PreviewDialog::reject));
  row->addStretch(1);
  return bar;
}

// Makes the named action on this window and ties it to a slot. The name is what action() looks up
// and what the button's object name is built from.
QAction* PreviewDialog::addAction(const QString& name, const QString& text, const QKeySequence& key,
                                  void (PreviewDialog::*slot)()) {
  QAction* a = ui::addWindowAction(this, name, text, key);
  connect(a, &QAction::triggered, this, slot);
  return a;
}

QAction* PreviewDialog::action(const QString& name) const { return ui::windowAction(this, name); }

// The first export given adds the action and its button. Replacing one that is already set only
// swaps the function, and the existing button calls the new one.
void PreviewDialog::setDataExport(DataExport exportData) {
  const bool first = !m_dataExport;
  m_dataExport = std::move(exportData);
  if (!first || !m_dataExport) return;
  QAction* a = addAction(QStringLiteral("exportar_dados"), QStringLiteral("Exportar Dados"),
                         QKeySequence(Qt::CTRL | Qt::Key_E), &PreviewDialog::exportData);
  auto* b = new QToolButton(m_toolRow->parentWidget());
  b->setDefaultAction(a);
  b->setObjectName(QStringLiteral("botao_exportar_dados"));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  if (m_toolRowsSplit)
    m_toolRow2->insertWidget(m_exportAt - m_splitAt, b);
  else
    m_toolRow->insertWidget(m_exportAt, b);
  b->show();  // the tool bar may be showing already
  // Every button shows: a second row when the screen is too narrow for one, and the window never
  // narrower than its tool bar.
  fitToolRows();
  if (width() < layout()->minimumSize().width()) resize(layout()->minimumSize().width(), height());
}

// Splits at most once: the rows are not joined again, so a later call on a split bar returns at
// once.
void PreviewDialog::fitToolRows() {
  if (m_toolRowsSplit) return;
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QMargins frame = windowFrameOf(this);
  // The window's frame counts too: a layout of 1360 with 8 on each side needs 1376, which is too
  // wide for 1366 available, and the bar is split.
  if (layout()->minimumSize().width() + frame.left() + frame.right() <= screen->availableGeometry().width()) return;
  // Opening, saving, printing, finding, help and closing go to a row of their own, under zooming
  // and paging.
  while (m_toolRow->count() > m_splitAt) m_toolRow2->addItem(m_toolRow->takeAt(m_splitAt));
  // The stretch that kept the buttons to the left moved down with the other items, so the first
  // row needs a new one.
  m_toolRow->addStretch(1);
  m_toolRowsSplit = true;
  // The bar's size is kept by the window's layout until the bar says it changed.
  for (QLayout* l : {static_cast<QLayout*>(m_toolRow), static_cast<QLayout*>(m_toolRow2), m_toolRow->parentWidget()->layout()})
    l->invalidate();
  m_toolRow->parentWidget()->updateGeometry();
  // Activated at once because the constructor and setDataExport() read the layout's minimum size
  // right after this call.
  layout()->invalidate();
  layout()->activate();
}

void PreviewDialog::exportData() {
  // The action stays on the window when the export is later set to an empty function, so it can be
  // triggered with nothing to call.
  if (!m_dataExport) return;
  ui::guarded([this] { m_dataExport(this); });
}

int PreviewDialog::currentPage() const { return m_view->currentPage() + 1; }
int PreviewDialog::pageCount() const { return m_view->pageCount(); }
double PreviewDialog::zoomFactor() const { return m_view->zoom(); }

// The box's signal leads to goToPage(). Blocking it keeps a page reached by scrolling from being
// shown again from its top.
void PreviewDialog::updatePageBox() {
  const QSignalBlocker block(m_pageBox);
  m_pageBox->setValue(currentPage());
}

// Zooming in multiplies and zooming out divides by the same step, so within the view's limits one
// undoes the other: 1.0, 1.25, 1.0.
void PreviewDialog::zoomIn() { m_view->setZoom(m_view->zoom() * kZoomStep); }
void PreviewDialog::zoomOut() { m_view->setZoom(m_view->zoom() / kZoomStep); }
void PreviewDialog::fitWidth() { m_view->setZoomMode(PageView::ZoomMode::FitWidth); }
void PreviewDialog::fitPage() { m_view->setZoomMode(PageView::ZoomMode::FitPage); }

// Clamps for all the paging slots, which therefore pass their target unchecked: on page 1,
// previousPage() asks for 0 and gets page 1, index 0 in the view. An empty report also gives index
// 0.
void PreviewDialog::goToPage(int page) {
  m_view->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())) - 1);
  updatePageBox();
}
void PreviewDialog::firstPage() { goToPage(1); }
void PreviewDialog::previousPage() { goToPage(currentPage() - 1); }
void PreviewDialog::nextPage() { goToPage(currentPage() + 1); }
void PreviewDialog::lastPage() { goToPage(pageCount()); }

void PreviewDialog::openSaved() {
  const QString path = m_prompts.openFileName(this, QStringLiteral("Abrir"), lastFolder(), kPdfFilter);
  if (path.isEmpty()) return;
  remember(path);
  m_prompts.showPdf(this, path);
}

// Lends the job a progress box on the stack. m_job points to it only while the job runs, which is
// what busy() and done() go by, so it is cleared on an exception as well, before the box is
// destroyed.
bool PreviewDialog::runJob(const QString& label, const std::function<bool(const PageProgress&)>& job) {
  PageJobProgress progress(this, windowTitle(), label);
  m_job = &progress;
  bool finished = false;
  try {
    finished = job(progress.callback());
  } catch (...) {
    m_job = nullptr;
    throw;
  }
  m_job = nullptr;
  return finished;
}

void PreviewDialog::saveAs() {
  QString path = m_prompts.saveFileName(this, QStringLiteral("Salvar"), QDir(lastFolder()).filePath(fileNameOf(windowTitle())),
                                        kPdfFilter);
  if (path.isEmpty()) return;
  // "vendas" becomes "vendas.pdf", while "vendas.PDF" is left as it is.
  if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
  remember(path);
  try {
    runJob(QStringLiteral("Salvando o relatório..."),
           [&](const PageProgress& progress) { return writePdf(m_report, path, 600, progress); });
  } catch (const ReportError& e) {
    m_prompts.error(this, QStringLiteral("Salvar"), e.text());
  }
  // Comes after the error box, so the message still has its window to show over.
  finishPendingClose();
}

void PreviewDialog::print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(pageLayoutOf(m_report));
  printer.setFullPage(true);
  printer.setDocName(windowTitle());
  printer.setFromTo(1, m_report.pageCount());
  if (!m_prompts.printDialog(this, printer)) return;
  // -1 for both stands for the whole report in printReport(). The dialog counts from 1, so pages 2
  // to 5 become 1 to 4.
  int from = -1, to = -1;
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage() - 1;
    to = printer.toPage() - 1;
  } else if (printer.printRange() == QPrinter::CurrentPage) {
    from = to = currentPage() - 1;
  }
  try {
    runJob(QStringLiteral("Imprimindo o relatório..."),
           [&](const PageProgress& progress) { return printReport(m_report, printer, from, to, progress); });
  } catch (const ReportError& e) {
    m_prompts.error(this, QStringLiteral("Imprimir"), e.text());
  }
  finishPendingClose();
}

// Called last by saveAs() and print(), when m_job is null again. The flag is cleared first, so
// that it cannot close the window after some later job.
void PreviewDialog::finishPendingClose() {
  if (!m_closePending) return;
  m_closePending = false;
  QDialog::done(m_closeResult);
}

// QDialog's reject() ends here, so "Fechar", Esc and the window's close button are all held back
// while a job runs.
void PreviewDialog::done(int result) {
  if (m_job) {
    // Closed while printing or saving: the job stops at its next page, then the window closes.
    m_job->cancel();
    m_closePending = true;
    m_closeResult = result;
    return;
  }
  QDialog::done(result);
}

// A hit on page index 2, item 7, makes the next search for the same text start at item 8 of that
// page, even if the user has scrolled elsewhere. After a search without a hit, the same text
// starts again from the current page.
void PreviewDialog::find() {
  const QString text = m_findText->text().trimmed();
  if (text.isEmpty()) {
    m_findText->setFocus();
    return;
  }
  // The same text again goes on after the last hit; a new one starts on the page in view.
  FindHit from{currentPage() - 1, 0};
  if (text == m_lastFind && m_hit.valid()) from = {m_hit.page, m_hit.item + 1};
  const FindHit hit = m_report.find(text, from);
  m_lastFind = text;
  m_hit = hit;
  m_view->showHit(hit);
  if (!hit.valid()) {
    m_prompts.information(this, QStringLiteral("Localizar"), QStringLiteral("Texto não encontrado: %1").arg(text));
    return;
  }
  updatePageBox();
}

// The keys are written out by hand, so a shortcut changed in buildToolBar() or setDataExport()
// must be changed here too. The Ctrl + E line appears only while an export is set.
void PreviewDialog::help() {
  m_prompts.information(
      this, QStringLiteral("Ajuda"),
      QStringLiteral("Teclas da visualização:\n\n"
                     "Ctrl + +\tAmpliar\n"
                     "Ctrl + -\tReduzir\n"
                     "Ctrl + W\tLargura da página\n"
                     "Ctrl + 0\tPágina inteira\n"
                     "Page Up / Page Down\tPágina anterior / próxima\n"
                     "Ctrl + Home / Ctrl + End\tPrimeira / última página\n"
                     "Ctrl + F\tTexto a localizar\n"
                     "F3 ou Enter\tLocalizar o próximo\n"
                     "Ctrl + O\tAbrir um relatório salvo\n"
                     "Ctrl + S\tSalvar em PDF\n"
                     "Ctrl + P\tImprimir\n"
                     "%1"
                     "F1\tAjuda\n"
                     "Esc\tFechar")
          .arg(m_dataExport ? QStringLiteral("Ctrl + E\tExportar os dados para uma planilha\n") : QString()));
}

}  // namespace velorin::report
