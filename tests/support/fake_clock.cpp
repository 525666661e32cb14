/*
 * Installs itself as the desktop clock; destruction sets null, not an earlier clock.
 */
#include "support/fake_clock.h"

namespace velorin::test {

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) { desktop::setClock(this); }

FakeClock::~FakeClock() { desktop::setClock(nullptr); }

}  // namespace velorin::test
