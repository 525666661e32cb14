/*
 * Compares the database's schema with what is expected, reading PostgreSQL's catalogues and then
 * inserting rows to see the defaults at work. A parameterized test turns the columns of each
 * listed table into one line of text and compares it whole. The other tests look at rules that
 * cross tables: keys, references, template rows and search indexes. They all work through the
 * session and the query helpers that DbTest gives them.
 */
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {

using velorin::db::Param;
using velorin::test::DbTest;

// Each table's columns in order: "name type nullable", type as the catalogue formats it.
struct TableCase {
  const char* table;
  // Columns are joined by a bar because the types themselves hold spaces and commas, as
  // numeric(15,2) does. For example, "codigo integer NO" is a column codigo of type integer that
  // refuses null.
  const char* columns;
};

// The text must follow the physical order of the columns, so one added later by alter table
// belongs at the end of its entry. A changed length, type or nullability fails the test until the
// entry here is changed too.
const TableCase kTables[] = {
    {"secretaria", "codigo integer NO|nome character varying(200) YES|data date YES|hora time without time zone YES"},
    {"setor", "codigo integer NO|nome character varying(200) YES|data date YES|hora time without time zone YES"},
    {"cargo", "codigo integer NO|nome character varying(80) YES|data date YES|hora time without time zone YES"},
    {"tipo_docs", "codigo integer NO|nome character varying(200) YES|data date YES|hora time without time zone YES"},
    {"servidores",
     "codigo integer NO|idcargo integer YES|idsetor integer YES|idsecr integer YES|idsecr_atuacao integer YES|"
     "nome character varying(100) YES|apelido character varying(30) YES|rgie character varying(25) YES|"
     "cnpjcpf character varying(20) YES|ctps character varying(25) YES|cnh character varying(30) YES|imagem bytea YES|"
     "mae character varying(200) YES|pai character varying(200) YES|naturalde character varying(60) YES|"
     "nascidoem character varying(60) YES|escolaridade character varying(60) YES|titulo_elei character varying(20) YES|"
     "zona_vota character varying(20) YES|seção_vota character varying(20) YES|conta_agencia character varying(10) YES|"
     "conta_numero character varying(20) YES|banco character varying(40) YES|salario numeric(15,2) YES|"
     "comissao numeric(15,2) YES|datanasc date YES|dataadmissao timestamp without time zone YES|"
     "datademissao timestamp without time zone YES|adportaria character varying(30) YES|"
     "deportaria character varying(30) YES|adcontrato character varying(30) YES|admatricula character varying(30) YES|"
     "cep character varying(9) YES|endereco character varying(150) YES|numero character varying(20) YES|"
     "bairro character varying(50) YES|cidade character varying(50) YES|uf character varying(2) YES|"
     "fone1 character varying(30) YES|fone2 character varying(30) YES|email1 character varying(150) YES|"
     "email2 character varying(150) YES|senha character varying(60) YES|venci date YES|"
     "observacao character varying(200) YES|inativo integer YES|data_cad date YES|estadocivil character varying(30) YES|"
     "dth_alter timestamp without time zone YES|efetivo_simnao character varying(1) YES|sexo character varying(40) YES|"
     "pispasep character varying(30) YES|idtipo_servidor character varying(1) YES"},
    {"docs",
     "idgeral integer NO|idsvr integer NO|nome character varying(200) YES|doc bytea YES|data date YES|"
     "hora time without time zone YES|ext character varying(4) YES|idtipo integer YES|"
     "n_corredor character varying(20) YES|n_pasta character varying(20) YES|n_prateleira character varying(20) YES|"
     "validade date YES"},
    {"servidor_historico",
     "codigo integer NO|idserv integer NO|texto text YES|data date YES|hora time without time zone YES"},
    {"acessos",
     "codigo integer NO|idfunc integer NO|idform character varying(40) YES|abrir boolean YES|novo boolean YES|"
     "alterar boolean YES|excluir boolean YES|cancelar boolean YES|permissoes boolean YES|consulta boolean YES|"
     "relatorio boolean YES"},
    {"relatorios", "codigo integer NO|arquivo bytea YES"},
};

// DbTest is already a GoogleTest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SchemaTest : public DbTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(SchemaTest, columns_types_and_nullability_in_order) {
  // The cast to regclass raises an error when the table is missing. Positive attnum values leave
  // out the system columns, and attisdropped those that were dropped but still have a catalogue
  // row. format_type needs atttypmod to write the length, as in character varying(200).
  const auto r = sql(QStringLiteral("select a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || ' ' ||\n"
                                    "       case when a.attnotnull then 'NO' else 'YES' end\n"
                                    "from pg_attribute a\n"
                                    "where a.attrelid = :t::regclass and a.attnum > 0 and not a.attisdropped\n"
                                    "order by a.attnum"),
                     {{"t", Param::text(QLatin1String(GetParam().table))}});
  QStringList got;
  for (int i = 0; i < r.rowCount(); ++i) got.append(r.value(i, 0).toString());
  // Both sides are UTF-8 here, so a name such as seção_vota compares equal byte by byte.
  EXPECT_EQ(got.join(QLatin1Char('|')).toStdString(), std::string(GetParam().columns));
}

// The table's name becomes the test's suffix; GoogleTest accepts only letters, digits and
// underscores there, which these names keep to.
INSTANTIATE_TEST_SUITE_P(Tables, SchemaTest, ::testing::ValuesIn(kTables),
                         [](const auto& p) { return std::string(p.param.table); });

// The same database fixture without a parameter, for the rules that concern several tables at
// once.
class SchemaRules : public DbTest {};

TEST_F(SchemaRules, keys_are_serial_except_relatorios) {
  // The key of docs is idgeral and that of the other eight is codigo; no table has both, so each
  // gives exactly one row.
  const auto r = sql(QStringLiteral("select table_name, column_default from information_schema.columns\n"
                                    "where table_schema = 'public' and column_name in ('codigo', 'idgeral')\n"
                                    "  and table_name in ('secretaria','setor','cargo','tipo_docs','servidores','docs',\n"
                                    "                     'servidor_historico','acessos','relatorios')"));
  // Checked before the loop because a missing table or key column would simply give no row, and
  // the loop would pass without noticing it.
  ASSERT_EQ(r.rowCount(), 9);
  for (int i = 0; i < r.rowCount(); ++i) {
    const QString table = r.value(i, 0).toString();
    // The keys of relatorios are given by whoever inserts, so the column has no default. A serial
    // column shows in the catalogue as a default that begins with nextval( and draws from a
    // sequence.
    if (table == QLatin1String("relatorios"))
      EXPECT_TRUE(r.value(i, 1).isNull()) << "relatorios.codigo has a default";
    else
      EXPECT_TRUE(r.value(i, 1).toString().startsWith(QStringLiteral("nextval("))) << table.toStdString();
  }
  // A report row without a key is refused.
  EXPECT_THROW(session->exec(QStringLiteral("insert into relatorios (arquivo) values (null)")), velorin::db::DbError);
}

TEST_F(SchemaRules, references_refuse_deletion_without_cascade) {
  // PostgreSQL arrays start at 1, so conkey[1] is the first column of the constraint, and the
  // whole of it where the reference has one column. Each row then reads like
  // docs.idsvr->servidores, with the deletion rule beside it.
  const auto r = sql(QStringLiteral("select conrelid::regclass::text || '.' || a.attname || '->' || confrelid::regclass::text,\n"
                                    "       confdeltype\n"
                                    "from pg_constraint c join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]\n"
                                    "where c.contype = 'f' order by 1"));
  QStringList refs;
  for (int i = 0; i < r.rowCount(); ++i) {
    refs.append(r.value(i, 0).toString());
    // The code a is PostgreSQL's NO ACTION: a row that others still refer to cannot be deleted. A
    // cascade would show as c and take the referring rows along.
    EXPECT_EQ(r.value(i, 1).toString(), QStringLiteral("a")) << r.value(i, 0).toString().toStdString();
  }
  // The list is compared whole, so a reference added fails the test just as one lost does.
  EXPECT_EQ(refs, (QStringList{"acessos.idfunc->servidores", "docs.idsvr->servidores", "docs.idtipo->tipo_docs",
                               "servidor_historico.idserv->servidores", "servidores.idcargo->cargo",
                               "servidores.idsecr->secretaria", "servidores.idsecr_atuacao->secretaria",
                               "servidores.idsetor->setor"}));
}

TEST_F(SchemaRules, template_rows_and_defaults) {
  // These rows are there before the test inserts anything; their keys are fixed numbers, not drawn
  // from a sequence.
  EXPECT_EQ(scalar(QStringLiteral("select string_agg(codigo::text, ',' order by codigo) from relatorios")).toString(),
            QStringLiteral("1,2,3,4,5"));
  // The key drawn by the sequence comes back through returning, and the rows below need it because
  // their references demand an existing servidores row.
  const int sv = scalar(QStringLiteral("insert into servidores (nome) values ('A') returning codigo")).toInt();
  EXPECT_GT(sv, 0);
  // Neither insert names data or hora, so whatever the two queries below find there was filled in
  // by the column defaults.
  sql(QStringLiteral("insert into docs (idsvr, nome) values (:s, 'RG')"), {{"s", Param::integer(sv)}});
  sql(QStringLiteral("insert into servidor_historico (idserv, texto) values (:s, 'nota')"), {{"s", Param::integer(sv)}});
  // No where clause is needed while the row just inserted is the only one in docs.
  EXPECT_EQ(scalar(QStringLiteral("select data = current_date and hora is not null from docs")).toBool(), true);
  EXPECT_EQ(scalar(QStringLiteral("select data = current_date from servidor_historico")).toBool(), true);
  // A rights row whose action is NULL grants nothing.
  sql(QStringLiteral("insert into acessos (idfunc, idform, abrir) values (:s, 'frmCargo', null)"), {{"s", Param::integer(sv)}});
  // Comparing NULL with true gives NULL, and where keeps only rows whose condition is true. The
  // row exists, yet the count is 0, so a right must be stored as true to be granted.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from acessos where idfunc=:s and idform='frmCargo' and abrir=true"),
                   {{"s", Param::integer(sv)}}).toInt(),
            0);
}

TEST_F(SchemaRules, name_searches_use_trigram_indexes) {
  // An ordinary B-tree index cannot serve a pattern that begins with a percent; a GIN index with
  // the trigram operator class can. There is one row per index and no distinct, so a table with
  // two such indexes would appear twice and fail the comparison.
  const auto r = sql(QStringLiteral("select string_agg(tablename, ',' order by tablename) from pg_indexes\n"
                                    "where indexdef like '%gin_trgm_ops%'"));
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("cargo,docs,secretaria,servidores,setor,tipo_docs"));
}

}  // namespace
