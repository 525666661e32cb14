/*
 * Keeps a statement with its parameters and runs it on a session it does not own, which may be
 * destroyed first.
 */
#include "platform/db/query.h"

namespace velorin::db {

Session& Query::session() const {
  if (m_session.isNull()) throw DbError(QStringLiteral("A sessão do banco de dados não existe mais."));
  return *m_session;
}

void Query::setSql(const QString& text) { m_sql = text.split(QLatin1Char('\n')); }

void Query::clear() {
  m_sql.clear();
  m_params.clear();
}

// Upper-casing makes "codigo" and "CODIGO" one parameter; the later value replaces the earlier.
void Query::setParam(const QString& name, const Param& value) { m_params.insert(name.toUpper(), value); }

Param Query::param(const QString& name) const { return m_params.value(name.toUpper()); }

Result Query::exec() const { return session().exec(text(), m_params); }

}  // namespace velorin::db
