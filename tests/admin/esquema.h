#pragma once

#include "platform/db/session.h"
#include "support/testdb.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace velorin::test {

// The schema as the catalogs describe it, one line per schema, relation, column, constraint,
// index, trigger, view and function of `public` and `auditoria` (owners and rights included),
// sorted: two databases with the same schema give the same text.
QString catalogo(db::Session& session);

// The rows of every Velorin table as of the columns they have now, one digest per table, so
// that a later schema with more columns still compares equal.
struct Linhas {
  QStringList colunas;  // per table: its columns, in order, as a select list
  QStringList digestos;
  QList<int> contagens;
};
Linhas linhas(db::Session& session);
QStringList digestos(db::Session& session, const Linhas& antes);

// A login role in the program's group, velorin_app, as an installation sets one up; dropped at
// the end.
class PapelDoPrograma {
 public:
  PapelDoPrograma();
  ~PapelDoPrograma();
  PapelDoPrograma(const PapelDoPrograma&) = delete;
  PapelDoPrograma& operator=(const PapelDoPrograma&) = delete;

  const QString& nome() const { return m_nome; }
  std::unique_ptr<db::Session> conecta(const TestDatabase& banco) const;

 private:
  QString m_nome;
};

// The schema velorin-admin init created before the audit trail (version 1), on an empty database.
void criaEsquemaAnterior(db::Session& session);

}  // namespace velorin::test
