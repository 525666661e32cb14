#include "admin.h"

#include "access/passwords.h"

#include <QFile>
#include <QSet>

#include <stdexcept>

namespace velorin::admin {

using db::DbError;
using db::Param;
using db::Session;

namespace {

const QStringList kTables = {QStringLiteral("secretaria"), QStringLiteral("setor"), QStringLiteral("cargo"),
                             QStringLiteral("tipo_docs"), QStringLiteral("servidores"), QStringLiteral("docs"),
                             QStringLiteral("servidor_historico"), QStringLiteral("acessos"),
                             QStringLiteral("relatorios"), QStringLiteral("empresa"), QStringLiteral("municipios")};

QString resourceText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("recurso ausente: %1").arg(path));
  return QString::fromUtf8(f.readAll());
}

// Runs `work` inside one transaction, rolled back on any failure.
template <typename F>
auto inTransaction(Session& s, F&& work) {
  s.execScript(QStringLiteral("begin"));
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      s.execScript(QStringLiteral("commit"));
    } else {
      auto result = work();
      s.execScript(QStringLiteral("commit"));
      return result;
    }
  } catch (...) {
    try {
      if (s.isOpen()) s.execScript(QStringLiteral("rollback"));
    } catch (const DbError&) {
    }
    throw;
  }
}

// Adds the report rows that are missing; returns how many were added.
int addReportRows(Session& s) {
  int added = 0;
  for (int codigo = 1; codigo <= 3; ++codigo) {
    const db::Result r = s.exec(QStringLiteral("insert into relatorios (codigo, arquivo) values (:codigo, :arquivo)\n"
                                               "on conflict (codigo) do nothing"),
                                {{QStringLiteral("CODIGO"), Param::integer(codigo)},
                                 {QStringLiteral("ARQUIVO"), Param::bytes(shippedTemplate(codigo))}});
    added += static_cast<int>(r.affectedRows());
  }
  return added;
}

}  // namespace

const QStringList& screenNames() {
  static const QStringList names = {QStringLiteral("frmServidor"), QStringLiteral("frmsecretaria"),
                                    QStringLiteral("frmSetor"), QStringLiteral("frmCargo"),
                                    QStringLiteral("frmtipodoc")};
  return names;
}

const QStringList& actionNames() {
  static const QStringList names = {QStringLiteral("abrir"), QStringLiteral("novo"), QStringLiteral("alterar"),
                                    QStringLiteral("excluir"), QStringLiteral("consulta"),
                                    QStringLiteral("permissoes")};
  return names;
}

QByteArray shippedTemplate(int codigo) {
  static const char* const files[] = {"Relservidores.lrf", "FichaCad.lrf", "RelNiver.lrf"};
  if (codigo < 1 || codigo > 3) return {};
  QFile f(QStringLiteral(":/templates/") + QLatin1String(files[codigo - 1]));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

InitOutcome initDatabase(Session& s) {
  const db::Result r = s.exec(QStringLiteral("select table_name from information_schema.tables\n"
                                             "where table_schema = 'public'"));
  QSet<QString> present;
  for (int i = 0; i < r.rowCount(); ++i) present.insert(r.value(i, 0).toString());
  QStringList missing;
  for (const QString& t : kTables)
    if (!present.contains(t)) missing.append(t);

  if (missing.isEmpty())
    return inTransaction(s, [&] { return addReportRows(s) > 0 ? InitOutcome::RowsAdded : InitOutcome::AlreadyCreated; });
  if (!present.isEmpty()) {
    throw DbError(QStringLiteral("o banco de dados não está vazio e não tem o esquema completo do Velorin "
                                 "(faltam: %1); nada foi alterado")
                      .arg(missing.join(QStringLiteral(", "))));
  }
  inTransaction(s, [&] {
    s.execScript(resourceText(QStringLiteral(":/db/schema.sql")));
    addReportRows(s);
  });
  return InitOutcome::Created;
}

int createAdmin(Session& s, const QString& nome, const QString& password) {
  const QString name = nome.trimmed();
  if (name.isEmpty()) throw std::invalid_argument("o nome do administrador está vazio");
  if (access::hasControlCharacters(name))
    throw std::invalid_argument("o nome do administrador não pode ter quebras de linha nem caracteres de controle");
  if (name.size() > 100) throw std::invalid_argument("o nome passa de 100 caracteres");
  // Exactly what the login box takes, so that this administrator can log in.
  const QString upper = password.toUpper();
  if (upper.isEmpty()) throw std::invalid_argument("a senha está vazia");
  if (const QString problem = access::passwordProblem(upper); !problem.isEmpty())
    throw std::invalid_argument(problem.toStdString());
  const QString hash = access::hashPassword(upper);

  return inTransaction(s, [&] {
    const db::Result r = s.exec(QStringLiteral("insert into servidores (nome, apelido, senha, inativo, data_cad, dth_alter)\n"
                                               "values (:nome, :apelido, :senha, 0, current_date, localtimestamp(0))\n"
                                               "returning codigo"),
                                {{QStringLiteral("NOME"), Param::text(name)},
                                 {QStringLiteral("APELIDO"), Param::text(name.left(15))},
                                 {QStringLiteral("SENHA"), Param::text(hash)}});
    const int codigo = r.value(0, 0).toInt();
    for (const QString& screen : screenNames()) {
      s.exec(QStringLiteral("insert into acessos (idfunc, idform, abrir, novo, alterar, excluir, permissoes, consulta)\n"
                            "values (:idfunc, :idform, true, true, true, true, true, true)"),
             {{QStringLiteral("IDFUNC"), Param::integer(codigo)}, {QStringLiteral("IDFORM"), Param::text(screen)}});
    }
    return codigo;
  });
}

bool loadDemo(Session& s) {
  const db::Result r = s.exec(QStringLiteral("select (select count(*) from secretaria) + (select count(*) from setor)\n"
                                             "     + (select count(*) from cargo) + (select count(*) from tipo_docs)"));
  if (r.value(0, 0).toLongLong() > 0) return false;
  inTransaction(s, [&] { s.execScript(resourceText(QStringLiteral(":/db/demo.sql"))); });
  return true;
}

}  // namespace velorin::admin
