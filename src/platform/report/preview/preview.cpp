#include "platform/report/preview/preview.h"

#include "platform/report/engine/paint.h"
#include "platform/report/preview/print.h"
#include "platform/report/engine/report.h"
#include "platform/report/engine/reporterror.h"
#include "platform/ui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QSpinBox>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#ifdef VELORIN_HAVE_QTPDF
#include <QPdfDocument>
#include <QPdfView>
#endif

namespace velorin::report {
namespace {

const QString kPdfFilter = QStringLiteral("Documento PDF (*.pdf)");

void showSavedPdf(QWidget* parent, const QString& path) {
#ifdef VELORIN_HAVE_QTPDF
  QDialog dialog(parent);
  dialog.setWindowTitle(QFileInfo(path).fileName());
  dialog.resize(800, 900);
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
  if (!p.openFileName)
    p.openFileName = [](QWidget*, const QString& title, const QString& filter) {
      return ui::openFileName(title, {}, filter);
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

PreviewDialog::PreviewDialog(const PreparedReport& report, const QString& title, PreviewPrompts prompts,
                             QWidget* parent)
    : QDialog(parent), m_report(report), m_prompts(withDefaults(std::move(prompts))),
      m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution)) {
  setWindowTitle(title);
  setModal(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(900, 760);
  m_printer->setPageLayout(pageLayoutOf(report));
  m_printer->setFullPage(true);
  m_printer->setDocName(title);

  auto* toolbar = new QToolBar(this);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  m_preview = new QPrintPreviewWidget(m_printer.get(), this);
  m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
  connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PreviewDialog::paintPages);
  connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PreviewDialog::updatePageLabel);

  toolbar->addAction(addAction(QStringLiteral("ampliar"), QStringLiteral("Ampliar"), QKeySequence::ZoomIn, &PreviewDialog::zoomIn));
  toolbar->addAction(addAction(QStringLiteral("reduzir"), QStringLiteral("Reduzir"), QKeySequence::ZoomOut, &PreviewDialog::zoomOut));
  toolbar->addAction(addAction(QStringLiteral("largura"), QStringLiteral("Largura da Página"), QKeySequence(Qt::CTRL | Qt::Key_W), &PreviewDialog::fitWidth));
  toolbar->addAction(addAction(QStringLiteral("pagina_inteira"), QStringLiteral("Página Inteira"), QKeySequence(Qt::CTRL | Qt::Key_0), &PreviewDialog::fitPage));
  toolbar->addSeparator();
  toolbar->addAction(addAction(QStringLiteral("primeira"), QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home), &PreviewDialog::firstPage));
  toolbar->addAction(addAction(QStringLiteral("anterior"), QStringLiteral("<"), QKeySequence(Qt::Key_PageUp), &PreviewDialog::previousPage));
  m_pageBox = new QSpinBox(this);
  m_pageBox->setObjectName(QStringLiteral("pagina"));
  m_pageBox->setRange(1, std::max(1, report.pageCount()));
  m_pageBox->setKeyboardTracking(false);
  connect(m_pageBox, &QSpinBox::valueChanged, this, &PreviewDialog::goToPage);
  toolbar->addWidget(m_pageBox);
  m_pageLabel = new QLabel(this);
  toolbar->addWidget(m_pageLabel);
  toolbar->addAction(addAction(QStringLiteral("proxima"), QStringLiteral(">"), QKeySequence(Qt::Key_PageDown), &PreviewDialog::nextPage));
  toolbar->addAction(addAction(QStringLiteral("ultima"), QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End), &PreviewDialog::lastPage));
  toolbar->addSeparator();
  toolbar->addAction(addAction(QStringLiteral("abrir"), QStringLiteral("Abrir"), QKeySequence::Open, &PreviewDialog::openSaved));
  toolbar->addAction(addAction(QStringLiteral("salvar"), QStringLiteral("Salvar"), QKeySequence::Save, &PreviewDialog::saveAs));
  toolbar->addAction(addAction(QStringLiteral("imprimir"), QStringLiteral("Imprimir"), QKeySequence::Print, &PreviewDialog::print));
  toolbar->addSeparator();
  m_findText = new QLineEdit(this);
  m_findText->setObjectName(QStringLiteral("texto_localizar"));
  m_findText->setPlaceholderText(QStringLiteral("Texto a localizar"));
  m_findText->setClearButtonEnabled(true);
  m_findText->setMaximumWidth(180);
  connect(m_findText, &QLineEdit::returnPressed, this, &PreviewDialog::find);
  toolbar->addWidget(m_findText);
  QAction* findAction = addAction(QStringLiteral("localizar"), QStringLiteral("Localizar"), QKeySequence(Qt::Key_F3), &PreviewDialog::find);
  toolbar->addAction(findAction);
  QAction* focusFind = new QAction(this);
  focusFind->setShortcut(QKeySequence::Find);
  connect(focusFind, &QAction::triggered, this, [this] {
    m_findText->setFocus();
    m_findText->selectAll();
  });
  QDialog::addAction(focusFind);
  toolbar->addSeparator();
  toolbar->addAction(addAction(QStringLiteral("ajuda"), QStringLiteral("Ajuda"), QKeySequence::HelpContents, &PreviewDialog::help));
  toolbar->addAction(addAction(QStringLiteral("fechar"), QStringLiteral("Fechar"), QKeySequence(), &PreviewDialog::reject));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar);
  layout->addWidget(m_preview, 1);
  m_preview->fitToWidth();
  updatePageLabel();
}

PreviewDialog::~PreviewDialog() = default;

QAction* PreviewDialog::addAction(const QString& name, const QString& text, const QKeySequence& key,
                                  void (PreviewDialog::*slot)()) {
  auto* a = new QAction(text, this);
  a->setObjectName(name);
  if (!key.isEmpty()) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
  }
  connect(a, &QAction::triggered, this, slot);
  QDialog::addAction(a);
  return a;
}

QAction* PreviewDialog::action(const QString& name) const { return findChild<QAction*>(name); }

int PreviewDialog::currentPage() const { return m_preview->currentPage(); }
int PreviewDialog::pageCount() const { return m_preview->pageCount(); }
double PreviewDialog::zoomFactor() const { return m_preview->zoomFactor(); }

void PreviewDialog::paintPages(QPrinter* printer) {
  printReport(m_report, *printer);
}

void PreviewDialog::updatePageLabel() {
  const int count = std::max(1, m_preview->pageCount());
  m_pageLabel->setText(QStringLiteral(" de %1 ").arg(count));
  const QSignalBlocker block(m_pageBox);
  m_pageBox->setMaximum(count);
  m_pageBox->setValue(std::max(1, m_preview->currentPage()));
}

void PreviewDialog::zoomIn() { m_preview->zoomIn(1.25); }
void PreviewDialog::zoomOut() { m_preview->zoomOut(1.25); }
void PreviewDialog::fitWidth() { m_preview->fitToWidth(); }
void PreviewDialog::fitPage() { m_preview->fitInView(); }

void PreviewDialog::goToPage(int page) {
  page = std::clamp(page, 1, std::max(1, m_preview->pageCount()));
  m_preview->setCurrentPage(page);
  updatePageLabel();
}
void PreviewDialog::firstPage() { goToPage(1); }
void PreviewDialog::previousPage() { goToPage(currentPage() - 1); }
void PreviewDialog::nextPage() { goToPage(currentPage() + 1); }
void PreviewDialog::lastPage() { goToPage(pageCount()); }

void PreviewDialog::openSaved() {
  const QString path = m_prompts.openFileName(this, QStringLiteral("Abrir"), kPdfFilter);
  if (path.isEmpty()) return;
  m_prompts.showPdf(this, path);
}

void PreviewDialog::saveAs() {
  QString path = m_prompts.saveFileName(this, QStringLiteral("Salvar"), windowTitle() + QStringLiteral(".pdf"), kPdfFilter);
  if (path.isEmpty()) return;
  if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
  try {
    writePdf(m_report, path);
  } catch (const ReportError& e) {
    m_prompts.error(this, QStringLiteral("Salvar"), e.text());
  }
}

void PreviewDialog::print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(pageLayoutOf(m_report));
  printer.setFullPage(true);
  printer.setDocName(windowTitle());
  printer.setFromTo(1, m_report.pageCount());
  if (!m_prompts.printDialog(this, printer)) return;
  int from = -1, to = -1;
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage() - 1;
    to = printer.toPage() - 1;
  } else if (printer.printRange() == QPrinter::CurrentPage) {
    from = to = currentPage() - 1;
  }
  try {
    printReport(m_report, printer, from, to);
  } catch (const ReportError& e) {
    m_prompts.error(this, QStringLiteral("Imprimir"), e.text());
  }
}

void PreviewDialog::find() {
  const QString text = m_findText->text().trimmed();
  if (text.isEmpty()) {
    m_findText->setFocus();
    return;
  }
  FindHit from;
  if (text == m_lastFind && m_hit.valid()) from = {m_hit.page, m_hit.item + 1};
  const FindHit hit = m_report.find(text, from);
  m_lastFind = text;
  if (!hit.valid()) {
    m_hit = {};
    m_preview->updatePreview();
    m_prompts.information(this, QStringLiteral("Localizar"), QStringLiteral("Texto não encontrado: %1").arg(text));
    return;
  }
  m_hit = hit;
  m_preview->updatePreview();
  goToPage(hit.page + 1);
}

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
                     "F1\tAjuda\n"
                     "Esc\tFechar"));
}

bool prepareWithProgress(Report& report, QWidget* parent) {
  QProgressDialog progress(QStringLiteral("Preparando o relatório..."), QStringLiteral("Cancelar"), 0, 0, parent);
  progress.setWindowTitle(report.templ().title.isEmpty() ? QStringLiteral("Relatório") : report.templ().title);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(400);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  report.setProgress([&progress](int done, int total) {
    if (progress.maximum() != total) progress.setMaximum(total);
    progress.setValue(std::min(done, total));
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  });
  bool done = false;
  try {
    done = report.prepare();
  } catch (...) {
    report.setProgress({});
    throw;
  }
  report.setProgress({});
  return done;
}

}  // namespace velorin::report
