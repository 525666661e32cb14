/*
 * Keeps the window alive during long work on the GUI thread by moving a progress box and
 * processing events between steps. Preparing a report and running a job of pages share the same
 * box and the same pacing in advance(). Their callbacks return false once the user cancels, which
 * tells the work to stop.
 */
#include "platform/report/preview/progress.h"

#include "platform/report/engine/report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include <algorithm>

namespace velorin::report {
namespace {

constexpr int kShowAfterMs = 400;

// The total is not known yet, so the range starts at 0 to 0 and advance() sets it. The box stays
// up at the full count until its owner destroys it.
std::unique_ptr<QProgressDialog> progressBox(QWidget* parent, const QString& title, const QString& label) {
  auto box = std::make_unique<QProgressDialog>(label, QStringLiteral("Cancelar"), 0, 0, parent);
  box->setWindowTitle(title);
  box->setWindowModality(Qt::WindowModal);
  box->setMinimumDuration(kShowAfterMs);
  box->setAutoReset(false);
  box->setAutoClose(false);
  return box;
}

// The bar moves and the window paints this often at the most: more would slow the work.
constexpr qint64 kRepaintEveryMs = 40;

// Moves the bar and lets the window paint and the buttons answer, when it is due.
void advance(QProgressDialog& box, QElapsedTimer& since, int done, int total) {
  // The first call and the last step always pass; a step 10 ms after the previous repaint is
  // skipped.
  if (since.isValid() && since.elapsed() < kRepaintEveryMs && done < total) return;
  since.start();
  if (box.maximum() != total) box.setMaximum(total);
  box.setValue(std::min(done, total));
  QCoreApplication::processEvents();
}

}  // namespace

bool prepareWithProgress(Report& report, QWidget* parent) {
  const auto box = progressBox(parent, report.templ().title.isEmpty() ? QStringLiteral("Relatório") : report.templ().title,
                               QStringLiteral("Preparando o relatório..."));
  QElapsedTimer since;
  report.setProgress([&box, &since](int done, int total) {
    advance(*box, since, done, total);
    return !box->wasCanceled();
  });
  bool done = false;
  try {
    done = report.prepare();
  } catch (...) {
    // The callback refers to locals of this function, so it must not stay in the report on either
    // way out.
    report.setProgress({});
    throw;
  }
  report.setProgress({});
  return done;
}

PageJobProgress::PageJobProgress(QWidget* parent, const QString& title, const QString& label)
    : m_box(progressBox(parent, title, label)) {}

PageJobProgress::~PageJobProgress() = default;

PageProgress PageJobProgress::callback() {
  return [this](int done, int total) { return step(done, total); };
}

bool PageJobProgress::step(int done, int total) {
  // Events run before the answer is read, so a click on "Cancelar" handled here stops the job at
  // this page.
  if (!m_cancelled) advance(*m_box, m_since, done, total);
  return !cancelled();
}

bool PageJobProgress::cancelled() const { return m_cancelled || m_box->wasCanceled(); }

}  // namespace velorin::report
