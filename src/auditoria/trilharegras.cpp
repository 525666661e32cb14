/*
 * Writes the SQL of the audit trail, one page of events or the full report on one servant, and
 * keeps the list of event kinds. Nothing is run here: the caller receives lines of text and binds
 * the named parameters. The kinds come from one list that feeds the screen's choices, NomeAcao and
 * the SQL that names them, so a new kind is added there alone. Filter values travel as parameters,
 * while the pieces spliced into the text are column expressions, labels and the page size, which
 * come from the code.
 */
#include "auditoria/trilharegras.h"

namespace velorin::auditoria {

namespace {

// The period's days in the server's time zone: from the first day's midnight to the midnight
// after the last.
const QString kPeriodo = QStringLiteral("t.quando >= :DE::date and t.quando < :ATE::date + 1");

// One change as text: a file as its size, the password only as changed.
const QString kValor = QStringLiteral(
    "case when jsonb_typeof(%1) = 'object' then (%1->>'tamanho') || ' bytes' else coalesce(%1 #>> '{}', '') end");

// `dados` is an SQL expression, such as a column name, not a value. Each key becomes one piece,
// sorted by key and joined by "; ": {"nome": {"de": "Ana", "para": "Eva"}} gives "nome: Ana →
// Eva", and a key whose value is not an object gives "key: value". A missing side shows as empty
// text, and a null column as an empty string. The three texts go in with a single arg call, so a
// percent sign inside one is not taken for a placeholder.
QString alteracoes(const QString& dados) {
  const QString de = kValor.arg(QStringLiteral("e.value->'de'"));
  const QString para = kValor.arg(QStringLiteral("e.value->'para'"));
  return QStringLiteral(
             "coalesce((select string_agg(case when jsonb_typeof(e.value) = 'object' then e.key || ': ' || %2 || ' → ' || %3"
             " else e.key || ': ' || (e.value #>> '{}') end, '; ' order by e.key) from jsonb_each(%1) e), '')")
      .arg(dados, de, para);
}

// The kind's name shown, from the list the screen offers.
QString nomeDaAcao(const QString& coluna) {
  QString caso = QStringLiteral("case ") + coluna;
  for (const TipoEvento& t : TiposEvento())
    if (!t.acao.isEmpty())
      caso += QStringLiteral(" when '%1' then '%2'").arg(t.acao, QString(t.nome).replace(u'\'', QStringLiteral("''")));
  return caso + QStringLiteral(" else ") + coluna + QStringLiteral(" end");
}

}  // namespace

// Built once and returned by reference, so callers may keep pointing at it. The order is that of
// the screen's box, where the first entry is the initial choice.
const std::vector<TipoEvento>& TiposEvento() {
  static const std::vector<TipoEvento> tipos{
      {QString(), QStringLiteral("Todos")},
      {QStringLiteral("insert"), QStringLiteral("Inclusão")},
      {QStringLiteral("update"), QStringLiteral("Alteração")},
      {QStringLiteral("delete"), QStringLiteral("Exclusão")},
      {QStringLiteral("registro_aberto"), QStringLiteral("Cadastro aberto")},
      {QStringLiteral("ficha_impressa"), QStringLiteral("Ficha impressa")},
      {QStringLiteral("documento_visualizado"), QStringLiteral("Documento visualizado")},
      {QStringLiteral("documento_exportado"), QStringLiteral("Documento exportado")},
      {QStringLiteral("documento_impresso"), QStringLiteral("Documento impresso")},
      {QStringLiteral("relatorio_impresso"), QStringLiteral("Relatório impresso")},
      {QStringLiteral("relatorio_exportado"), QStringLiteral("Relatório exportado")},
      {QStringLiteral("truncate"), QStringLiteral("Tabela esvaziada")},
  };
  return tipos;
}

QString NomeAcao(const QString& acao) {
  for (const TipoEvento& t : TiposEvento())
    if (!t.acao.isEmpty() && t.acao == acao) return t.nome;
  return acao;
}

Consulta SqlPaginaTrilha(const FiltroTrilha& filtro, const std::optional<InicioPagina>& depoisDe) {
  Consulta c;
  // quando_us is the event's time as whole microseconds since 1970, so 1.5 seconds after the epoch
  // is 1500000; as an integer it goes to the screen and back without rounding. The joins are left
  // joins so that an event without a user or servant, or whose servant row is gone, still appears.
  c.sql << QStringLiteral("select t.id, t.quando, (extract(epoch from t.quando) * 1000000)::bigint as quando_us, t.usuario, u.nome as nome_usuario, t.estacao, t.tabela, t.chave,")
        << QStringLiteral("  t.servidor, s.nome as nome_servidor, t.acao, %1 as tipo,").arg(nomeDaAcao(QStringLiteral("t.acao")))
        << QStringLiteral("  %1 as alteracoes,").arg(alteracoes(QStringLiteral("t.dados")))
        << QStringLiteral("  coalesce(t.detalhes::text, '') as detalhes")
        << QStringLiteral("from auditoria.trilha t")
        << QStringLiteral("left join servidores u on u.codigo = t.usuario")
        << QStringLiteral("left join servidores s on s.codigo = t.servidor")
        << QStringLiteral("where ") + kPeriodo;
  c.params.insert(QStringLiteral("DE"), db::Param::date(filtro.de));
  c.params.insert(QStringLiteral("ATE"), db::Param::date(filtro.ate));
  if (filtro.servidor) {
    // An event may concern one servant or carry a list of them, and either match counts. When the
    // list is null only the first test can succeed. The cast gives the parameter the type the
    // array needs.
    c.sql << QStringLiteral("  and (t.servidor = :SERVIDOR or t.servidores @> array[:SERVIDOR::integer])");
    c.params.insert(QStringLiteral("SERVIDOR"), db::Param::integer(*filtro.servidor));
  }
  if (filtro.usuario) {
    c.sql << QStringLiteral("  and t.usuario = :USUARIO");
    c.params.insert(QStringLiteral("USUARIO"), db::Param::integer(*filtro.usuario));
  }
  if (!filtro.acao.isEmpty()) {
    c.sql << QStringLiteral("  and t.acao = :ACAO");
    c.params.insert(QStringLiteral("ACAO"), db::Param::text(filtro.acao));
  }
  if (depoisDe) {
    // Compares time first and id second, in step with the order below. After a last row at time T
    // with id 40, the next page takes id 39 at T and whatever is earlier, but not 40 again or 41.
    // Events recorded meanwhile do not shift the pages, as they would with an offset.
    c.sql << QStringLiteral("  and (t.quando, t.id) < (timestamptz 'epoch' + :QUANDO * interval '1 microsecond', :ID)");
    c.params.insert(QStringLiteral("QUANDO"), db::Param::integer(depoisDe->quandoUs));
    c.params.insert(QStringLiteral("ID"), db::Param::integer(depoisDe->id));
  }
  // The id makes the order total; with the time alone, events of the same instant could be
  // repeated or lost between pages.
  c.sql << QStringLiteral("order by t.quando desc, t.id desc")
        << QStringLiteral("limit %1").arg(kEventosPorPagina);
  return c;
}

// Five selects joined by "union all", with the same five columns: section order, order within the
// section, section title, field and value. A new section must keep that shape and take the next
// number. The final "exists" empties the result for an unknown code, which could otherwise still
// match rows in the other tables. In section 5 the order is the negated id, so ids 7 and 9 sort as
// -9, -7 and the newest comes first.
QStringList SqlRelatorioTitular() {
  // Section 1 walks the table's columns in the catalogue and picks each value by name from the row
  // as JSON, so a column added later appears by itself; `senha` is left out by name and needs the
  // same care if renamed. `validade` is also read through JSON, which gives null instead of an
  // error where `docs` has no such column. In section 4 concat_ws skips nulls, so only the rights
  // granted are listed: abrir and novo give "abrir, novo".
  return {
      QStringLiteral("with titular as (select * from servidores where codigo = :SERVIDOR)"),
      QStringLiteral("select r.secao, r.campo, r.valor, (select nome from titular) as titular,"),
      QStringLiteral("  (select codigo from titular) as codigo"),
      QStringLiteral("from ("),
      // The stored fields, by the table's column order; the photo by its size.
      QStringLiteral("  select 1 as ordem, a.attnum::bigint as n,"),
      QStringLiteral("    '1. Dados cadastrais de ' || t.codigo || ' — ' || coalesce(t.nome, '') as secao, a.attname::text as campo,"),
      QStringLiteral("    case when a.attname = 'imagem' then (select case when imagem is null then '' else"
                     " 'foto de ' || length(imagem) || ' bytes' end from titular)"),
      QStringLiteral("    else coalesce(to_jsonb(t) ->> a.attname, '') end as valor"),
      QStringLiteral("  from titular t, pg_attribute a"),
      QStringLiteral("  where a.attrelid = 'servidores'::regclass and a.attnum > 0 and not a.attisdropped"
                     " and a.attname <> 'senha'"),
      QStringLiteral("  union all"),
      QStringLiteral("  select 2, d.idgeral, '2. Documentos arquivados', coalesce(td.nome, '') || ' — ' || coalesce(d.nome, ''),"),
      QStringLiteral("    'de ' || coalesce(to_char(d.data, 'DD/MM/YYYY'), '') || '; corredor ' || coalesce(d.n_corredor, '')"
                     " || ', pasta ' || coalesce(d.n_pasta, '') || ', prateleira ' || coalesce(d.n_prateleira, '')"),
      QStringLiteral("    || coalesce('; validade ' || to_char((to_jsonb(d) ->> 'validade')::date, 'DD/MM/YYYY'), '')"),
      QStringLiteral("  from docs d left join tipo_docs td on td.codigo = d.idtipo where d.idsvr = :SERVIDOR"),
      QStringLiteral("  union all"),
      QStringLiteral("  select 3, h.codigo, '3. Anotações', coalesce(to_char(h.data, 'DD/MM/YYYY'), '')"
                     " || coalesce(' ' || to_char(h.hora, 'HH24:MI'), ''), coalesce(h.texto, '')"),
      QStringLiteral("  from servidor_historico h where h.idserv = :SERVIDOR"),
      QStringLiteral("  union all"),
      QStringLiteral("  select 4, x.codigo, '4. Direitos de acesso', x.idform,"),
      QStringLiteral("    concat_ws(', ', case when x.abrir then 'abrir' end, case when x.novo then 'novo' end,"
                     " case when x.alterar then 'alterar' end, case when x.excluir then 'excluir' end,"
                     " case when x.cancelar then 'cancelar' end, case when x.permissoes then 'permissoes' end,"
                     " case when x.consulta then 'consulta' end, case when x.relatorio then 'relatorio' end)"),
      QStringLiteral("  from acessos x where x.idfunc = :SERVIDOR"),
      QStringLiteral("  union all"),
      QStringLiteral("  select 5, -e.id, '5. Registro de acessos e alterações',"),
      QStringLiteral("    to_char(e.quando, 'DD/MM/YYYY HH24:MI:SS') || ' — ' || coalesce(u.nome, 'sem usuário')"
                     " || coalesce(' (' || e.estacao || ')', ''),"),
      QStringLiteral("    %1 || coalesce(' ' || e.tabela, '') || coalesce(' ' || e.chave, '') || coalesce(': ' || nullif(%2, ''), '')"
                   " || coalesce(' ' || e.detalhes::text, '')")
        .arg(nomeDaAcao(QStringLiteral("e.acao")), alteracoes(QStringLiteral("e.dados"))),
      QStringLiteral("  from auditoria.trilha e left join servidores u on u.codigo = e.usuario"),
      QStringLiteral("  where e.servidor = :SERVIDOR or e.servidores @> array[:SERVIDOR::integer]"),
      QStringLiteral(") r"),
      QStringLiteral("where exists (select 1 from titular)"),
      QStringLiteral("order by r.ordem, r.n"),
  };
}

}  // namespace velorin::auditoria
