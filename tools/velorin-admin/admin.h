#pragma once

#include "platform/db/session.h"

#include <QString>
#include <QStringList>

namespace velorin::admin {

// What `init` found and did.
enum class InitOutcome { Created, AlreadyCreated, RowsAdded };

// Creates the schema and the three report rows on an empty database. On a database that
// already holds the schema it only adds missing report rows. A database with other tables
// is refused (DbError). Everything is done in one transaction.
InitOutcome initDatabase(db::Session& session);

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

// The shipped template of a report code (1, 2, 3), empty when none is built in.
QByteArray shippedTemplate(int codigo);

}  // namespace velorin::admin
