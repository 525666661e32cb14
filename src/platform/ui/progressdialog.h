#pragma once

#include "platform/db/session.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>

#include <chrono>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velorin::ui {

// The progress of a long piece of work on files and the server, with "Cancelar" (Esc does the
// same). It is modal, so nothing else takes input meanwhile, and while it lives it is the
// session's wait hook in place of the wait notice: a statement that waits shows here, not in a
// second notice, and "Cancelar" asks the session to cancel it. Shown at once.
class ProgressDialog : public QDialog, public db::WaitHook {
  Q_OBJECT
 public:
  ProgressDialog(db::Session& session, QWidget* parent, const QString& title);
  ~ProgressDialog() override;
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  bool isCancelled() const { return m_cancelled; }

  // A file being read or written: bytes done of the whole, in megabytes. False once the user
  // cancelled.
  bool fileProgress(const QString& action, qint64 done, qint64 total);
  // The server at work, for as long as it takes.
  void serverWork(const QString& action);

  void waiting(db::Session& session, std::chrono::milliseconds waited) override;
  void waitEnded(db::Session& session) override;

 protected:
  void reject() override;

 private:
  void cancel();

  QPointer<db::Session> m_session;
  db::WaitHook* m_previous;
  QLabel* m_text;
  QProgressBar* m_bar;
  QPushButton* m_cancelButton;
  bool m_cancelled = false;
  bool m_waiting = false;  // a statement is waiting for the server
};

// A file read whole for the user, off the window's thread.
struct FileRead {
  enum class Outcome {
    Read,       // `bytes` holds the file
    TooLarge,   // it holds more than the limit: nothing was read
    Cancelled,  // the user pressed "Cancelar"
  };
  Outcome outcome = Outcome::Cancelled;
  QByteArray bytes;
  qint64 size = 0;  // what the file holds, once known
};

// Reads a file whole on a thread of its own while `progress` shows how far it went, so that a
// file that hangs (a network share that stopped answering) holds the window only as long as the
// user lets it: "Cancelar" gives the reading up at once, whatever the file does. A file above
// `maxBytes` is refused before anything is read. Throws files::FileError, on this thread, for a
// file that cannot be read (missing, unreadable, not a regular file).
FileRead readFileInBackground(ProgressDialog& progress, const QString& path, qint64 maxBytes, const QString& action);

}  // namespace velorin::ui
