#pragma once

#include "platform/db/session.h"

#include <QDialog>
#include <QPointer>

#include <chrono>

class QLabel;
class QPushButton;

namespace velorin::ui {

// How the program waits for the server: while a statement (or a connection attempt) of the
// session waits, the windows keep repainting and timers run, but user input is dropped, not
// kept for later. After kDelay a small notice, "Aguardando resposta do servidor…", offers
// "Cancelar" (Esc does the same), which asks the server to cancel; the notice is the only
// window that takes input while it shows. Notices raised meanwhile show after the wait; a box
// that must be answered at once (a question a timer asks) opens above the wait and takes input.
// Installs itself as the session's wait hook for as long as it lives.
class WaitNotice : public QDialog, public db::WaitHook {
  Q_OBJECT
 public:
  explicit WaitNotice(db::Session& session, QWidget* parent = nullptr);
  ~WaitNotice() override;
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;

  static constexpr std::chrono::milliseconds kDelay{3000};

  QLabel* message;
  QPushButton* cancelButton;

  void waiting(db::Session& session, std::chrono::milliseconds waited) override;
  void waitEnded(db::Session& session) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Esc, or a window that ends every modal dialog: the same as "Cancelar".
  void reject() override;

 private:
  void cancel();
  bool isOwnInput(QObject* receiver) const;
  // A modal box opened during the wait, which is answered before the wait goes on.
  bool isAboveWait(QObject* receiver) const;

  QPointer<db::Session> m_session;
  QPointer<QWidget> m_modalBefore;  // the modal window that was active when the wait began
  bool m_waiting = false;
  bool m_cancelled = false;
};

}  // namespace velorin::ui
