#include "staff/acessos/UservidorAcessosRegras.h"

#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "staff/UservidorDadosRegras.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace velorin::staff {

namespace {

QHash<QString, db::Param> parametros(const QString& tela, int usuario) {
  return {{QStringLiteral("f"), db::Param::text(tela)}, {QStringLiteral("u"), db::Param::integer(usuario)}};
}

}  // namespace

QStringList SqlAcessos() {
  return {
      QStringLiteral("select * from acessos where idform=:f and idfunc=:u"),
      QStringLiteral("order by codigo"),
      QStringLiteral("limit 1"),
  };
}

void AbreAcessos(db::Dataset& sqlAcessos, const QString& tela, int usuario) {
  const auto abre = [&] {
    sqlAcessos.close();
    sqlAcessos.query().clear();
    sqlAcessos.query().setSql(SqlAcessos());
    sqlAcessos.setParam(QStringLiteral("f"), db::Param::text(tela));
    sqlAcessos.setParam(QStringLiteral("u"), db::Param::integer(usuario));
    sqlAcessos.open();
  };
  abre();
  if (!sqlAcessos.isEmpty()) return;
  try {
    CriaAcessos(sqlAcessos.session(), tela, usuario);
    abre();
  } catch (const db::DbError&) {
    sqlAcessos.close();
    throw;
  }
  // An empty result would take a tick as a new row without its user and screen.
  if (sqlAcessos.isEmpty()) sqlAcessos.close();
}

bool CriaAcessos(db::Session& session, const QString& tela, int usuario) {
  // One transaction that holds a lock on the user's rights while it looks and inserts: another
  // workstation creating the same row waits here, and then finds it. The lock goes with the
  // transaction, also when the connection does.
  session.begin();
  try {
    session.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('acessos'), :u)"),
                 {{QStringLiteral("u"), db::Param::integer(usuario)}});
    const db::Result criada = session.exec(QStringList{
        QStringLiteral("insert into acessos (idfunc, idform)"),
        QStringLiteral("select :u, cast(:f as varchar)"),
        QStringLiteral("where not exists (select 1 from acessos where idfunc=:u and idform=:f)"),
    }.join(QLatin1Char('\n')), parametros(tela, usuario));
    session.exec(QStringLiteral("commit"));
    return criada.affectedRows() > 0;
  } catch (...) {
    DesfazTransacao(session);
    throw;
  }
}

bool GravaAcessos(db::Dataset& sqlAcessos) {
  if (!sqlAcessos.isEditing()) return false;
  db::Session& session = sqlAcessos.session();
  const QVariant codigo = sqlAcessos.value(QStringLiteral("codigo"));
  std::vector<std::pair<QString, QVariant>> marcados;
  for (const QString& campo : sqlAcessos.fieldNames())
    if (sqlAcessos.isModified(campo)) marcados.emplace_back(campo, sqlAcessos.value(campo));
  // The row and its twins are written together or not at all.
  session.begin();
  bool gravada = false;
  try {
    sqlAcessos.post();
    gravada = true;
    session.exec(QStringList{
        QStringLiteral("update acessos as outra"),
        QStringLiteral("set abrir=esta.abrir, novo=esta.novo, alterar=esta.alterar, excluir=esta.excluir,"),
        QStringLiteral("    permissoes=esta.permissoes, consulta=esta.consulta"),
        QStringLiteral("from acessos as esta"),
        QStringLiteral("where esta.codigo=:c"),
        QStringLiteral("and outra.idfunc=esta.idfunc and outra.idform=esta.idform and outra.codigo<>esta.codigo"),
    }.join(QLatin1Char('\n')), {{QStringLiteral("c"), db::Param::fromVariant(codigo)}});
    session.exec(QStringLiteral("commit"));
  } catch (...) {
    // The row was taken as written before its twins failed: it is read again as stored, with
    // the user's ticks on it still to be saved.
    if (DesfazTransacao(session) && gravada) {
      try {
        sqlAcessos.refresh();
        sqlAcessos.edit();
        for (const auto& [campo, valor] : marcados) sqlAcessos.setValue(campo, valor);
      } catch (const db::DbError&) {
      }
    }
    throw;
  }
  return true;
}

QString ServidorDosAcessos(int codigo, const QString& nome) {
  return QStringLiteral("Servidor: %1 - %2").arg(codigo).arg(nome);
}

}  // namespace velorin::staff
