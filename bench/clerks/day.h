#pragma once

// A clerk's day through the program's own database layer: one Session per clerk, the statements
// the screens send, the save as the staff record makes it, and the connection watch.

#include "stats.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <latch>
#include <vector>

namespace velorin::clerks {

using Clock = std::chrono::steady_clock;

// The statements of the screens a clerk goes through, as the program builds them.
struct Statements {
  QString login;          // the login's password check, parameter :C (the code typed, as text)
  QString search;         // the staff search's first attempt, parameter :Nome
  QString record;         // the record by its code…
  QString recordParam;    // …and its parameter's name
  QStringList lists;      // the three lists the record opens with it
  QString docs;           // the servant's documents, parameter :p1
  QString saveReturning;  // the columns a save of the record reads back (filled from the catalog)

  static Statements program();
};

// The surnames clerks search for: made-up names of the filled database, about 11 servants each
// at 100,000.
const QStringList& surnames();
// The pattern the search's first attempt sends for a surname.
QString searchPattern(const QString& surname);

// What a save's marker ended as, from the clerk's side.
enum class SaveState : std::uint8_t {
  Stored,     // acknowledged, or found stored once its lost answer was settled
  NotStored,  // refused, never sent, or found not stored (the clerk saves it again later)
  Unknown,    // lost, and the settlement could not tell
};

// The server restart, when the run has one: 0 until it begins, then its beginning and the moment
// the server was back (nanoseconds of Clock).
struct Restart {
  std::atomic<std::int64_t> began{0};
  std::atomic<std::int64_t> done{0};
};

struct ClerkSettings {
  QString conninfo;
  QString runId;
  int servants = 100000;
  double thinkSeconds = 3;
  double pingSeconds = 3;
  int pingTimeoutMs = 2000;
  double durationSeconds = 60;
};

struct ClerkResult {
  std::array<OpStats, kOps> ops;
  QString connectError;  // the first connection failed: the clerk never started
  double connectMs = 0;
  int connectRetries = 0;  // first connections that failed and were tried again
  std::uint64_t reconnects = 0;
  std::uint64_t reconnectFailures = 0;
  std::uint64_t settledStored = 0;
  std::uint64_t settledNotStored = 0;
  std::uint64_t settledUnknown = 0;
  std::uint64_t unsentLost = 0;  // saves lost before they were sent
  QHash<QString, SaveState> saves;  // marker → its last state
  // Time from the restart's beginning to the first operation answered after the server was
  // back; negative while none was.
  double servedAgainSeconds = -1;
};

// Runs one clerk: connects, arrives at `connected` and waits there for every other clerk (and the
// caller), runs the day for the duration, then settles a save left in doubt.
void runClerk(int id, const ClerkSettings& settings, const Statements& statements, const Restart& restart,
              std::latch& connected, ClerkResult& result);

}  // namespace velorin::clerks
