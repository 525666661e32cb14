/*
 * Shows file and server work in a modal window and reads files off the window's thread. The work
 * runs on the caller's stack, so the window handles its clicks and paints in the processEvents
 * calls that the progress and wait reports make; a cancel sets a flag that fileProgress hands
 * back. The reader thread passes its counters and result to the waiting loop through one shared
 * Reading.
 */
#include "platform/ui/progressdialog.h"

#include "platform/format/format.h"
#include "platform/ui/serverwait.h"

#include "platform/files/wholefile.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace velorin::ui {

namespace {

QString megabytes(qint64 bytes) { return format::number(double(bytes) / (1 << 20), 1); }

}  // namespace

ProgressDialog::ProgressDialog(db::Session& session, QWidget* parent, const QString& title)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_session(&session),
      m_previous(session.waitHook()) {
  setObjectName(QStringLiteral("ProgressDialog"));
  setWindowTitle(title);
  setWindowModality(Qt::ApplicationModal);
  m_text = new QLabel(this);
  m_text->setMinimumWidth(320);
  m_bar = new QProgressBar(this);
  m_bar->setTextVisible(false);
  m_cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
  m_cancelButton->setAutoDefault(false);
  connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(10);
  layout->addWidget(m_text);
  layout->addWidget(m_bar);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  session.setWaitHook(this);
  show();
  QCoreApplication::processEvents();
}

ProgressDialog::~ProgressDialog() {
  // A wait cut short by destruction must still be closed, or the count of server waits would stay
  // up and deferred work would never run.
  if (m_waiting) endServerWait();
  // The previous hook goes back only if this dialog is still the installed one, so a hook set
  // later is not overwritten.
  if (m_session && m_session->waitHook() == this) m_session->setWaitHook(m_previous);
}

bool ProgressDialog::fileProgress(const QString& action, qint64 done, qint64 total) {
  m_text->setText(QStringLiteral("%1… %2 de %3 MB").arg(action, megabytes(done), megabytes(total)));
  if (total > 0) {
    m_bar->setRange(0, 1000);
    // Scaled to thousandths because the bar takes ints and byte counts can exceed them: 512 of
    // 2048 bytes gives 250.
    m_bar->setValue(int(done * 1000 / total));
  } else {
    m_bar->setRange(0, 0);  // its size not known yet
  }
  // Delivers a click on Cancelar before the flag is read, so the answer already counts it.
  QCoreApplication::processEvents();
  return !m_cancelled;
}

void ProgressDialog::serverWork(const QString& action) {
  m_text->setText(action + QStringLiteral("…"));
  m_bar->setRange(0, 0);
  QCoreApplication::processEvents();
}

void ProgressDialog::waiting(db::Session&, std::chrono::milliseconds) {
  // Reports come in slices; only the first opens the wait, so that waitEnded closes it once.
  if (!m_waiting) {
    m_waiting = true;
    beginServerWait();
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void ProgressDialog::waitEnded(db::Session&) {
  if (!m_waiting) return;
  m_waiting = false;
  endServerWait();
}

// Does not call QDialog::reject, so Esc leaves the dialog open until its owner destroys it.
void ProgressDialog::reject() { cancel(); }

void ProgressDialog::cancel() {
  if (m_cancelled) return;
  m_cancelled = true;
  m_cancelButton->setEnabled(false);
  m_text->setText(QStringLiteral("Cancelando…"));
  if (m_session) m_session->cancel();  // a statement in flight; nothing while a file is being moved
}

namespace {

// What the reading thread and the window share; the thread keeps it alive after a cancel.
struct Reading {
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> cancelled{false};
  std::atomic<qint64> done{0};
  std::atomic<qint64> total{0};
  // finished, result and error are touched only under the mutex; the counters above are atomics,
  // read without it.
  bool finished = false;
  FileRead result;
  std::exception_ptr error;
};

}  // namespace

FileRead readFileInBackground(ProgressDialog& progress, const QString& path, qint64 maxBytes, const QString& action) {
  auto reading = std::make_shared<Reading>();
  std::thread([reading, path, maxBytes] {
    FileRead r;
    std::exception_ptr error;
    try {
      r.size = files::regularFileSize(path);
      reading->total = r.size;
      if (r.size > maxBytes) {
        r.outcome = FileRead::Outcome::TooLarge;
      } else {
        std::optional<QByteArray> bytes = files::readWholeFile(path, [&](qint64 done, qint64 total) {
          reading->done = done;
          reading->total = total;
          return !reading->cancelled.load();
        });
        // Without bytes the outcome keeps its default, Cancelled.
        if (bytes) {
          r.outcome = FileRead::Outcome::Read;
          r.bytes = std::move(*bytes);
        }
      }
    } catch (...) {
      // An exception must not leave the thread's function, which would end the program; it is
      // carried to the caller's thread.
      error = std::current_exception();
    }
    const std::lock_guard lock(reading->mutex);
    reading->result = std::move(r);
    reading->error = error;
    reading->finished = true;
    reading->changed.notify_all();
  }).detach();

  for (;;) {
    // The window keeps running; a cancel leaves the thread to end whenever the file lets it.
    if (!progress.fileProgress(action, reading->done, reading->total)) {
      reading->cancelled = true;
      return {};
    }
    std::unique_lock lock(reading->mutex);
    // At most 20 ms pass between two looks at the counters and the cancel flag; the end of the
    // reading wakes it sooner.
    reading->changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return reading->finished; });
    if (reading->finished) {
      if (reading->error) std::rethrow_exception(reading->error);
      return std::move(reading->result);
    }
  }
}

}  // namespace velorin::ui
