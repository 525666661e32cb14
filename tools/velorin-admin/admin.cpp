/*
 * Creates, upgrades, fills and prunes the database over a session the caller has opened.
 * missingTables, fed by kTables, tells a complete schema from an empty or foreign one, and
 * schemaVersion builds on it; initDatabase and upgradeDatabase choose their path from these
 * answers. The public functions that write pass their work to inTransaction, while the helpers
 * that run the statements open no transaction of their own and count on the one around them. SQL
 * scripts and report templates come from Qt resources.
 */
#include "admin.h"

#include "access/passwords.h"
#include "platform/ini/inifile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace velorin::admin {

using db::DbError;
using db::Param;
using db::Session;

namespace {

// The report rows a database gets, with the template each starts with (code 4 is left to the
// audit trail's report).
struct ShippedTemplate {
  int codigo;
  const char* file;
};
constexpr ShippedTemplate kShippedTemplates[] = {
    {1, "Relservidores.lrf"}, {2, "FichaCad.lrf"}, {3, "RelNiver.lrf"}, {4, "RelTitular.lrf"}, {5, "RelDocsVencer.lrf"}};

// A database counts as complete when all of these are in the public schema. A table added here
// makes older databases look incomplete, and upgradeDatabase refuses those before any step runs.
const QStringList kTables = {QStringLiteral("secretaria"), QStringLiteral("setor"), QStringLiteral("cargo"),
                             QStringLiteral("tipo_docs"), QStringLiteral("servidores"), QStringLiteral("docs"),
                             QStringLiteral("servidor_historico"), QStringLiteral("acessos"),
                             QStringLiteral("relatorios"), QStringLiteral("empresa"), QStringLiteral("municipios")};

// The steps from one schema version to the next, each run once by upgrade; the audit trail's
// script follows them.
struct UpgradeStep {
  int version;
  const char* script;
};
// Kept in ascending order: upgradeDatabase runs the steps in array order, and the assertion below
// looks at the last one.
constexpr UpgradeStep kUpgradeSteps[] = {{2, ":/db/atualizacoes/2.sql"}};
// Raising kSchemaVersion without adding its step stops the build here.
static_assert(std::size(kUpgradeSteps) > 0 && kUpgradeSteps[std::size(kUpgradeSteps) - 1].version == kSchemaVersion);

QString resourceText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("recurso ausente: %1").arg(path));
  return QString::fromUtf8(f.readAll());
}

void runScript(Session& s, const QString& path) { s.execScript(resourceText(path)); }

// Runs `work` inside one transaction, rolled back on any failure. The audit trail names the tool
// as the workstation of what it writes.
template <typename F>
auto inTransaction(Session& s, F&& work) {
  // Must not be entered with a transaction already open: PostgreSQL only warns on a second begin,
  // and the commit below would end the outer one.
  s.execScript(QStringLiteral("begin"));
  try {
    // The last argument, true, limits the setting to this transaction, so it does not stay on a
    // pooled server connection.
    s.exec(QStringLiteral("select set_config('velorin.estacao', 'velorin-admin', true)"));
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      s.execScript(QStringLiteral("commit"));
    } else {
      // The result is held until the commit has gone through; if the commit throws, the caller
      // gets no result.
      auto result = work();
      s.execScript(QStringLiteral("commit"));
      return result;
    }
  } catch (...) {
    // A DbError from the rollback is swallowed so that the caller gets the first error, which
    // tells the cause.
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
  for (const ShippedTemplate& t : kShippedTemplates) {
    const int codigo = t.codigo;
    // An existing row keeps its template, even a changed one, and adds 0 to the count; with codes
    // 1 to 3 present, the sum is 2.
    const db::Result r = s.exec(QStringLiteral("insert into relatorios (codigo, arquivo) values (:codigo, :arquivo)\n"
                                               "on conflict (codigo) do nothing"),
                                {{QStringLiteral("CODIGO"), Param::integer(codigo)},
                                 {QStringLiteral("ARQUIVO"), Param::bytes(shippedTemplate(codigo))}});
    added += static_cast<int>(r.affectedRows());
  }
  return added;
}

// Gives the absent names in kTables order. information_schema.tables lists only what the session's
// role has some right on, so a table closed to that role counts as missing.
QStringList missingTables(Session& s) {
  const db::Result r = s.exec(QStringLiteral("select table_name from information_schema.tables\n"
                                             "where table_schema = 'public'"));
  QSet<QString> present;
  for (int i = 0; i < r.rowCount(); ++i) present.insert(r.value(i, 0).toString());
  QStringList missing;
  for (const QString& t : kTables)
    if (!present.contains(t)) missing.append(t);
  return missing;
}

void recordVersion(Session& s, int version) {
  s.exec(QStringLiteral("insert into velorin_versao (versao) values (:versao)\n"
                        "on conflict (versao) do nothing"),
         {{QStringLiteral("VERSAO"), Param::integer(version)}});
}

// The program's role, the audit trail and the version table, as the current version has them.
void installTrail(Session& s) {
  // Shared by initDatabase and upgradeDatabase, so a new database and an upgraded one get the same
  // trail. Both call it before recordVersion, which needs the version table.
  runScript(s, QStringLiteral(":/db/auditoria.sql"));
  runScript(s, QStringLiteral(":/db/versao.sql"));
}

// What every connection to the database starts with, whatever the server's configuration says:
// read-committed transactions. Kept by the database itself, so that it holds for connections that
// come through a transaction pooler too (the program sends no startup options and no SET).
void setConnectionDefaults(Session& s) {
  // The statement takes no bound parameter for the name, so it is read first and quoted into the
  // text. The setting reaches sessions opened afterwards, not this one.
  const QString name = s.exec(QStringLiteral("select current_database()")).value(0, 0).toString();
  s.exec(QStringLiteral("alter database %1 set default_transaction_isolation = 'read committed'").arg(db::quoteIdentifier(name)));
}

}  // namespace

// createAdmin stores these as acessos.idform, one row a screen, so their spelling and case are
// data.
const QStringList& screenNames() {
  static const QStringList names = {QStringLiteral("frmServidor"),  QStringLiteral("frmsecretaria"),
                                    QStringLiteral("frmSetor"),     QStringLiteral("frmCargo"),
                                    QStringLiteral("frmtipodoc"),   QStringLiteral("frmAuditoria"),
                                    QStringLiteral("frmDocsVencer")};
  return names;
}

const QStringList& actionNames() {
  static const QStringList names = {QStringLiteral("abrir"), QStringLiteral("novo"), QStringLiteral("alterar"),
                                    QStringLiteral("excluir"), QStringLiteral("consulta"),
                                    QStringLiteral("permissoes")};
  return names;
}

QByteArray shippedTemplate(int codigo) {
  const auto* t = std::find_if(std::begin(kShippedTemplates), std::end(kShippedTemplates),
                               [codigo](const ShippedTemplate& m) { return m.codigo == codigo; });
  if (t == std::end(kShippedTemplates)) return {};
  QFile f(QStringLiteral(":/templates/") + QLatin1String(t->file));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

InitOutcome initDatabase(Session& s) {
  const QStringList missing = missingTables(s);
  if (missing.isEmpty())
    return inTransaction(s, [&] { return addReportRows(s) > 0 ? InitOutcome::RowsAdded : InitOutcome::AlreadyCreated; });
  // Reached with at least one table of kTables absent, so any table in public means a foreign or
  // incomplete schema. Ten of the eleven tables are refused too, with the eleventh named in the
  // message.
  if (s.exec(QStringLiteral("select count(*) from information_schema.tables where table_schema = 'public'"))
          .value(0, 0)
          .toInt() > 0) {
    throw DbError(QStringLiteral("o banco de dados não está vazio e não tem o esquema completo do Velorin "
                                 "(faltam: %1); nada foi alterado")
                      .arg(missing.join(QStringLiteral(", "))));
  }
  inTransaction(s, [&] {
    // The tables come first, since addReportRows fills relatorios. Only the current version is
    // recorded, with no row for the ones before it.
    runScript(s, QStringLiteral(":/db/schema.sql"));
    installTrail(s);
    recordVersion(s, kSchemaVersion);
    addReportRows(s);
    setConnectionDefaults(s);
  });
  return InitOutcome::Created;
}

int schemaVersion(Session& s) {
  if (!missingTables(s).isEmpty()) return 0;
  // to_regclass gives null for an absent table, where selecting from it would raise an error and
  // abort a surrounding transaction such as upgradeDatabase's.
  if (s.exec(QStringLiteral("select to_regclass('public.velorin_versao') is null")).value(0, 0).toBool()) return 1;
  // A version table without rows also counts as version 1.
  return s.exec(QStringLiteral("select coalesce(max(versao), 1) from velorin_versao")).value(0, 0).toInt();
}

UpgradeOutcome upgradeDatabase(Session& s) {
  return inTransaction(s, [&] {
    // One upgrade at a time: a second one waits here and then finds the work done.
    s.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('velorin-admin upgrade'))"));
    // Asked after the lock: under read committed each query sees what was committed before it
    // began, including the work of the upgrade that held the lock. The lock ends with the
    // transaction.
    const QStringList missing = missingTables(s);
    if (!missing.isEmpty()) {
      throw DbError(QStringLiteral("o banco de dados não tem o esquema do Velorin (faltam: %1); num banco vazio, "
                                   "use velorin-admin init; nada foi alterado")
                        .arg(missing.join(QStringLiteral(", "))));
    }
    UpgradeOutcome outcome;
    outcome.from = schemaVersion(s);
    if (outcome.from > kSchemaVersion) {
      throw DbError(QStringLiteral("o banco de dados está na versão %1 do esquema, mais nova que a desta ferramenta "
                                   "(%2); nada foi alterado")
                        .arg(outcome.from)
                        .arg(kSchemaVersion));
    }
    // From version 1, step 2 runs, the trail is installed and version 2 is recorded; from version
    // 2 the block is skipped.
    if (outcome.from < kSchemaVersion) {
      for (const UpgradeStep& step : kUpgradeSteps)
        if (step.version > outcome.from) runScript(s, QLatin1String(step.script));
      installTrail(s);
      for (int v = outcome.from + 1; v <= kSchemaVersion; ++v) recordVersion(s, v);
    }
    outcome.to = kSchemaVersion;
    // Outside the block above, so a database already at the current version still gets its missing
    // report rows and the connection default.
    outcome.reportRowsAdded = addReportRows(s);
    setConnectionDefaults(s);
    return outcome;
  });
}

QList<DroppedMonth> purgeAuditTrail(Session& s, int months) {
  if (months < 1) throw std::invalid_argument("o número de meses a guardar precisa ser 1 ou mais");
  return inTransaction(s, [&] {
    if (s.exec(QStringLiteral("select to_regclass('auditoria.eventos') is null")).value(0, 0).toBool())
      throw DbError(QStringLiteral("o banco de dados não tem a trilha de auditoria: rode velorin-admin upgrade; "
                                   "nada foi alterado"));
    // The months ahead stay made, so that no write waits for one.
    s.exec(QStringLiteral("select auditoria.garante_particoes(now())"));
    db::Result r;
    try {
      r = s.exec(QStringLiteral("select particao, mes, eventos from auditoria.limpa_particoes(:meses)\n"
                                "order by particao"),
                 {{QStringLiteral("MESES"), Param::integer(months)}});
    } catch (const DbError& e) {
      // 55P03 is PostgreSQL's lock_not_available. Only that error is reworded, with its state
      // kept; the throw makes inTransaction roll back, so the partitions prepared above are undone
      // as well.
      if (e.sqlState() != QLatin1String("55P03")) throw;
      throw DbError(QStringLiteral("a trilha de auditoria está em uso por uma consulta ou gravação demorada; nada "
                                   "foi removido: tente de novo mais tarde"),
                    e.sqlState());
    }
    QList<DroppedMonth> dropped;
    for (int i = 0; i < r.rowCount(); ++i)
      dropped.append({QStringLiteral("auditoria.") + r.value(i, 0).toString(), r.value(i, 1).toString(),
                      r.value(i, 2).toLongLong()});
    return dropped;
  });
}

int retentionMonths(const QString& iniPath) {
  const ini::IniFile ini(iniPath);
  // A missing file means the default, but an unreadable one is an error: the default might drop
  // months that the file asks to keep.
  if (ini.status() == ini::IniFile::Status::Missing) return kDefaultRetentionMonths;
  if (ini.status() == ini::IniFile::Status::Unreadable) throw std::invalid_argument(ini.errorText().toStdString());
  const QString value = ini.readString(QStringLiteral("Auditoria"), QStringLiteral("MesesRetencao")).trimmed();
  if (value.isEmpty()) return kDefaultRetentionMonths;
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
  const int months = value.toInt();
  // toInt alone would take "+12" as 12, so the digits are checked too. "0" and "1201" pass the
  // pattern and fail the range; "12x" and "00012" fail the pattern.
  if (!digits.match(value).hasMatch() || months < 1 || months > kMaxRetentionMonths) {
    throw std::invalid_argument(QStringLiteral("O valor \"%1\" de MesesRetencao em [Auditoria] do arquivo %2 é "
                                               "inválido: informe um número inteiro de meses, de 1 a %3.")
                                    .arg(value.left(20), QDir::toNativeSeparators(iniPath))
                                    .arg(kMaxRetentionMonths)
                                    .toStdString());
  }
  return months;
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
  // Checks and hashing are done before the transaction opens, so a refused name or password writes
  // nothing.
  const QString hash = access::hashPassword(upper);

  return inTransaction(s, [&] {
    // apelido takes the first 15 characters of the name: "Administrador Geral" gives
    // "Administrador G".
    const db::Result r = s.exec(QStringLiteral("insert into servidores (nome, apelido, senha, inativo, data_cad, dth_alter)\n"
                                               "values (:nome, :apelido, :senha, 0, current_date, localtimestamp(0))\n"
                                               "returning codigo"),
                                {{QStringLiteral("NOME"), Param::text(name)},
                                 {QStringLiteral("APELIDO"), Param::text(name.left(15))},
                                 {QStringLiteral("SENHA"), Param::text(hash)}});
    const int codigo = r.value(0, 0).toInt();
    // Same transaction as the servant's row, so a failure here leaves no administrator with rights
    // on only some screens.
    for (const QString& screen : screenNames()) {
      s.exec(QStringLiteral("insert into acessos (idfunc, idform, abrir, novo, alterar, excluir, permissoes, consulta)\n"
                            "values (:idfunc, :idform, true, true, true, true, true, true)"),
             {{QStringLiteral("IDFUNC"), Param::integer(codigo)}, {QStringLiteral("IDFORM"), Param::text(screen)}});
    }
    return codigo;
  });
}

bool loadDemo(Session& s) {
  // One row in any of the four reference tables is enough to refuse. servidores is not counted, so
  // the demonstration rows can still be loaded after createAdmin.
  const db::Result r = s.exec(QStringLiteral("select (select count(*) from secretaria) + (select count(*) from setor)\n"
                                             "     + (select count(*) from cargo) + (select count(*) from tipo_docs)"));
  if (r.value(0, 0).toLongLong() > 0) return false;
  inTransaction(s, [&] { s.execScript(resourceText(QStringLiteral(":/db/demo.sql"))); });
  return true;
}

}  // namespace velorin::admin
