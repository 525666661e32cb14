#pragma once

#include "platform/db/session.h"
#include "platform/db/value.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace velorin::db {

// A statement kept as a list of lines with named parameters (`:P1`, `:codigo`), bound by name.
// The same names may be set again and the statement run again.
class Query {
 public:
  explicit Query(Session& session) : m_session(&session) {}

  // Throws DbError when the session no longer exists.
  Session& session() const;
  bool hasSession() const { return !m_session.isNull(); }

  QStringList& sql() { return m_sql; }
  const QStringList& sql() const { return m_sql; }
  void setSql(const QString& text);
  void setSql(const QStringList& lines) { m_sql = lines; }
  void addLine(const QString& line) { m_sql.append(line); }
  void clear();  // no lines, no parameters

  // The statement's text: its lines joined by line breaks.
  QString text() const { return m_sql.join(QLatin1Char('\n')); }

  void setParam(const QString& name, const Param& value);
  void setParam(const QString& name, const QVariant& value) { setParam(name, Param::fromVariant(value)); }
  Param param(const QString& name) const;
  const QHash<QString, Param>& params() const { return m_params; }
  void clearParams() { m_params.clear(); }

  // Runs the statement; throws DbError with the server's text on failure.
  Result exec() const;

 private:
  QPointer<Session> m_session;
  QStringList m_sql;
  QHash<QString, Param> m_params;  // keys upper-cased
};

}  // namespace velorin::db
