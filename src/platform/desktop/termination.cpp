#include "platform/desktop/termination.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace velorin::desktop {

namespace {

bool g_requested = false;
bool g_pendingQuit = false;
bool g_mainLoopRunning = false;
int g_modalDepth = 0;
QPointer<QTimer> g_retry;

void maybeQuit();

void scheduleQuit() {
  if (!g_pendingQuit || !g_mainLoopRunning) return;
  QTimer::singleShot(0, qApp, &maybeQuit);
  // A modal loop that is not ours (a platform dialog) may hold control: look again now and then.
  if (!g_retry) {
    g_retry = new QTimer(qApp);
    g_retry->setInterval(100);
    QObject::connect(g_retry, &QTimer::timeout, qApp, &maybeQuit);
    g_retry->start();
  }
}

// Ends the main loop, but only when no inner loop runs: an inner loop would be cut short.
void maybeQuit() {
  if (!g_pendingQuit || !g_mainLoopRunning) return;
  if (g_modalDepth > 0 || QThread::currentThread()->loopLevel() > 1) return;
  g_pendingQuit = false;
  if (g_retry) g_retry->deleteLater();
  QCoreApplication::exit(0);
}

}  // namespace

void requestTermination() {
  g_requested = true;
  g_pendingQuit = true;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* w : windows) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->done(QDialog::Rejected);
  }
  scheduleQuit();
}

bool terminationRequested() { return g_requested; }

void clearTerminationRequest() {
  g_requested = false;
  g_pendingQuit = false;
  if (g_retry) g_retry->deleteLater();
}

int execModal(QDialog& dialog) {
  if (g_requested) return QDialog::Rejected;
  const ModalScope scope;
  return dialog.exec();
}

int runEventLoop() {
  if (g_requested) return 0;
  g_mainLoopRunning = true;
  const int rc = QApplication::exec();
  g_mainLoopRunning = false;
  return rc;
}

ModalScope::ModalScope() { ++g_modalDepth; }

ModalScope::~ModalScope() {
  if (--g_modalDepth == 0) scheduleQuit();
}

}  // namespace velorin::desktop
