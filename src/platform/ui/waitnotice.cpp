/*
 * Keeps the windows alive while the session is blocked on the server, by running the event loop in
 * short slices from the session's own wait callbacks. The first waiting() call of a wait puts a
 * filter on the whole application, a call past kDelay brings up the dialog, and waitEnded() undoes
 * both. m_waiting marks the span in between. Cancelling only sends a request, so the wait still
 * ends through waitEnded().
 */
#include "platform/ui/waitnotice.h"

#include "platform/ui/prompts.h"
#include "platform/ui/serverwait.h"
#include "platform/ui/window.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace velorin::ui {

namespace {

// Events by which the user acts on a window; a wait drops them everywhere but on the notice.
bool isUserInput(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

WaitNotice::WaitNotice(db::Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_session(&session) {
  setObjectName(QStringLiteral("WaitNotice"));
  setWindowTitle(applicationTitle());
  setWindowModality(Qt::ApplicationModal);
  message = new QLabel(QStringLiteral("Aguardando resposta do servidor…"), this);
  cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
  cancelButton->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(12);
  layout->addWidget(message);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  // Registered last, since the session may call waiting() from here on and that uses the button
  // built above.
  session.setWaitHook(this);
}

WaitNotice::~WaitNotice() {
  if (m_waiting) {
    qApp->removeEventFilter(this);
    endServerWait();
  }
  // Clears only its own registration, so a hook set after it stays; m_session is null if the
  // session went first.
  if (m_session && m_session->waitHook() == this) m_session->setWaitHook(nullptr);
}

void WaitNotice::waiting(db::Session&, std::chrono::milliseconds waited) {
  if (!m_waiting) {
    m_waiting = true;
    m_cancelled = false;
    // Taken before the notice shows, since the notice would then be the active modal window
    // itself.
    m_modalBefore = QApplication::activeModalWidget();
    beginServerWait();
    qApp->installEventFilter(this);
  }
  // A call at 2999 ms leaves the notice hidden, one at 3000 shows it. The button is enabled again
  // because an earlier cancelled wait left it disabled.
  if (waited >= kDelay && !isVisible() && !m_cancelled) {
    cancelButton->setEnabled(true);
    QWidget* over = QApplication::activeWindow();
    adjustSize();
    if (over && over != this) {
      QRect frame = frameGeometry();
      frame.moveCenter(over->frameGeometry().center());
      move(frame.topLeft());
    } else {
      centerOnMainWindow(this);
    }
    show();
    raise();
    activateWindow();
  }
  // Paints, timers and the notice's own input; nothing else the user does gets through.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void WaitNotice::waitEnded(db::Session&) {
  hide();
  if (!m_waiting) return;
  m_waiting = false;
  qApp->removeEventFilter(this);
  endServerWait();
}

void WaitNotice::cancel() {
  if (!m_waiting || m_cancelled) return;
  m_cancelled = true;
  cancelButton->setEnabled(false);
  if (m_session) m_session->cancel();
}

// The base reject() is not called, so Esc leaves the notice up until waitEnded() hides it.
void WaitNotice::reject() { cancel(); }

bool WaitNotice::isOwnInput(QObject* receiver) const {
  if (receiver == this) return true;
  if (auto* w = qobject_cast<QWidget*>(receiver)) return isAncestorOf(w);
  // Platform input reaches the QWindow before the widget under it, so both must be let through.
  if (auto* win = qobject_cast<QWindow*>(receiver)) return win == windowHandle();
  return false;
}

bool WaitNotice::isAboveWait(QObject* receiver) const {
  QWidget* modal = QApplication::activeModalWidget();
  // A form that was already modal when it started the statement equals m_modalBefore and stays
  // blocked; a question box opened later differs from it and gets its input.
  if (!modal || modal == this || modal == m_modalBefore) return false;
  if (auto* w = qobject_cast<QWidget*>(receiver)) return w->window() == modal;
  if (auto* win = qobject_cast<QWindow*>(receiver)) return win == modal->windowHandle();
  return false;
}

bool WaitNotice::eventFilter(QObject* watched, QEvent* event) {
  // Only events from the window system are dropped, so a close() called by the program still
  // arrives.
  if (m_waiting && event->spontaneous() && isUserInput(event) && !isOwnInput(watched) && !isAboveWait(watched))
    return true;
  return QDialog::eventFilter(watched, event);
}

}  // namespace velorin::ui
