#include "platform/report/preview/progress.h"

#include "platform/report/engine/report.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace velorin::report {
namespace {

constexpr int kShowAfterMs = 400;

std::unique_ptr<QProgressDialog> progressBox(QWidget* parent, const QString& title, const QString& label) {
  auto box = std::make_unique<QProgressDialog>(label, QStringLiteral("Cancelar"), 0, 0, parent);
  box->setWindowTitle(title);
  box->setWindowModality(Qt::WindowModal);
  box->setMinimumDuration(kShowAfterMs);
  box->setAutoReset(false);
  box->setAutoClose(false);
  return box;
}

// Moves the bar and lets the window paint and the buttons answer.
void advance(QProgressDialog& box, int done, int total) {
  if (box.maximum() != total) box.setMaximum(total);
  box.setValue(std::min(done, total));
  QCoreApplication::processEvents();
}

}  // namespace

bool prepareWithProgress(Report& report, QWidget* parent) {
  const auto box = progressBox(parent, report.templ().title.isEmpty() ? QStringLiteral("Relatório") : report.templ().title,
                               QStringLiteral("Preparando o relatório..."));
  report.setProgress([&box](int done, int total) {
    advance(*box, done, total);
    return !box->wasCanceled();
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

PageJobProgress::PageJobProgress(QWidget* parent, const QString& title, const QString& label)
    : m_box(progressBox(parent, title, label)) {}

PageJobProgress::~PageJobProgress() = default;

PageProgress PageJobProgress::callback() {
  return [this](int done, int total) { return step(done, total); };
}

bool PageJobProgress::step(int done, int total) {
  if (!m_cancelled) advance(*m_box, done, total);
  return !cancelled();
}

bool PageJobProgress::cancelled() const { return m_cancelled || m_box->wasCanceled(); }

}  // namespace velorin::report
