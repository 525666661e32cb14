/*
 * Gives local time from g_clock, which must stay alive while installed, or the system.
 */
#include "platform/desktop/clock.h"

namespace velorin::desktop {

namespace {
const Clock* g_clock = nullptr;
}

void setClock(const Clock* clock) { g_clock = clock; }

QDateTime localNow() { return g_clock ? g_clock->now() : QDateTime::currentDateTime(); }

}  // namespace velorin::desktop
