#pragma once

#include "support/qt_printers.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <typeinfo>

namespace velorin::test {

// Acts on modal windows once they show. Each step waits for the next window of its type to
// become the active modal window and runs its action on it (inside that window's modal loop).
// A step whose window does not show within the time limit fails the test, and whatever modal
// window is open then is rejected, so a stuck dialog ends the test instead of hanging the run.
//
//   ModalHelper modal;
//   modal.then<TfrmMensagem>([](TfrmMensagem* m) { QTest::mouseClick(m->btOk, Qt::LeftButton); });
//   DmControle->Mensagem(...);   // returns once the step closed the dialog
class ModalHelper {
 public:
  explicit ModalHelper(int timeoutMs = 10000);
  ~ModalHelper();  // fails for steps that never ran
  ModalHelper(const ModalHelper&) = delete;
  ModalHelper& operator=(const ModalHelper&) = delete;

  template <class W>
  ModalHelper& then(std::function<void(W*)> action) {
    return step(typeid(W).name(), [](QWidget* w) { return qobject_cast<W*>(w) != nullptr; },
                [a = std::move(action)](QWidget* w) { a(qobject_cast<W*>(w)); });
  }
  // Any modal window (a platform box, a file dialog).
  ModalHelper& thenAny(std::function<void(QWidget*)> action);

  int pending() const { return static_cast<int>(m_steps.size()); }
  int ran() const { return m_ran; }
  // Runs the event loop until every step ran; false when the time limit passed first.
  bool waitDone();

 private:
  struct Step {
    const char* name;
    std::function<bool(QWidget*)> matches;
    std::function<void(QWidget*)> action;
  };
  ModalHelper& step(const char* name, std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> action);
  void poll();
  void giveUp();

  int m_timeoutMs;
  QTimer m_timer;
  qint64 m_waitingSince = 0;
  std::deque<Step> m_steps;
  QPointer<QWidget> m_last;  // the window the previous step acted on
  int m_ran = 0;
  bool m_failed = false;
};

// Runs the event loop until `condition` holds; false when the time limit passed first.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

}  // namespace velorin::test
