/*
 * Test support for comparing databases before and after a schema upgrade. One half reduces a
 * database to comparable text: catalogo() renders the structure from the PostgreSQL catalogs,
 * while linhas() and digestos() fingerprint the rows. The other half sets up what such tests need:
 * a login role that lives as long as its object, and the older schema loaded from a fixture file.
 * A row comparison takes linhas() first and later passes its result to digestos(), which runs the
 * saved selects again instead of looking the columns up anew.
 */
#include "admin/esquema.h"

#include "admin.h"

#include <QFile>

#include <atomic>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velorin::test {

namespace {

// The order matters to callers: Linhas keeps its lists parallel to this one, and the upgrade test
// reads contagens at 4 for servidores and at 5 for docs. The names go into the SQL unquoted, so
// they must stay plain lower-case identifiers. velorin_versao is not listed, so a version change
// does not alter the digests.
const QStringList kTabelas = {QStringLiteral("secretaria"), QStringLiteral("setor"), QStringLiteral("cargo"),
                              QStringLiteral("tipo_docs"), QStringLiteral("servidores"), QStringLiteral("docs"),
                              QStringLiteral("servidor_historico"), QStringLiteral("acessos"),
                              QStringLiteral("relatorios"), QStringLiteral("empresa"), QStringLiteral("municipios")};

// format() prints a null as nothing, so an unset acl or default still yields a line. Columns carry
// their attnum, which makes a different column order, or the gap a dropped column leaves, show up
// as a difference. Roles belong to the whole cluster, so their lines are the same from whichever
// of its databases they are read.
const char* const kCatalogo = R"(
with rels as (
  select c.oid, c.relname, c.relkind, n.nspname from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where n.nspname in ('public', 'auditoria')
)
select string_agg(x, E'\n' order by x) from (
  select format('schema %s owner=%s acl=%s', n.nspname, pg_get_userbyid(n.nspowner), n.nspacl) as x
  from pg_namespace n where n.nspname in ('public', 'auditoria')
  union all
  select format('rel %s.%s kind=%s owner=%s acl=%s bound=%s key=%s', r.nspname, r.relname, r.relkind,
                pg_get_userbyid(c.relowner), c.relacl, pg_get_expr(c.relpartbound, c.oid), pg_get_partkeydef(c.oid))
  from rels r join pg_class c on c.oid = r.oid
  union all
  select format('col %s.%s.%s %s %s notnull=%s default=%s acl=%s', r.nspname, r.relname, a.attnum, a.attname,
                format_type(a.atttypid, a.atttypmod), a.attnotnull, pg_get_expr(d.adbin, d.adrelid), a.attacl)
  from rels r join pg_attribute a on a.attrelid = r.oid and a.attnum > 0 and not a.attisdropped
  left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
  union all
  select format('constraint %s.%s %s %s', r.nspname, r.relname, c.conname, pg_get_constraintdef(c.oid))
  from rels r join pg_constraint c on c.conrelid = r.oid
  union all
  select format('index %s', pg_get_indexdef(i.indexrelid)) from rels r join pg_index i on i.indrelid = r.oid
  union all
  select format('trigger %s enabled=%s', pg_get_triggerdef(t.oid), t.tgenabled)
  from rels r join pg_trigger t on t.tgrelid = r.oid where not t.tgisinternal
  union all
  select format('view %s.%s %s', r.nspname, r.relname, pg_get_viewdef(r.oid)) from rels r where r.relkind = 'v'
  union all
  select format('function %s owner=%s acl=%s secdef=%s config=%s %s', p.oid::regprocedure,
                pg_get_userbyid(p.proowner), p.proacl, p.prosecdef, p.proconfig, pg_get_functiondef(p.oid))
  from pg_proc p join pg_namespace n on n.oid = p.pronamespace where n.nspname in ('public', 'auditoria')
  union all
  select format('role %s login=%s member of %s', r.rolname, r.rolcanlogin,
                (select string_agg(g.rolname, ',' order by g.rolname) from pg_auth_members m
                 join pg_roles g on g.oid = m.roleid where m.member = r.oid))
  from pg_roles r where r.rolname in ('velorin_app', 'velorin_auditoria')
) catalogo)";

}  // namespace

QString catalogo(db::Session& session) { return session.exec(QString::fromUtf8(kCatalogo)).value(0, 0).toString(); }

Linhas linhas(db::Session& session) {
  Linhas l;
  for (const QString& tabela : kTabelas) {
    const db::Result r = session.exec(QStringLiteral("select string_agg(format('%I', column_name), ', ' order by ordinal_position)\n"
                                                     "from information_schema.columns\n"
                                                     "where table_schema = 'public' and table_name = :t"),
                                      {{QStringLiteral("T"), db::Param::text(tabela)}});
    l.colunas.append(QStringLiteral("select %1 from %2").arg(r.value(0, 0).toString(), tabela));
    l.contagens.append(session.exec(QStringLiteral("select count(*) from %1").arg(tabela)).value(0, 0).toInt());
  }
  // Has to come after the loop, because digestos() runs the selects gathered in l.colunas.
  l.digestos = digestos(session, l);
  return l;
}

// The digest is the row count, a space and the md5 of the rows sorted as text, so physical row
// order has no effect while a lost or doubled row does. An empty table gives "0 " because
// string_agg over no rows is null and coalesce turns that into an empty string.
QStringList digestos(db::Session& session, const Linhas& antes) {
  QStringList d;
  for (const QString& select : antes.colunas)
    d.append(session.exec(QStringLiteral("select count(*) || ' ' || coalesce(md5(string_agg(t::text, '|' order by t::text)), '')\n"
                                         "from (%1) t").arg(select))
                 .value(0, 0)
                 .toString());
  return d;
}

PapelDoPrograma::PapelDoPrograma() {
  // Roles are shared by the whole cluster, so the process id separates test processes and the
  // counter separates objects within one. The first object of process 4711 is
  // velorin_teste_4711_0, the next ends in _1.
  static std::atomic<int> contador{0};
  m_nome = QStringLiteral("velorin_teste_%1_%2").arg(::getpid()).arg(contador++);
  db::Session admin;
  admin.open(TestCluster::get().params(QStringLiteral("postgres")));
  // DDL takes no bound parameters, so the name is quoted into the text. velorin_app must already
  // exist, or the statement fails and the constructor throws.
  admin.exec(QStringLiteral("create role %1 login in role velorin_app").arg(db::quoteIdentifier(m_nome)));
}

// An exception must not leave a destructor, so a database error ends here. PostgreSQL refuses to
// drop a role that still owns objects, and such a role simply stays behind.
PapelDoPrograma::~PapelDoPrograma() {
  try {
    db::Session admin;
    admin.open(TestCluster::get().params(QStringLiteral("postgres")));
    admin.exec(QStringLiteral("drop role if exists %1").arg(db::quoteIdentifier(m_nome)));
  } catch (const db::DbError&) {
    // The cluster is thrown away with its roles anyway.
  }
}

// Only the user is replaced; the other parameters are those of banco. The caller owns the session.
std::unique_ptr<db::Session> PapelDoPrograma::conecta(const TestDatabase& banco) const {
  db::ConnectionParams p = banco.params();
  p.user = m_nome;
  auto s = std::make_unique<db::Session>();
  s->open(p);
  return s;
}

void criaEsquemaAnterior(db::Session& session) {
  QFile f(QStringLiteral(VELORIN_ADMIN_FIXTURES "/schema_anterior.sql"));
  // ASSERT_TRUE returns from this function alone: the calling test goes on, with the failure
  // recorded and no schema created.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
  session.execScript(QString::fromUtf8(f.readAll()));
  // Reports 1 to 3 are what the older schema held; the upgrade test counts on 4 and 5 being absent
  // here so that the upgrade adds exactly two.
  for (int codigo = 1; codigo <= 3; ++codigo)
    session.exec(QStringLiteral("insert into relatorios (codigo, arquivo) values (:c, :a)"),
                 {{QStringLiteral("C"), db::Param::integer(codigo)},
                  {QStringLiteral("A"), db::Param::bytes(admin::shippedTemplate(codigo))}});
}

}  // namespace velorin::test
