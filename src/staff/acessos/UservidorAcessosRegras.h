#pragma once

#include <QString>
#include <QStringList>

namespace velorin::db {
class Dataset;
class Session;
}  // namespace velorin::db

namespace velorin::staff {

// The rights row of a user (`:u`) on a screen (`:f`) that the rights page edits. The database does
// not keep a user and a screen to one row; where rows were made twice (outside the program), the
// first one made, of the lowest code, is the one edited.
QStringList SqlAcessos();

// `sqlAcessos` opened on the rights row of the user `usuario` on the screen `tela`, changes not
// saved dropped. A user without a row on that screen gets one first, with no right granted (the
// database assigns its code), and the row is shown as stored. Throws DbError.
void AbreAcessos(db::Dataset& sqlAcessos, const QString& tela, int usuario);

// Creates the rights row of a user on a screen, with no right granted, unless the user has one.
// Two workstations that do it at the same moment make one row: each waits for the other's to
// be stored before it looks. True when this call created the row. Throws DbError, and then
// nothing was created.
bool CriaAcessos(db::Session& session, const QString& tela, int usuario);

// Writes the rights row being edited in `sqlAcessos`; any other row of the same user and screen
// takes the same rights, so that the check, which grants what any of them grants, answers what
// the rights page shows. Row and twins are written in one transaction. Throws DbError; nothing is
// then written and the row stays as it is being edited, with the user's ticks.
// False when the row was not being edited (nothing written).
bool GravaAcessos(db::Dataset& sqlAcessos);

// The rights page's line that names the servant whose rights it shows.
QString ServidorDosAcessos(int codigo, const QString& nome);

}  // namespace velorin::staff
