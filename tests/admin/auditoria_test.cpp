/*
 * Exercises the audit trail that database triggers and auditoria.registra_leitura write to
 * auditoria.eventos, and the purge that drops its old months. The Trilha fixture keeps the highest
 * event id as a baseline; a test then writes through a session and reads what came after it from
 * the view auditoria.trilha, as Evento values. TrilhaPorTabela runs one insert, update and delete
 * for each case in a table of cases, and Retencao adds helpers that fill past months. Many checks
 * compare exact event counts, so rows written as setup are themselves events until marca() moves
 * the baseline past them. Clerk and workstation are settings local to a transaction and must be
 * set between begin and the write.
 */
#include "admin.h"
#include "admin/esquema.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using velorin::db::DbError;
using velorin::db::Param;
using velorin::db::Session;
using velorin::test::DbTest;
namespace admin = velorin::admin;
namespace test = velorin::test;

// A JSON value as compact text; a side left out of a change reads as null.
QByteArray texto(const QJsonValue& v) {
  if (v.isUndefined() || v.isNull()) return "null";
  // QJsonDocument takes only an array or an object at the top, so the value is wrapped in an array
  // and the two brackets are cut off again: ["SAUDE"] becomes "SAUDE", quotes kept. This relies on
  // compact output ending right at the closing bracket, without a newline.
  return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

// Null is tested on its own because a null QVariant converts to 0 and would pass for an expected
// 0. The other way round, a null `obtido` reads as 0 and fails against a nonzero code.
void esperaIgual(const QVariant& obtido, const QVariant& esperado) {
  if (esperado.isNull()) {
    EXPECT_TRUE(obtido.isNull()) << obtido.toString().toStdString();
  } else {
    EXPECT_EQ(obtido.toLongLong(), esperado.toLongLong());
  }
}

// One event as the trail's view shows it.
struct Evento {
  QString acao;
  QString tabela;
  // The key, the servant and the clerk stay QVariant so that a null can be told from the number 0.
  // The text fields give that up: a null there reads as an empty string.
  QVariant chave;
  QVariant servidor;
  QVariant usuario;
  QString estacao;
  QString papel;
  // One member per column, holding an object with `de` and `para`; a side that was null may be
  // left out. A password is the exception and holds a plain string.
  QJsonObject dados;
  // What the caller of auditoria.registra_leitura passed as details of a read.
  QJsonObject detalhes;
};

// Tells a test's own events from earlier ones by id alone, so it needs neither an empty trail nor
// a clock.
class Trilha : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The base SetUp can end without a session, and the query below needs one.
    if (!session) return;
    // max() over no rows is null, so coalesce gives 0 for an empty trail and every positive id
    // then counts as new.
    inicio = scalar(QStringLiteral("select coalesce(max(id), 0) from auditoria.eventos")).toLongLong();
  }

  // The events recorded since the test began, oldest first.
  QList<Evento> eventos(Session* s = nullptr) {
    // Without `s` the test's own session reads; passing another one shows the trail as that role
    // sees it. The coalesce to '{}' gives the JSON parser an object even where the column is null.
    // Calls made directly on a Session here name their parameters in capitals, while sql() and
    // scalar() get them in lower case.
    const auto r = (s ? *s : *session)
                       .exec(QStringLiteral("select acao, tabela, chave, servidor, usuario, estacao, papel,\n"
                                            "       coalesce(dados, '{}')::text, coalesce(detalhes, '{}')::text\n"
                                            "from auditoria.trilha where id > :inicio order by id"),
                             {{QStringLiteral("INICIO"), Param::integer(inicio)}});
    QList<Evento> lista;
    for (int i = 0; i < r.rowCount(); ++i) {
      // The values fill Evento by position, so the order of the selected columns must match the
      // order of its fields.
      lista.append({r.value(i, 0).toString(), r.value(i, 1).toString(), r.value(i, 2), r.value(i, 3), r.value(i, 4),
                    r.value(i, 5).toString(), r.value(i, 6).toString(),
                    QJsonDocument::fromJson(r.value(i, 7).toString().toUtf8()).object(),
                    QJsonDocument::fromJson(r.value(i, 8).toString().toUtf8()).object()});
    }
    return lista;
  }

  // Runs statements in one transaction as the clerk `usuario` at the workstation `estacao`, as
  // the program does each write.
  void comoEscrivao(const QString& usuario, const QString& estacao, const QStringList& comandos, Session* s = nullptr) {
    Session& sessao = s ? *s : *session;
    // The transaction has to be open before set_config: with true as its third argument a setting
    // lasts only until the transaction ends, and outside one it would be gone before the first
    // command ran.
    sessao.execScript(QStringLiteral("begin"));
    // Settings hold text, so `usuario` is passed as text too, which lets a test send something
    // that is not a number.
    sessao.exec(QStringLiteral("select set_config('velorin.usuario', :u, true), set_config('velorin.estacao', :e, true)"),
                {{QStringLiteral("U"), Param::text(usuario)}, {QStringLiteral("E"), Param::text(estacao)}});
    for (const QString& c : comandos) sessao.exec(c);
    sessao.execScript(QStringLiteral("commit"));
  }

  // Adds a servant and returns the new code. The insert is recorded like any other, without a
  // clerk, so a test that counts events calls marca() afterwards.
  int servidor(const QString& nome = QStringLiteral("MARIA")) {
    return scalar(QStringLiteral("insert into servidores (nome) values (:n) returning codigo"), {{"n", Param::text(nome)}})
        .toInt();
  }

  // Later events only.
  void marca() { inicio = scalar(QStringLiteral("select max(id) from auditoria.eventos")).toLongLong(); }

  // The last id that does not count: eventos() takes the ids strictly above it.
  qint64 inicio = 0;
};

// For each table: a row written, changed in one column and removed, each one event naming the
// table, the row's key and the servant it is about.
struct CasoTabela {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores. It differs from `tabela` where one table has two cases.
  const char* caso;
  const char* tabela;
  const char* insercao;   // %1: a servant's code; returns the key
  const char* alteracao;  // %1: the key
  const char* coluna;     // the column the change touches
  // Checked twice: as the old side of the update and as the new side of the insert. It is "null"
  // when the insert leaves the column out.
  const char* de;         // its value before, as JSON
  // Also checked twice: as the new side of the update and as the old side of the delete.
  const char* para;
  const char* exclusao;   // %1: the key
  // Nenhum expects a null servant, Dono the servant the test creates first, and Proprio the row's
  // own key, which fits only rows of servidores.
  enum Servidor { Nenhum, Dono, Proprio } servidor;  // about no servant, the owner given, the row itself
};
// GoogleTest finds this overload through the argument's type and prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const CasoTabela& c, std::ostream* os) { *os << c.caso; }

// A statement of a case, with the code it takes when it takes one.
QString comando(const char* texto, int codigo) {
  // The text is read as UTF-8 because some cases hold accents, in values and in a column name.
  // arg() is skipped when there is no %1, since Qt warns about an argument that has no place to
  // go.
  const QString t = QString::fromUtf8(texto);
  return t.contains(QLatin1String("%1")) ? t.arg(codigo) : t;
}

class TrilhaPorTabela : public Trilha, public ::testing::WithParamInterface<CasoTabela> {};

// The key returned by the insert drives the update and the delete, so a case only has to say how
// its table names that key.
TEST_P(TrilhaPorTabela, each_changed_row_gives_one_event_with_clerk_workstation_and_old_new) {
  const CasoTabela& c = GetParam();
  const int sv = servidor(QStringLiteral("DONO"));
  // Creating the owner is an event of its own; without this call the test would see four events
  // instead of three.
  marca();
  session->execScript(QStringLiteral("begin"));
  sql(QStringLiteral("select set_config('velorin.usuario', '42', true), set_config('velorin.estacao', 'RH-03', true)"));
  // Here %1 is the owner's code; in the two statements after it, it is the key of the new row.
  const int chave = scalar(comando(c.insercao, sv)).toInt();
  sql(comando(c.alteracao, chave));
  sql(comando(c.exclusao, chave));
  session->execScript(QStringLiteral("commit"));

  const QList<Evento> ev = eventos();
  // Stops the test on a wrong count, because the loop below indexes three events.
  ASSERT_EQ(ev.size(), 3);
  const QStringList acoes = {QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete")};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(acoes[i].toStdString());
    EXPECT_EQ(ev[i].acao, acoes[i]);
    EXPECT_EQ(ev[i].tabela, QString::fromUtf8(c.tabela));
    EXPECT_EQ(ev[i].chave.toInt(), chave);
    EXPECT_EQ(ev[i].usuario.toInt(), 42);
    EXPECT_EQ(ev[i].estacao, QStringLiteral("RH-03"));
    if (c.servidor == CasoTabela::Nenhum) {
      EXPECT_TRUE(ev[i].servidor.isNull());
    } else {
      EXPECT_EQ(ev[i].servidor.toInt(), c.servidor == CasoTabela::Dono ? sv : chave);
    }
  }
  const QString coluna = QString::fromUtf8(c.coluna);
  // The change holds only the column changed, from what to what.
  EXPECT_EQ(ev[1].dados.keys(), QStringList{coluna});
  // For setor the update sets `data` from null to 2025-02-28, so the sides read null and
  // "2025-02-28". texto() gives null both for a side stored as null and for one left out, so
  // either form passes.
  const QJsonObject mudanca = ev[1].dados.value(coluna).toObject();
  EXPECT_EQ(texto(mudanca.value(QStringLiteral("de"))), QByteArray(c.de));
  EXPECT_EQ(texto(mudanca.value(QStringLiteral("para"))), QByteArray(c.para));
  // The insert holds what was written, the delete what was removed.
  EXPECT_EQ(texto(ev[0].dados.value(coluna).toObject().value(QStringLiteral("para"))), QByteArray(c.de));
  // contains() is needed here because texto() cannot tell a missing side from a null one.
  EXPECT_FALSE(ev[0].dados.value(coluna).toObject().contains(QStringLiteral("de")));
  EXPECT_EQ(texto(ev[2].dados.value(coluna).toObject().value(QStringLiteral("de"))), QByteArray(c.para));
  EXPECT_FALSE(ev[2].dados.value(coluna).toObject().contains(QStringLiteral("para")));
}

// The cases differ in what the column holds: text, date, time, number, boolean and bytes, a column
// name with accents, and changes from null and to null. Expected values are in the form the trail
// stores, not the form written: '08:00' is expected as "08:00:00", and the single byte of
// relatorios as an object with its hash and its length of 1. In that object sha256 comes before
// tamanho because Qt keeps the keys of a JSON object sorted. The lambda names each test after
// `caso`.
INSTANTIATE_TEST_SUITE_P(
    Tabelas, TrilhaPorTabela,
    ::testing::Values(
        CasoTabela{"secretaria", "secretaria", "insert into secretaria (nome) values ('SAUDE') returning codigo",
                   "update secretaria set nome = 'SAÚDE' where codigo = %1", "nome", "\"SAUDE\"", "\"SAÚDE\"",
                   "delete from secretaria where codigo = %1", CasoTabela::Nenhum},
        CasoTabela{"setor", "setor", "insert into setor (nome) values ('RH') returning codigo",
                   "update setor set data = '2025-02-28' where codigo = %1", "data", "null", "\"2025-02-28\"",
                   "delete from setor where codigo = %1", CasoTabela::Nenhum},
        CasoTabela{"cargo", "cargo", "insert into cargo (nome, hora) values ('VIGIA', '08:00') returning codigo",
                   "update cargo set hora = '17:30:05' where codigo = %1", "hora", "\"08:00:00\"", "\"17:30:05\"",
                   "delete from cargo where codigo = %1", CasoTabela::Nenhum},
        CasoTabela{"tipo_docs", "tipo_docs", "insert into tipo_docs (nome) values ('CNH') returning codigo",
                   "update tipo_docs set nome = null where codigo = %1", "nome", "\"CNH\"", "null",
                   "delete from tipo_docs where codigo = %1", CasoTabela::Nenhum},
        CasoTabela{"servidores", "servidores", "insert into servidores (nome, salario) values ('JOSE %1', 1500.5) returning codigo",
                   "update servidores set salario = 2000 where codigo = %1", "salario", "1500.5", "2000",
                   "delete from servidores where codigo = %1", CasoTabela::Proprio},
        CasoTabela{"servidores_accented_column", "servidores", "insert into servidores (nome, \"seção_vota\") values ('ANA', '12') returning codigo",
                   "update servidores set \"seção_vota\" = '13' where codigo = %1", "seção_vota", "\"12\"", "\"13\"",
                   "delete from servidores where codigo = %1", CasoTabela::Proprio},
        CasoTabela{"docs", "docs", "insert into docs (idsvr, nome) values (%1, 'RG') returning idgeral",
                   "update docs set validade = '2028-02-29' where idgeral = %1", "validade", "null", "\"2028-02-29\"",
                   "delete from docs where idgeral = %1", CasoTabela::Dono},
        CasoTabela{"servidor_historico", "servidor_historico", "insert into servidor_historico (idserv, texto) values (%1, 'nota') returning codigo",
                   "update servidor_historico set texto = 'nota corrigida' where codigo = %1", "texto", "\"nota\"",
                   "\"nota corrigida\"", "delete from servidor_historico where codigo = %1", CasoTabela::Dono},
        CasoTabela{"acessos", "acessos", "insert into acessos (idfunc, idform, abrir) values (%1, 'frmCargo', false) returning codigo",
                   "update acessos set abrir = true where codigo = %1", "abrir", "false", "true",
                   "delete from acessos where codigo = %1", CasoTabela::Dono},
        CasoTabela{"relatorios", "relatorios", "insert into relatorios (codigo, arquivo) values (90, null) returning codigo",
                   "update relatorios set arquivo = '\\x01' where codigo = %1", "arquivo", "null",
                   "{\"sha256\":\"4bf5122f344554c53bde2ebb8cd2b7e3d1600ad631c385a5d7cce23c7785459a\",\"tamanho\":1}",
                   "delete from relatorios where codigo = %1", CasoTabela::Nenhum},
        CasoTabela{"empresa", "empresa", "insert into empresa (nome) values ('PREFEITURA') returning codigo",
                   "update empresa set uf = 'MG' where codigo = %1", "uf", "null", "\"MG\"",
                   "delete from empresa where codigo = %1", CasoTabela::Nenhum},
        CasoTabela{"municipios", "municipios", "insert into municipios (nome, ibge) values ('VILA SERENA', '3100000') returning codigo",
                   "update municipios set ibge = '3100001' where codigo = %1", "ibge", "\"3100000\"", "\"3100001\"",
                   "delete from municipios where codigo = %1", CasoTabela::Nenhum}),
    [](const auto& c) { return std::string(c.param.caso); });

// Looks for tables that lack a trigger rather than checking a list, so a new table without
// triggers is caught by name.
TEST_F(Trilha, every_table_of_the_registry_records_its_changes) {
  // tgenabled is 'O' for a trigger in its normal enabled state, so a disabled trigger counts as a
  // missing one. Both the row trigger and the truncate trigger are required; velorin_versao is the
  // one table let off.
  const auto r = sql(QStringLiteral("select c.relname from pg_class c\n"
                                    "where c.relnamespace = 'public'::regnamespace and c.relkind = 'r'\n"
                                    "  and c.relname <> 'velorin_versao'\n"
                                    "  and not exists (select from pg_trigger t where t.tgrelid = c.oid\n"
                                    "                  and t.tgname = 'auditoria_registra' and t.tgenabled = 'O')\n"
                                    "  and not exists (select from pg_trigger t where t.tgrelid = c.oid\n"
                                    "                  and t.tgname = 'auditoria_truncate' and t.tgenabled = 'O')"));
  QStringList sem;
  for (int i = 0; i < r.rowCount(); ++i) sem.append(r.value(i, 0).toString());
  EXPECT_TRUE(sem.isEmpty()) << sem.join(QLatin1Char(',')).toStdString();
  // Twelve is the 11 recorded tables plus velorin_versao, which this query does not leave out. The
  // count keeps the check above from passing merely because tables are absent, and it has to be
  // raised when a table is added.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_class where relnamespace = 'public'::regnamespace\n"
                                  "and relkind = 'r'")).toInt(),
            12);
}

TEST_F(Trilha, a_statement_changing_several_rows_gives_one_event_per_row_and_one_changing_nothing_none) {
  comoEscrivao(QStringLiteral("7"), QStringLiteral("RH-01"),
               {QStringLiteral("insert into setor (nome) values ('A'), ('B'), ('C')")});
  // lower() changes all three names, so this one statement gives three update events.
  comoEscrivao(QStringLiteral("7"), QStringLiteral("RH-01"), {QStringLiteral("update setor set nome = lower(nome)")});
  // Saved again as it was: nothing changed, nothing recorded.
  comoEscrivao(QStringLiteral("7"), QStringLiteral("RH-01"),
               {QStringLiteral("update setor set nome = nome, data = data"), QStringLiteral("update setor set nome = 'x' where false")});
  const QList<Evento> ev = eventos();
  // Three inserts and three updates. The last two statements add nothing: one writes the same
  // values back and the other matches no row.
  ASSERT_EQ(ev.size(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ev[i].acao, i < 3 ? QStringLiteral("insert") : QStringLiteral("update"));
  // Index 3 is the first update, that of the row 'A', so its new value is 'a'.
  EXPECT_EQ(ev[3].dados.value(QStringLiteral("nome")).toObject().value(QStringLiteral("para")).toString(), QStringLiteral("a"));
}

TEST_F(Trilha, a_rolled_back_write_leaves_no_event) {
  const int sv = servidor();
  // Leaves out the event of the servant just created, so the list checked at the end can be empty.
  marca();
  session->execScript(QStringLiteral("begin"));
  sql(QStringLiteral("select set_config('velorin.usuario', '7', true)"));
  sql(QStringLiteral("update servidores set nome = 'OUTRA' where codigo = %1").arg(sv));
  sql(QStringLiteral("insert into docs (idsvr, nome) values (%1, 'RG')").arg(sv));
  session->execScript(QStringLiteral("rollback"));
  // A statement that fails half-way: its rows' events go with it.
  EXPECT_THROW(session->exec(QStringLiteral("insert into docs (idsvr, nome) values (%1, 'RG'), (-5, 'CPF')").arg(sv)),
               DbError);
  // Events are rows written in the same transaction as the change, so they vanish with it. In the
  // failing insert the first row was valid, but -5 is no servant's code and the statement is
  // undone as a whole.
  EXPECT_TRUE(eventos().isEmpty());
  // The name given by servidor() is back, which shows that the rollback really undid the write and
  // the empty trail is not just a missing record.
  EXPECT_EQ(scalar(QStringLiteral("select nome from servidores where codigo = %1").arg(sv)).toString(), QStringLiteral("MARIA"));
}

TEST_F(Trilha, a_bytea_is_recorded_as_its_length_and_sha256_never_its_bytes) {
  // The readable ending of each content is what the last query searches for in the stored events.
  // The sizes expected in the summaries are 4 + 5000 + 15 = 5019 bytes for the photo and 9 +
  // 300000 + 14 = 300023 for the PDF.
  const QByteArray foto = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(5000, 'F') + "SEGREDO-DA-FOTO";
  const QByteArray pdf = QByteArray("%PDF-1.4 ") + QByteArray(300000, 'P') + "SEGREDO-DO-PDF";
  const int sv = servidor();
  const int outro = servidor(QStringLiteral("JOAO"));
  marca();
  // Several rows set in one statement: each row its own change.
  sql(QStringLiteral("update servidores set imagem = :f where codigo in (:s, :o)"),
      {{"f", Param::bytes(foto)}, {"s", Param::integer(sv)}, {"o", Param::integer(outro)}});
  // The same bytes again: nothing changed, nothing recorded.
  sql(QStringLiteral("update servidores set imagem = :f where codigo in (:s, :o)"),
      {{"f", Param::bytes(foto)}, {"s", Param::integer(sv)}, {"o", Param::integer(outro)}});
  sql(QStringLiteral("insert into docs (idsvr, nome, doc) values (:s, 'RG', :d)"),
      {{"s", Param::integer(sv)}, {"d", Param::bytes(pdf)}});
  // A change elsewhere in the row does not mention the bytes it left alone, even with the
  // comparison asked for by hand.
  sql(QStringLiteral("update docs set validade = current_date where idsvr = :s"), {{"s", Param::integer(sv)}});
  session->execScript(QStringLiteral("begin"));
  // Names one row of servidores in a setting local to this transaction. The update that follows
  // changes only the name, so its event must still leave `imagem` out.
  sql(QStringLiteral("select set_config('velorin_auditoria.binarios', 'servidores:' || :s, true)"), {{"s", Param::integer(sv)}});
  sql(QStringLiteral("update servidores set nome = 'MARIA B' where codigo = :s"), {{"s", Param::integer(sv)}});
  session->execScript(QStringLiteral("commit"));
  // Two columns changed by one statement belong to one event, not two.
  sql(QStringLiteral("update servidores set imagem = null, nome = 'MARIA C' where codigo = :s"), {{"s", Param::integer(sv)}});

  const auto resumo = [](const QByteArray& b) {
    return QJsonObject{{QStringLiteral("tamanho"), b.size()},
                       {QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex())}};
  };
  const QList<Evento> ev = eventos();
  // Two rows given the photo, the document inserted, its date changed, the name changed, and the
  // photo removed together with a new name. Setting the same photo again adds none.
  ASSERT_EQ(ev.size(), 6);
  for (int i : {0, 1}) {
    // The column was null before, so the change has a `para` and no `de`.
    EXPECT_EQ(ev[i].dados, (QJsonObject{{QStringLiteral("imagem"), QJsonObject{{QStringLiteral("para"), resumo(foto)}}}}));
    EXPECT_EQ(ev[i].chave.toInt(), i == 0 ? sv : outro);
  }
  EXPECT_EQ(ev[2].dados.value(QStringLiteral("doc")).toObject(), (QJsonObject{{QStringLiteral("para"), resumo(pdf)}}));
  EXPECT_EQ(ev[3].dados.keys(), QStringList{QStringLiteral("validade")});
  EXPECT_EQ(ev[4].dados.keys(), QStringList{QStringLiteral("nome")});
  // QJsonObject returns its keys sorted, so the expected list must be alphabetical whatever the
  // order in the statement.
  EXPECT_EQ(ev[5].dados.keys(), (QStringList{QStringLiteral("imagem"), QStringLiteral("nome")}));
  // The photo became null, so only the old side is there, still as a summary.
  EXPECT_EQ(ev[5].dados.value(QStringLiteral("imagem")).toObject(), (QJsonObject{{QStringLiteral("de"), resumo(foto)}}));
  // After the C++ and the LIKE escapes the second pattern looks for \x, the start of PostgreSQL's
  // hex form of a bytea. It catches bytes stored as hex, which the search for the readable ending
  // would miss.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.eventos where id > :i\n"
                                  "and (dados::text like '%SEGREDO%' or dados::text like '%\\\\x%')"),
                   {{"i", Param::integer(inicio)}})
                .toInt(),
            0);
}

TEST_F(Trilha, a_password_is_recorded_only_as_changed) {
  sql(QStringLiteral("insert into servidores (nome, senha) values ('MARIA', 'PRIMEIROSEGREDO')"));
  // The insert above does not return its code, so the highest one is taken as that of the new row.
  const QString sv = scalar(QStringLiteral("select max(codigo) from servidores")).toString();
  sql(QStringLiteral("update servidores set senha = '$2b$04$segredoSEGREDOsegredoSEGREDOsegredoSEGREDOsegredoSEG' where codigo = %1").arg(sv));
  sql(QStringLiteral("update servidores set senha = 'OUTROSEGREDO', nome = 'MARIA B' where codigo = %1").arg(sv));
  sql(QStringLiteral("update servidores set senha = null where codigo = %1").arg(sv));
  sql(QStringLiteral("update servidores set senha = 'TERCEIROSEGREDO' where codigo = %1").arg(sv));
  sql(QStringLiteral("delete from servidores where codigo = %1").arg(sv));
  const QList<Evento> ev = eventos();
  // One insert, four updates and one delete, each touching the password.
  ASSERT_EQ(ev.size(), 6);
  // The column holds the bare string "alterada" in place of an object with `de` and `para`. That
  // covers setting a password to null and from null too, so the trail does not tell those apart
  // from a plain change.
  for (const Evento& e : ev) EXPECT_EQ(e.dados.value(QStringLiteral("senha")).toString(), QStringLiteral("alterada")) << e.acao.toStdString();
  EXPECT_EQ(ev[2].dados.keys(), (QStringList{QStringLiteral("nome"), QStringLiteral("senha")}));
  // Each password used above contains "segredo" in some mix of case, so one search with ilike
  // covers them all, the one shaped like a hash included.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.eventos where id > :i and dados::text ilike '%segredo%'"),
                   {{"i", Param::integer(inicio)}})
                .toInt(),
            0);
}

// The clerk lives in the transaction that set it: the next one on the same connection (as a
// pooler hands it to another workstation) is recorded without it, never refused.
TEST_F(Trilha, a_write_without_a_clerk_is_recorded_as_sem_usuario) {
  comoEscrivao(QStringLiteral("12"), QStringLiteral("RH-12"), {QStringLiteral("insert into cargo (nome) values ('A')")});
  comoEscrivao(QStringLiteral("34"), QStringLiteral("RH-34"), {QStringLiteral("insert into cargo (nome) values ('B')")});
  // Runs outside any transaction of the test, on the connection that clerk 34 has just used. A
  // setting that outlived its transaction would show up here as 34.
  sql(QStringLiteral("insert into cargo (nome) values ('C')"));
  // A clerk that is not a number is recorded as no clerk, and the write still goes through.
  comoEscrivao(QStringLiteral("12; drop table cargo"), QString(), {QStringLiteral("insert into cargo (nome) values ('D')")});
  comoEscrivao(QString(), QStringLiteral("RH-34"), {QStringLiteral("insert into cargo (nome) values ('E')")});
  const QList<Evento> ev = eventos();
  ASSERT_EQ(ev.size(), 5);
  EXPECT_EQ(ev[0].usuario.toInt(), 12);
  EXPECT_EQ(ev[0].estacao, QStringLiteral("RH-12"));
  EXPECT_EQ(ev[1].usuario.toInt(), 34);
  EXPECT_EQ(ev[1].estacao, QStringLiteral("RH-34"));
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(ev[i].usuario.isNull()) << i;
  // Without a workstation of the program's, the connection's application name stands for it.
  EXPECT_EQ(ev[2].estacao, QStringLiteral("velorin"));
  EXPECT_EQ(ev[3].estacao, QStringLiteral("velorin"));
  // The view gives the database role as well, here the one the test's own session logs in with, so
  // a write without a clerk still has a name to it.
  EXPECT_EQ(ev[2].papel, test::TestCluster::get().user);
  // All five rows are there: no write was refused, and the text after the semicolon in the clerk's
  // setting was not run as a statement.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo")).toInt(), 5);
}

TEST_F(Trilha, a_truncate_is_recorded_for_the_table) {
  sql(QStringLiteral("insert into municipios (nome) values ('A'), ('B')"));
  sql(QStringLiteral("truncate municipios"));
  const QList<Evento> ev = eventos();
  // Two inserted rows give two events, and the truncate gives a single one although it removed
  // both.
  ASSERT_EQ(ev.size(), 3);
  EXPECT_EQ(ev[2].acao, QStringLiteral("truncate"));
  EXPECT_EQ(ev[2].tabela, QStringLiteral("municipios"));
  // The event is about the whole table, so it has no row to name.
  EXPECT_TRUE(ev[2].chave.isNull());
}

// The month's partition is made when an event finds it missing (a database left unused for a
// while, a server clock set back), and next month's with it.
TEST_F(Trilha, a_missing_month_is_made_by_the_first_event_that_needs_it) {
  // Builds the name of the partition that holds an instant; one in March 2025 gives
  // auditoria.eventos_2025_03. The month is taken in UTC so that the server's time zone cannot
  // shift it near a month's end. `quando` is pasted in as an SQL expression, not bound as a value.
  const auto particao = [&](const QString& quando) {
    return scalar(QStringLiteral("select 'auditoria.eventos_' || to_char((%1) at time zone 'UTC', 'YYYY_MM')").arg(quando)).toString();
  };
  const QString atual = particao(QStringLiteral("now()"));
  const QString proxima = particao(QStringLiteral("now() + interval '1 month'"));
  // Both months go, so the next event finds neither its own partition nor the following one.
  sql(QStringLiteral("drop table %1").arg(atual));
  sql(QStringLiteral("drop table %1").arg(proxima));
  // The program's role, which may not make tables, gets them made all the same.
  test::PapelDoPrograma papel;
  // The connection is opened for this one statement and writes as the program's role, while the
  // test goes on checking with its own session.
  papel.conecta(*database)->exec(QStringLiteral("insert into cargo (nome) values ('A')"));
  EXPECT_EQ(eventos().size(), 1);
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(atual)).toInt(), 1);
  // to_regclass gives null for a name that does not exist, where a plain query on the table would
  // fail with an error.
  EXPECT_TRUE(scalar(QStringLiteral("select to_regclass(:p) is not null"), {{"p", Param::text(proxima)}}).toBool());
  // Reads find it the same way.
  sql(QStringLiteral("drop table %1").arg(proxima));
  sql(QStringLiteral("alter table auditoria.eventos detach partition %1").arg(atual));
  sql(QStringLiteral("drop table %1").arg(atual));
  // No table is written here, so the partition has to be made by the function itself and not by a
  // trigger.
  papel.conecta(*database)->exec(QStringLiteral("select auditoria.registra_leitura('relatorio_impresso', null)"));
  // Only the read is counted; the event of the insert went with the table dropped just before.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(atual)).toInt(), 1);
}

// What the program's login role may and may not do with the trail.
TEST_F(Trilha, the_programs_role_adds_events_only_through_the_triggers_and_registra_leitura) {
  test::PapelDoPrograma papel;
  // Two sessions are in play: `app` has the program's role, while servidor(), marca() and scalar()
  // keep using the test's own.
  auto app = papel.conecta(*database);
  const int sv = servidor();
  marca();
  const QString atual =
      scalar(QStringLiteral("select 'auditoria.eventos_' || to_char(now() at time zone 'UTC', 'YYYY_MM')")).toString();

  // Its writes are recorded under its name; it reads the trail through the view.
  comoEscrivao(QStringLiteral("5"), QStringLiteral("RH-05"),
               {QStringLiteral("update servidores set nome = 'MARIA C' where codigo = %1").arg(sv),
                QStringLiteral("insert into servidor_historico (idserv, texto) values (%1, 'nota')").arg(sv)},
               app.get());
  // Sent on its own after the commit, so it is recorded without a clerk, but still under the
  // program's role.
  app->exec(QStringLiteral("select auditoria.registra_leitura('registro_aberto', %1)").arg(sv));
  const QList<Evento> ev = eventos(app.get());
  // The changed name, the history note and the read.
  ASSERT_EQ(ev.size(), 3);
  for (const Evento& e : ev) EXPECT_EQ(e.papel, papel.nome());
  EXPECT_EQ(ev[2].acao, QStringLiteral("registro_aberto"));

  // Statements the program's role must be refused, with %1 standing for the current month's
  // partition. The partition is tried by name as well as through eventos because PostgreSQL checks
  // the rights of the table a statement names, so rights refused on the parent say nothing about
  // its partitions.
  const char* const recusados[] = {
      "select * from auditoria.eventos",
      "select * from %1",
      "select * from auditoria.trilha for update",
      "update auditoria.trilha set usuario = 1",
      "update auditoria.eventos set usuario = 1",
      "update %1 set usuario = 1",
      "delete from auditoria.trilha",
      "delete from auditoria.eventos",
      "delete from %1",
      "insert into auditoria.trilha (acao) values ('insert')",
      "insert into auditoria.eventos (acao) values ('insert')",
      "insert into %1 (acao) values ('insert')",
      "truncate auditoria.eventos",
      "truncate %1",
      "alter table auditoria.eventos detach partition %1",
      "drop table %1",
      "select auditoria.limpa_particoes(1)",
      "select auditoria.garante_particao(now() + interval '1 year')",
      "select setval('auditoria.eventos_id_seq', 1)",
      "create table auditoria.outra (i int)",
      // Nor may it stop the triggers or get around them.
      "alter table servidores disable trigger auditoria_registra",
      "alter table docs disable trigger auditoria_binarios",
      "drop trigger auditoria_registra on servidores",
      "set session_replication_role = replica",
      "truncate servidores",
      "create or replace function auditoria.registra_servidores() returns trigger language sql as 'select null'",
  };
  // replace() is used rather than arg() because many of these statements hold no %1.
  for (const char* comando : recusados) {
    const QString texto = QString::fromUtf8(comando).replace(QStringLiteral("%1"), atual);
    try {
      app->exec(texto);
      // Reached only when the statement ran; the failure is noted and the loop goes on, so one run
      // shows every statement that was accepted.
      ADD_FAILURE() << "accepted: " << texto.toStdString();
    } catch (const DbError& e) {
      // 42501 is PostgreSQL's insufficient_privilege. Asking for this very code keeps a statement
      // that fails for another reason, such as a misspelt name, from passing as a refusal.
      EXPECT_EQ(e.sqlState(), QStringLiteral("42501")) << texto.toStdString() << ": " << e.serverText().toStdString();
    }
  }
  // Still the three events from before: the refused statements neither added nor removed any.
  EXPECT_EQ(eventos().size(), 3);
  // Two triggers on each of the 11 recorded tables and three more make 25, all still enabled after
  // the attempts.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_trigger where tgname like 'auditoria%' and tgenabled = 'O'")).toInt(),
            11 * 2 + 3);
}

// Reads the program records: by kind, with what each needs; a document's read is about the
// document's servant.
TEST_F(Trilha, registra_leitura_records_a_read_with_its_details_and_refuses_bad_input) {
  test::PapelDoPrograma papel;
  auto app = papel.conecta(*database);
  const int sv = servidor();
  const int outro = servidor(QStringLiteral("JOAO"));
  // The document belongs to `sv`; `outro` is there to be named wrongly as its owner and to appear
  // in a report's list.
  const int doc = scalar(QStringLiteral("insert into docs (idsvr, nome) values (%1, 'RG') returning idgeral").arg(sv)).toInt();
  marca();

  struct Leitura {
    // The argument list as SQL text, pasted between the brackets of the call below.
    QString chamada;
    QString acao;
    QString tabela;
    QVariant chave;
    QVariant servidor;
  };
  // A read of a document takes its servant from the document: the third call gives no servant and
  // the fourth gives `outro`, and both must be recorded about `sv`. The two report reads are about
  // no table and no single servant, so their expected key and servant are null; the first of them
  // lists its servants in an array instead.
  const QList<Leitura> leituras = {
      {QStringLiteral("'registro_aberto', %1").arg(sv), QStringLiteral("registro_aberto"), QStringLiteral("servidores"), sv, sv},
      {QStringLiteral("'ficha_impressa', %1").arg(sv), QStringLiteral("ficha_impressa"), QStringLiteral("servidores"), sv, sv},
      {QStringLiteral("'documento_visualizado', null, %1").arg(doc), QStringLiteral("documento_visualizado"), QStringLiteral("docs"), doc, sv},
      {QStringLiteral("'documento_exportado', %1, %2, '{\"arquivo\": \"RG.pdf\"}'").arg(outro).arg(doc),
       QStringLiteral("documento_exportado"), QStringLiteral("docs"), doc, sv},
      {QStringLiteral("'documento_impresso', %1, %2").arg(sv).arg(doc), QStringLiteral("documento_impresso"), QStringLiteral("docs"), doc, sv},
      {QStringLiteral("'relatorio_impresso', null, null, '{\"relatorio\": 1, \"linhas\": 2, \"secretaria\": 3}', array[%1, %2]")
           .arg(sv)
           .arg(outro),
       QStringLiteral("relatorio_impresso"), QString(), QVariant(), QVariant()},
      {QStringLiteral("'relatorio_exportado', null, null, '{\"relatorio\": 3, \"linhas\": 0}'"), QStringLiteral("relatorio_exportado"),
       QString(), QVariant(), QVariant()},
  };
  // Each read gets its own transaction, because the clerk's setting ends with it and has to be set
  // again.
  for (const Leitura& l : leituras) {
    app->execScript(QStringLiteral("begin"));
    app->exec(QStringLiteral("select set_config('velorin.usuario', '9', true)"));
    // The function returns the id of the event it wrote, which must lie above the baseline.
    EXPECT_GT(app->exec(QStringLiteral("select auditoria.registra_leitura(%1)").arg(l.chamada)).value(0, 0).toLongLong(), inicio);
    app->execScript(QStringLiteral("commit"));
  }
  const QList<Evento> ev = eventos(app.get());
  ASSERT_EQ(ev.size(), leituras.size());
  for (int i = 0; i < ev.size(); ++i) {
    SCOPED_TRACE(leituras[i].chamada.toStdString());
    EXPECT_EQ(ev[i].acao, leituras[i].acao);
    // A null table name reads as an empty string, which compares equal to the QString() of the
    // report reads.
    EXPECT_EQ(ev[i].tabela, leituras[i].tabela);
    esperaIgual(ev[i].chave, leituras[i].chave);
    esperaIgual(ev[i].servidor, leituras[i].servidor);
    EXPECT_EQ(ev[i].usuario.toInt(), 9);
    EXPECT_TRUE(ev[i].dados.isEmpty());
  }
  EXPECT_EQ(ev[3].detalhes.value(QStringLiteral("arquivo")).toString(), QStringLiteral("RG.pdf"));
  // Index 5 is the printed report. It is also the one event the next query finds for `outro`,
  // through the array of servants, because the export called with his code was recorded about the
  // document's owner.
  EXPECT_EQ(ev[5].detalhes.value(QStringLiteral("linhas")).toInt(), 2);
  // Everything about one servant: his rows, his reads, and the lists that held him.
  EXPECT_EQ(app->exec(QStringLiteral("select count(*) from auditoria.trilha\n"
                                     "where id > :i and (servidor = :s or servidores @> array[:s])"),
                      {{QStringLiteral("I"), Param::integer(inicio)}, {QStringLiteral("S"), Param::integer(outro)}})
                .value(0, 0)
                .toInt(),
            1);

  // Each call breaks one rule: an unknown kind, a null kind, a servant missing, a document
  // missing, and details that are an array instead of an object.
  const struct {
    const char* chamada;
    const char* erro;
  } recusas[] = {
      {"'senha_vista', 1", "tipo de leitura desconhecido: senha_vista"},
      {"null, 1", "tipo de leitura desconhecido: nulo"},
      {"'registro_aberto', null", "a leitura registro_aberto precisa do código do servidor"},
      {"'documento_exportado', 1", "a leitura documento_exportado precisa do código do documento"},
      {"'relatorio_impresso', null, null, '[1, 2]'", "os detalhes de uma leitura são um objeto JSON"},
  };
  for (const auto& r : recusas) {
    try {
      app->exec(QStringLiteral("select auditoria.registra_leitura(%1)").arg(QString::fromUtf8(r.chamada)));
      ADD_FAILURE() << "accepted: " << r.chamada;
    } catch (const DbError& e) {
      // 22023 is PostgreSQL's invalid_parameter_value, so the refusal comes as bad input and not
      // as a missing right.
      EXPECT_EQ(e.sqlState(), QStringLiteral("22023")) << r.chamada;
      EXPECT_TRUE(e.serverText().contains(QString::fromUtf8(r.erro))) << e.serverText().toStdString();
    }
  }
  // The refused calls left no event behind.
  EXPECT_EQ(eventos().size(), leituras.size());
}

// The Auditoria screen's queries page newest first through the indexes, without sorting the
// period's events or reading them all.
TEST_F(Trilha, the_screens_queries_run_on_the_indexes) {
  // The rows below reach back 60000 seconds, or 16 hours and 40 minutes. On the first day of a
  // month that falls in the previous one, whose partition must exist because this insert goes
  // straight to the table.
  sql(QStringLiteral("select auditoria.garante_particao(now() - interval '1 month')"));
  // The remainders spread the 60000 events evenly: 30 for each servant code, 1200 for each clerk
  // and 20000 for each action. SQL arrays count from 1, hence 1 + g % 3.
  sql(QStringLiteral("insert into auditoria.eventos (quando, usuario, servidor, acao, tabela, chave)\n"
                     "select now() - make_interval(secs => g), g % 50, g % 2000, (array['insert', 'update', 'registro_aberto'])[1 + g % 3],\n"
                     "       'servidores', g % 2000\n"
                     "from generate_series(1, 60000) g"));
  // Gives the planner real figures about the new rows; without them its choice of plan would rest
  // on guesses.
  sql(QStringLiteral("analyze auditoria.eventos"));
  // Pages by position instead of by offset: a page starts just below a pair of time and id. This
  // first page uses the present and the largest bigint, so an event stamped exactly now() still
  // qualifies whatever its id. %1 takes the extra filter.
  const QString pagina = QStringLiteral(
      "select id, quando, usuario, acao, tabela, chave, servidor from auditoria.trilha\n"
      "where quando >= now() - interval '20 days' and quando < now() + interval '1 day' %1\n"
      "  and (quando, id) < (now(), 9223372036854775807)\n"
      "order by quando desc, id desc\n"
      "limit 100");
  for (const QString& filtro : {QString(), QStringLiteral("and servidor = 77"), QStringLiteral("and usuario = 3"),
                                QStringLiteral("and acao = 'registro_aberto'")}) {
    SCOPED_TRACE(filtro.toStdString());
    // Explain only plans the query; the plan comes back as one row per line and is joined for the
    // searches below.
    const auto r = sql(QStringLiteral("explain ") + pagina.arg(filtro));
    QString plano;
    for (int i = 0; i < r.rowCount(); ++i) plano += r.value(i, 0).toString() + QLatin1Char('\n');
    EXPECT_FALSE(plano.contains(QStringLiteral("Seq Scan"))) << plano.toStdString();
    // Shows that the plan does touch a partition, so the absence of a sequential scan means
    // something.
    EXPECT_TRUE(plano.contains(QStringLiteral("eventos_"))) << plano.toStdString();
    // The whole period is never sorted to find its newest events.
    if (filtro.isEmpty()) {
      // Asked only of the unfiltered page, where a sort would take in the whole period; with a
      // filter, sorting the few matching events is allowed. The text search also matches a Sort
      // Key line, so a plan that merges partitions by key fails as well.
      EXPECT_FALSE(plano.contains(QStringLiteral("Sort"))) << plano.toStdString();
    }
  }
}

// Retention: the whole months older than the window go, with what they held; the current
// month, next month and a month partly inside the window stay.
class Retencao : public Trilha {
 protected:
  // Makes the month `meses` months before the current one (UTC) and puts `n` events in it.
  void mes(int meses, int n) {
    // The first conversion to UTC finds the start of the month there, the second turns the result
    // back into an instant. In July 2025, mes(2, n) gives 4 May 2025 at 00:00 UTC, a day every
    // month has and one clear of the month's edges in any time zone.
    const QString quando = QStringLiteral("(date_trunc('month', now() at time zone 'UTC') - interval '%1 months'\n"
                                          " + interval '3 days') at time zone 'UTC'")
                               .arg(meses);
    // The insert goes straight to the table and not through a trigger, so the partition is made
    // first. With `n` at 0 it stays empty.
    sql(QStringLiteral("select auditoria.garante_particao(%1)").arg(quando));
    if (n > 0)
      sql(QStringLiteral("insert into auditoria.eventos (quando, acao) select %1, 'update' from generate_series(1, %2)")
              .arg(quando)
              .arg(n));
  }
  // The month as YYYY_MM, the ending of its partition's name. A negative number counts forward, so
  // nome(-1) is next month.
  QString nome(int meses) {
    return scalar(QStringLiteral("select to_char(date_trunc('month', now() at time zone 'UTC') - interval '%1 months', "
                                 "'YYYY_MM')")
                      .arg(meses))
        .toString();
  }
  // Reads the partitions attached to eventos from the catalog, without their schema. With YYYY_MM
  // at the end, sorting by name puts the oldest first.
  QStringList particoes() {
    const auto r = sql(QStringLiteral("select c.relname from pg_inherits i join pg_class c on c.oid = i.inhrelid\n"
                                      "where i.inhparent = 'auditoria.eventos'::regclass order by 1"));
    QStringList l;
    for (int i = 0; i < r.rowCount(); ++i) l.append(r.value(i, 0).toString());
    return l;
  }
};

TEST_F(Retencao, drops_only_the_whole_months_older_than_the_window) {
  // Each month gets as many events as its distance from now, so a count tells which month it came
  // from. Month 13 is left empty to show that a partition without events is dropped and reported
  // too.
  for (int m : {1, 11, 12, 13, 14, 30}) mes(m, m == 13 ? 0 : m);
  // The six made here, plus the current month and the next, which are there from the start.
  ASSERT_EQ(particoes().size(), 8);
  sql(QStringLiteral("insert into cargo (nome) values ('A')"));
  // Events of the current setup, the insert just above included. They must survive the purge, so
  // they are counted now and added to the expected total.
  const int atuais = scalar(QStringLiteral("select count(*) from auditoria.eventos where quando > now() - interval '1 day'")).toInt();

  // 12 months: the month 12 months back is partly inside the window; 13 and older are not.
  const auto removidos = admin::purgeAuditTrail(*session, 12);
  ASSERT_EQ(removidos.size(), 3);
  // The purge reports what it removed oldest first.
  const QList<int> antigos = {30, 14, 13};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(removidos[i].partition, QStringLiteral("auditoria.eventos_") + nome(antigos[i]));
    EXPECT_EQ(removidos[i].events, antigos[i] == 13 ? 0 : antigos[i]);
    // The month is reported as MM/YYYY: 2023_05 must come out as 05/2023.
    EXPECT_EQ(removidos[i].month, nome(antigos[i]).mid(5) + QLatin1Char('/') + nome(antigos[i]).left(4));
  }
  EXPECT_EQ(particoes(), (QStringList{QStringLiteral("eventos_") + nome(12), QStringLiteral("eventos_") + nome(11),
                                      QStringLiteral("eventos_") + nome(1), QStringLiteral("eventos_") + nome(0),
                                      QStringLiteral("eventos_") + nome(-1)}));
  // The months kept hold 12, 11 and 1 events, besides those of today.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.eventos")).toInt(), 12 + 11 + 1 + atuais);
  // A second run has nothing left to drop and returns an empty list rather than failing.
  EXPECT_TRUE(admin::purgeAuditTrail(*session, 12).isEmpty());

  // One month: last month is partly inside; this month and the next are never dropped.
  const auto ultimo = admin::purgeAuditTrail(*session, 1);
  // With a window of one month, months 12 and 11 go and last month stays.
  ASSERT_EQ(ultimo.size(), 2);
  EXPECT_EQ(particoes(), (QStringList{QStringLiteral("eventos_") + nome(1), QStringLiteral("eventos_") + nome(0),
                                      QStringLiteral("eventos_") + nome(-1)}));
  // A window of zero months is refused as a bad argument.
  EXPECT_THROW(admin::purgeAuditTrail(*session, 0), std::invalid_argument);
}

// A dropped month locks the events: behind a reader that keeps them open, the purge gives up
// with nothing removed instead of holding up every write queued behind it.
TEST_F(Retencao, gives_up_behind_a_long_reader_and_removes_nothing) {
  mes(30, 2);
  auto leitor = database->connect();
  // Inside a transaction a query keeps its lock on the tables it read until the end, so this one
  // goes on blocking the drop after its rows have arrived.
  leitor->execScript(QStringLiteral("begin"));
  leitor->exec(QStringLiteral("select count(*) from auditoria.trilha"));
  try {
    admin::purgeAuditTrail(*session, 12);
    ADD_FAILURE() << "dropped under a reader";
  } catch (const DbError& e) {
    // The whole text is compared because this is the message that tells the user nothing was
    // removed and to try again later.
    EXPECT_EQ(e.serverText(), QStringLiteral("a trilha de auditoria está em uso por uma consulta ou gravação demorada; "
                                             "nada foi removido: tente de novo mais tarde"));
  }
  leitor->execScript(QStringLiteral("rollback"));
  EXPECT_TRUE(particoes().contains(QStringLiteral("eventos_") + nome(30)));
  // With the reader gone the same call drops the one old month, which also shows that the session
  // still works after the failed attempt.
  EXPECT_EQ(admin::purgeAuditTrail(*session, 12).size(), 1);
}

// The command: the months from --meses, else from Velorin.ini beside the tool, else 60.
TEST_F(Retencao, the_command_takes_the_months_from_its_option_or_the_settings_file) {
  // The months sit on both sides of the limits tried below, 23, 24 and 60, with one event in each
  // so that linha() can assume one.
  for (int m : {23, 24, 25, 59, 60, 61}) mes(m, 1);
  const auto& cluster = test::TestCluster::get();
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QString tool = pasta.filePath(QStringLiteral("velorin-admin"));
  // The tool looks for Velorin.ini in its own folder, so it is copied to a temporary one where the
  // test decides whether that file exists and what it holds.
  ASSERT_TRUE(QFile::copy(QStringLiteral(VELORIN_ADMIN_PATH), tool));
  const QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                               .arg(cluster.host)
                               .arg(cluster.port)
                               .arg(cluster.user, database->name());
  // Runs the tool once and returns what it printed, with the exit code in `codigo`. A null `ini`
  // means no settings file, so one left by an earlier run is removed.
  const auto rodar = [&](const QByteArray& ini, const QStringList& opcoes, int* codigo) {
    QFile f(pasta.filePath(QStringLiteral("Velorin.ini")));
    if (ini.isNull()) {
      f.remove();
    } else {
      EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(ini);
      f.close();
    }
    QProcess p;
    p.start(tool, QStringList{QStringLiteral("--conninfo"), conninfo, QStringLiteral("auditoria-limpar")} + opcoes);
    EXPECT_TRUE(p.waitForFinished(60000));
    *codigo = p.exitCode();
    // Both outputs are joined, so one exact comparison also shows that nothing else was printed on
    // either.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  };
  // The line expected for a removed month, for example "removido o mês 05/2020
  // (auditoria.eventos_2020_05, 1 evento)".
  const auto linha = [&](int m) {
    return QStringLiteral("removido o mês %1/%2 (auditoria.eventos_%3, 1 evento)\n")
        .arg(nome(m).mid(5), nome(m).left(4), nome(m));
  };
  // Starts at a value that is neither success nor set by the tool, so the 0 checked below has to
  // come from a run.
  int codigo = -1;
  // No settings file: 60 months.
  EXPECT_EQ(rodar(QByteArray(), {}, &codigo), linha(61));
  EXPECT_EQ(codigo, 0);
  // An empty value counts as none and gives the default of 60. Month 61 is already gone and month
  // 60 is partly inside the window, so nothing is left to remove.
  EXPECT_EQ(rodar("[Auditoria]\nMesesRetencao=\n", {}, &codigo),
            QStringLiteral("nenhum mês de eventos com mais de 60 meses; nada foi removido\n"));
  // The space before 24 is accepted and the other section ignored. Month 24 itself is partly
  // inside the window and stays.
  EXPECT_EQ(rodar("[Sessao]\nHost=x\n[Auditoria]\nMesesRetencao= 24\n", {}, &codigo), linha(60) + linha(59) + linha(25));
  // The option wins over the file: with the file's 24 nothing more would go, with 23 month 24
  // does.
  EXPECT_EQ(rodar("[Auditoria]\nMesesRetencao=24\n", {QStringLiteral("--meses"), QStringLiteral("23")}, &codigo), linha(24));
  EXPECT_EQ(codigo, 0);

  const QString arquivo = pasta.filePath(QStringLiteral("Velorin.ini"));
  // Just below and just above the range of 1 to 1200, a word, a negative number and a fraction.
  // The message names the file by its full path, so the path is part of the comparison.
  for (const QByteArray& valor : {QByteArray("0"), QByteArray("1201"), QByteArray("doze"), QByteArray("-3"), QByteArray("1.5")}) {
    EXPECT_EQ(rodar("[Auditoria]\nMesesRetencao=" + valor + "\n", {}, &codigo),
              QStringLiteral("velorin-admin: O valor \"%1\" de MesesRetencao em [Auditoria] do arquivo %2 é inválido: "
                             "informe um número inteiro de meses, de 1 a 1200.\n")
                  .arg(QString::fromUtf8(valor), arquivo));
    EXPECT_NE(codigo, 0);
  }
  // The same range holds for the option, but the message names the option and no file.
  for (const QString& valor : {QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("99999")}) {
    EXPECT_EQ(rodar(QByteArray(), {QStringLiteral("--meses"), valor}, &codigo),
              QStringLiteral("velorin-admin: --meses precisa de um número inteiro de meses, de 1 a 1200\n"));
    EXPECT_NE(codigo, 0);
  }
  // Only month 23 is left beyond 22 months. The runs with a bad value therefore removed nothing,
  // since dropping it would have made this 0.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.eventos where quando < now() - interval '22 months'")).toInt(), 1);
}

}  // namespace
