#pragma once

#include "support/qt_printers.h"

#include "platform/desktop/clock.h"

namespace velorin::test {

// The local time as the test sets it, in place of the system clock while it lives.
class FakeClock : public desktop::Clock {
 public:
  explicit FakeClock(QDateTime start);
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  QDateTime now() const override { return m_now; }
  void set(const QDateTime& t) { m_now = t; }
  void advanceSeconds(qint64 s) { m_now = m_now.addSecs(s); }

 private:
  QDateTime m_now;
};

}  // namespace velorin::test
