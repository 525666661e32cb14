#pragma once

#include <QObject>

#include <functional>

namespace velorin::ui {

// While a statement waits for the server the windows keep running (paints, timers, network
// answers), but the handler that sent the statement is still under way below: a box opened then
// would hold the statement until it is answered, and a record changed then would be changed
// under the statement. Work that comes up meanwhile is put off until the wait is over.

// The wait hooks mark their waits: from the first slice of a wait to its end.
void beginServerWait();
void endServerWait();
// A statement is waiting for the server and the event loop runs meanwhile.
bool inServerWait();

// Runs `work` now when no statement is waiting; otherwise once the wait is over (after the
// handler that waited, in the order asked). Given up when `context` is destroyed first; null:
// nothing to outlive.
void afterServerWait(QObject* context, std::function<void()> work);

}  // namespace velorin::ui
