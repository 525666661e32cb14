#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace velorin::desktop {

// Where the local time comes from; tests put a clock of their own in place of the system's.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;
};

// Installs a clock (nullptr: the system clock again). The caller keeps ownership.
void setClock(const Clock* clock);

QDateTime localNow();
inline QDate localDate() { return localNow().date(); }
inline QTime localTime() { return localNow().time(); }

}  // namespace velorin::desktop
