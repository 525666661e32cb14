#include "platform/ui/serverwait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace velorin::ui {

namespace {

struct Deferred {
  QPointer<QObject> context;
  bool hasContext = false;
  std::function<void()> work;
};

int g_depth = 0;
bool g_flushPosted = false;

std::deque<Deferred>& deferred() {
  static std::deque<Deferred> queue;
  return queue;
}

void flush() {
  g_flushPosted = false;
  // A piece of work may wait for the server in turn: the rest waits with it.
  while (g_depth == 0 && !deferred().empty()) {
    Deferred d = std::move(deferred().front());
    deferred().pop_front();
    if (d.hasContext && !d.context) continue;
    try {
      d.work();
    } catch (...) {
      // The work's own handler reports what it can; nothing is left to tell here.
    }
  }
}

void postFlush() {
  if (g_flushPosted || deferred().empty() || !QCoreApplication::instance()) return;
  g_flushPosted = true;
  // At the next turn of the event loop, not inside the wait's own end.
  QTimer::singleShot(0, QCoreApplication::instance(), &flush);
}

}  // namespace

void beginServerWait() { ++g_depth; }

void endServerWait() {
  if (g_depth == 0) return;
  if (--g_depth == 0) postFlush();
}

bool inServerWait() { return g_depth > 0; }

void afterServerWait(QObject* context, std::function<void()> work) {
  if (g_depth == 0) {
    work();
    return;
  }
  deferred().push_back({context, context != nullptr, std::move(work)});
}

}  // namespace velorin::ui
