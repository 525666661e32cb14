#pragma once

#include "platform/report/engine/paint.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace velorin::report {

class Report;

// Prepares a report while a progress box shows how far it got (after a short delay) and the
// window keeps painting. False when the user cancelled.
bool prepareWithProgress(Report& report, QWidget* parent);

// The progress of a job of pages (printing, a PDF file) in a box over `parent` that shows
// after a short delay and keeps the window painting; "Cancelar" or cancel() stop the job.
class PageJobProgress {
 public:
  PageJobProgress(QWidget* parent, const QString& title, const QString& label);
  ~PageJobProgress();
  PageJobProgress(const PageJobProgress&) = delete;
  PageJobProgress& operator=(const PageJobProgress&) = delete;

  // The job's progress callback.
  PageProgress callback();
  // Stops the job at its next page, as "Cancelar" does.
  void cancel() { m_cancelled = true; }
  bool cancelled() const;

 private:
  bool step(int done, int total);

  std::unique_ptr<QProgressDialog> m_box;
  QElapsedTimer m_since;  // since the bar last moved
  bool m_cancelled = false;
};

}  // namespace velorin::report
