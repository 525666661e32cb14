#pragma once

#include "platform/db/session.h"

#include <QString>
#include <QStringList>

namespace velorin::admin {

// The schema version this tool creates and upgrades to. Version 1 is the first schema, made
// before the version was recorded; 2 adds docs.validade, the program's role and the audit trail.
inline constexpr int kSchemaVersion = 2;

// What `init` found and did.
enum class InitOutcome { Created, AlreadyCreated, RowsAdded };

// Creates the current schema (tables, the program's role, the audit trail, the version) and the
// three report rows on an empty database. On a database that already holds the tables it only
// adds missing report rows. A database with other tables is refused (DbError). Everything is
// done in one transaction. The database's connections are set to read-committed transactions
// (alter database … set default_transaction_isolation), as upgrade sets them too.
InitOutcome initDatabase(db::Session& session);

// The schema version of the database: 0 when it lacks any of the Velorin tables, 1 when it has
// them but no recorded version, else the highest version recorded.
int schemaVersion(db::Session& session);

// What `upgrade` found and did.
struct UpgradeOutcome {
  int from = 0;  // the version found
  int to = 0;    // the version left
  int reportRowsAdded = 0;
  bool changed() const { return from != to || reportRowsAdded > 0; }
};

// Brings a database made by an earlier `init` to the current schema, keeping every row, in one
// transaction; run again, it changes nothing. Refuses (DbError, nothing changed) a database
// that lacks the Velorin tables and one of a newer version than this tool's.
UpgradeOutcome upgradeDatabase(db::Session& session);

// One month of audit events dropped by the retention.
struct DroppedMonth {
  QString partition;  // auditoria.eventos_AAAA_MM
  QString month;      // MM/AAAA (UTC)
  qint64 events = 0;
};

// Drops the months of audit events whose every event is older than `months` months (1 or more),
// in one transaction; the current month and a month partly inside the window stay. Throws
// DbError when the database has no audit trail and std::invalid_argument for fewer than 1 month.
QList<DroppedMonth> purgeAuditTrail(db::Session& session, int months);

// The retention of the audit trail in months: [Auditoria] MesesRetencao of the settings file,
// 60 when the file or the key is missing. Throws std::invalid_argument naming the file for a
// value that is not a whole number from 1 to 1200, or a file that cannot be read.
int retentionMonths(const QString& iniPath);
inline constexpr int kDefaultRetentionMonths = 60;
inline constexpr int kMaxRetentionMonths = 1200;

// Creates a servant who may do everything on every screen, with the password stored as a hash
// of its upper-cased form. Returns the new code. Throws std::invalid_argument (the reason in
// Portuguese) for an empty name or one holding a line break or a control character, and for a
// password the login box could not take (empty, over 30 characters, control characters) or
// that does not fit the hash.
int createAdmin(db::Session& session, const QString& nome, const QString& password);

// Adds demonstration rows; false when the reference tables already hold rows (nothing added).
bool loadDemo(db::Session& session);

// The screens and actions that rights are kept for.
const QStringList& screenNames();
const QStringList& actionNames();

// The shipped template of a report code (1 to 5), empty when none is built in.
QByteArray shippedTemplate(int codigo);

}  // namespace velorin::admin
