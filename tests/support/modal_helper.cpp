/*
 * Acts on modal windows while the test is blocked inside their event loops. Steps wait in a queue;
 * a timer polls the active modal window and, once it matches the front step, removes that step and
 * runs its action. A step that waits too long fails the test, drops the remaining steps and closes
 * the open modal windows.
 */
#include "support/modal_helper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>

namespace velorin::test {

ModalHelper::ModalHelper(int timeoutMs) : m_timeoutMs(timeoutMs) {
  m_timer.setInterval(5);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
}

ModalHelper::~ModalHelper() {
  for (const Step& s : m_steps) ADD_FAILURE() << "modal window never acted on: " << s.name;
}

ModalHelper& ModalHelper::thenAny(std::function<void(QWidget*)> action) {
  return step("any modal window", [](QWidget*) { return true; }, std::move(action));
}

ModalHelper& ModalHelper::step(const char* name, std::function<bool(QWidget*)> matches,
                               std::function<void(QWidget*)> action) {
  // Only a step added to an empty queue starts the wait; later ones do not extend it.
  if (m_steps.empty()) m_waitingSince = QDateTime::currentMSecsSinceEpoch();
  m_steps.push_back(Step{name, std::move(matches), std::move(action)});
  // After a timeout polling stays off, so steps added then are reported by the destructor.
  if (!m_timer.isActive() && !m_failed) m_timer.start();
  return *this;
}

void ModalHelper::poll() {
  if (m_steps.empty()) {
    m_timer.stop();
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  // Skips the window last acted on, so one that is still open cannot use up the next step.
  const bool fresh = modal && modal->isVisible() && modal != m_last.data();
  if (fresh && m_steps.front().matches(modal)) {
    Step s = std::move(m_steps.front());
    m_steps.pop_front();
    m_last = modal;
    ++m_ran;
    // Each step gets its own limit, counted from before the previous action: with 1000 ms, a 300
    // ms action leaves 700.
    m_waitingSince = QDateTime::currentMSecsSinceEpoch();
    s.action(modal);
    return;
  }
  if (QDateTime::currentMSecsSinceEpoch() - m_waitingSince > m_timeoutMs) giveUp();
}

void ModalHelper::giveUp() {
  m_failed = true;
  m_timer.stop();
  QWidget* modal = QApplication::activeModalWidget();
  // The name must be read before the queue is cleared.
  ADD_FAILURE() << "modal window did not show in time: " << m_steps.front().name
                << (modal ? " (another modal window was open: " + std::string(modal->metaObject()->className()) + ")"
                          : std::string());
  m_steps.clear();
  // Unblock the test: end every modal window that is open.
  while (QWidget* w = QApplication::activeModalWidget()) {
    if (auto* d = qobject_cast<QDialog*>(w)) d->done(QDialog::Rejected);
    else w->close();
    // A window that stays active after being closed would otherwise keep this loop running
    // forever.
    if (QApplication::activeModalWidget() == w) break;
  }
}

bool ModalHelper::waitDone() {
  // The extra second lets poll() report its own timeout first; giveUp() also empties the queue, so
  // that ends the wait too.
  return waitFor([this] { return m_steps.empty(); }, m_timeoutMs + 1000);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    // A short nested loop keeps timers and events running between checks.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

}  // namespace velorin::test
