/*
 * Gives a benchmark its surroundings: a scratch PostgreSQL database loaded from db/schema.sql, and
 * the data module opened on a given connection string. The database is created and dropped over a
 * connection to the base one, while the schema is loaded over a connection to the new one. The
 * name goes unquoted into SQL but unchanged into the connection string, so upper-case letters
 * would make the two differ.
 */
#include "modules.h"

#include "benchutil.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace velorin::bench {

namespace {

// The product folder must point at the throwaway place before the data module looks for it.
QString prepared(const QTemporaryDir& home, const QString& conninfo) {
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  return conninfo;
}

}  // namespace

OwnDatabase::OwnDatabase(const char* name) : m_name(name) {
  const RawConn admin = rawConnect(benchConninfo());
  execOrDie(admin.get(), "set client_min_messages = warning");
  execOrDie(admin.get(), QByteArray("drop database if exists ").append(m_name).constData());
  execOrDie(admin.get(), QByteArray("create database ").append(m_name).append(" template template0 encoding 'UTF8'").constData());
  QFile schema(QStringLiteral(VELORIN_SOURCE_DIR "/db/schema.sql"));
  if (!schema.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "db/schema.sql not found\n");
    std::exit(1);
  }
  const RawConn c = rawConnect(conninfo());
  execOrDie(c.get(), schema.readAll().constData());
}

OwnDatabase::~OwnDatabase() {
  const RawConn admin = rawConnect(benchConninfo());
  // Force ends sessions still connected to the database, which would otherwise make the drop fail.
  execOrDie(admin.get(), QByteArray("drop database if exists ").append(m_name).append(" with (force)").constData());
}

QString OwnDatabase::conninfo() const {
  return benchConninfo() + QStringLiteral(" dbname=") + QString::fromLatin1(m_name);
}

// m_home is declared before m_dados, so the folder exists when prepared() runs.
Modules::Modules(const QString& conninfo)
    : m_dados([c = prepared(m_home, conninfo)] {
        db::ConnectionParams p;
        p.conninfo = c;
        return p;
      }) {
  m_dados.TConexao.stop();
}

bool Modules::isOpen() const { return m_dados.DataBase.isOpen(); }

PGconn* Modules::raw() { return m_dados.DataBase.handle(); }

}  // namespace velorin::bench
