-- The program's role and the audit trail: who changed and who read a servant's data, kept on the
-- server where no client path can skip it. init runs this on a new database and upgrade on an
-- existing one; run again, it changes nothing. It needs a superuser: it creates roles and puts
-- triggers on the tables.

-- Run again, "already exists" notices would only say so.
set local client_min_messages = warning;

-- velorin_auditoria owns the trail and cannot log in. velorin_app is the group of the program's
-- login roles (GRANT velorin_app TO <login role>): the tables' rights, recording reads, reading
-- the trail. Roles belong to the whole server: another database's init may have made them.
do $$
declare
  papel text;
begin
  foreach papel in array array['velorin_auditoria', 'velorin_app'] loop
    if not exists (select from pg_roles where rolname = papel) then
      begin
        execute format('create role %I nologin', papel);
      exception when duplicate_object or unique_violation then
        null;
      end;
    elsif exists (select from pg_roles where rolname = papel and rolcanlogin) then
      execute format('alter role %I nologin', papel);
    end if;
  end loop;
end
$$;

-- What the program may do on the registry's tables: no TRUNCATE, no triggers, no ownership.
grant select, insert, update, delete on secretaria, setor, cargo, tipo_docs, servidores, docs, servidor_historico,
  acessos to velorin_app;
-- Report rows are read and replaced, never deleted.
grant select, insert, update on relatorios to velorin_app;
grant select on empresa, municipios to velorin_app;
grant usage on sequence secretaria_codigo_seq, setor_codigo_seq, cargo_codigo_seq, tipo_docs_codigo_seq,
  servidores_codigo_seq, docs_idgeral_seq, servidor_historico_codigo_seq, acessos_codigo_seq to velorin_app;
-- A read of a document is recorded against the document's servant.
grant select (idgeral, idsvr) on docs to velorin_auditoria;

create schema if not exists auditoria authorization velorin_auditoria;
grant usage on schema auditoria to velorin_app;

-- From here to "reset role" everything belongs to the trail's owner.
set local role velorin_auditoria;

create sequence if not exists auditoria.eventos_id_seq as bigint;

-- One row per changed row (insert, update, delete; truncate for a whole table) and per read the
-- program records. Partitioned by the month of `quando` in UTC, one table a month
-- (auditoria.eventos_AAAA_MM), so that retention drops whole months.
create table if not exists auditoria.eventos (
  id bigint not null default nextval('auditoria.eventos_id_seq'),
  -- The start of the transaction on the server's clock: every event of one save carries the same instant.
  quando timestamptz not null default now(),
  -- The clerk (servidores.codigo) that the program sets per transaction in velorin.usuario; NULL: sem usuário.
  usuario integer default case when current_setting('velorin.usuario', true) ~ '^[0-9]{1,9}$'
                               then current_setting('velorin.usuario', true)::integer end,
  -- The workstation the program sets in velorin.estacao, else the connection's application name.
  estacao text default left(coalesce(nullif(current_setting('velorin.estacao', true), ''),
                                     nullif(current_setting('application_name'), '')), 100),
  endereco inet default inet_client_addr(),
  -- The database role that logged in.
  papel text not null default session_user,
  transacao xid8 default pg_current_xact_id(),
  tabela text,
  chave integer,
  -- The servant the row or the read is about; for a list, the servants it held.
  servidor integer,
  servidores integer[],
  -- insert, update, delete, truncate, or the kind of read (see registra_leitura).
  acao text not null,
  -- Changed columns: {"coluna": {"de": old, "para": new}}, a NULL side left out; a bytea as
  -- {"tamanho": n, "sha256": "…"}; senha only as "alterada".
  dados jsonb,
  -- A read's details: filters, row count.
  detalhes jsonb,
  primary key (quando, id)
) partition by range (quando);
alter sequence auditoria.eventos_id_seq owned by auditoria.eventos.id;

-- The Auditoria screen pages newest first by (quando, id), filtered by servant, clerk or kind;
-- the data-subject report takes everything about one servant, lists that held him included.
create index if not exists eventos_servidor_idx on auditoria.eventos (servidor, quando, id) where servidor is not null;
create index if not exists eventos_usuario_idx on auditoria.eventos (usuario, quando, id);
create index if not exists eventos_acao_idx on auditoria.eventos (acao, quando, id);
create index if not exists eventos_servidores_idx on auditoria.eventos using gin (servidores) where servidores is not null;

-- Makes the partition of the month (UTC) holding p_quando when it is missing; true when made.
-- The table is made apart and attached, which does not hold up concurrent events; creators
-- queue on the parent's lock.
create or replace function auditoria.garante_particao(p_quando timestamptz) returns boolean
language plpgsql security definer
set search_path = pg_catalog, pg_temp set timezone = 'UTC' set datestyle = 'ISO, YMD'
as $$
declare
  inicio timestamp := date_trunc('month', p_quando at time zone 'UTC');
  nome text := 'eventos_' || to_char(inicio, 'YYYY_MM');
begin
  lock table auditoria.eventos in share update exclusive mode;
  if exists (select from pg_class c join pg_namespace n on n.oid = c.relnamespace
             where n.nspname = 'auditoria' and c.relname = nome) then
    return false;
  end if;
  execute format('create table auditoria.%I (like auditoria.eventos including defaults)', nome);
  execute format('alter table auditoria.eventos attach partition auditoria.%I for values from (%L) to (%L)',
                 nome, inicio::timestamptz, (inicio + interval '1 month')::timestamptz);
  return true;
end
$$;

-- The month of p_quando and the next: events always find their month, made a month ahead.
create or replace function auditoria.garante_particoes(p_quando timestamptz) returns integer
language plpgsql security definer set search_path = pg_catalog, pg_temp
as $$
begin
  return auditoria.garante_particao(p_quando)::integer
       + auditoria.garante_particao(((p_quando at time zone 'UTC') + interval '1 month') at time zone 'UTC')::integer;
end
$$;

-- Records a read, which no trigger sees. p_tipo: registro_aberto and ficha_impressa (of
-- p_servidor), documento_visualizado, documento_exportado, documento_impresso (of p_documento,
-- recorded against the document's servant), relatorio_impresso, relatorio_exportado (p_detalhes:
-- the filters and the row count; p_servidores: the servants listed). The clerk and the
-- workstation come from the transaction's settings, as for changes. Returns the event's id.
create or replace function auditoria.registra_leitura(p_tipo text, p_servidor integer, p_documento integer default null,
                                                      p_detalhes jsonb default null, p_servidores integer[] default null)
returns bigint
language plpgsql security definer set search_path = pg_catalog, pg_temp
as $$
declare
  v_servidor integer := p_servidor;
  v_tabela text;
  v_chave integer;
  v_id bigint;
begin
  if p_tipo in ('registro_aberto', 'ficha_impressa') then
    if p_servidor is null then
      raise exception 'a leitura % precisa do código do servidor', p_tipo using errcode = '22023';
    end if;
    v_tabela := 'servidores';
    v_chave := p_servidor;
  elsif p_tipo in ('documento_visualizado', 'documento_exportado', 'documento_impresso') then
    if p_documento is null then
      raise exception 'a leitura % precisa do código do documento', p_tipo using errcode = '22023';
    end if;
    select d.idsvr into v_servidor from public.docs d where d.idgeral = p_documento;
    if not found then
      v_servidor := p_servidor;
    end if;
    v_tabela := 'docs';
    v_chave := p_documento;
  elsif p_tipo is distinct from 'relatorio_impresso' and p_tipo is distinct from 'relatorio_exportado' then
    raise exception 'tipo de leitura desconhecido: %', coalesce(left(p_tipo, 40), 'nulo') using errcode = '22023';
  end if;
  if p_detalhes is not null and jsonb_typeof(p_detalhes) <> 'object' then
    raise exception 'os detalhes de uma leitura são um objeto JSON' using errcode = '22023';
  end if;
  if to_regclass('auditoria.eventos_' || to_char(now() at time zone 'UTC', 'YYYY_MM')) is null then
    perform auditoria.garante_particoes(now());
  end if;
  insert into auditoria.eventos (tabela, chave, servidor, servidores, acao, detalhes)
  values (v_tabela, v_chave, v_servidor, p_servidores, p_tipo, p_detalhes)
  returning id into v_id;
  return v_id;
end
$$;

-- A TRUNCATE empties a table without row triggers: one event names it.
create or replace function auditoria.registra_truncate() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp
as $$
begin
  if to_regclass('auditoria.eventos_' || to_char(now() at time zone 'UTC', 'YYYY_MM')) is null then
    perform auditoria.garante_particoes(now());
  end if;
  insert into auditoria.eventos (tabela, acao) values (tg_table_name, 'truncate');
  return null;
end
$$;

-- One trigger function per table, written from the table's columns, so that a row's changes
-- are compared column by column without turning a bytea into text. Made again whenever this
-- script runs, after an upgrade has changed a table.
--
-- Comparing a bytea reads it whole, old and new (a photo, a PDF): an UPDATE compares them only
-- when the statement set one of them. The trigger auditoria_binarios, which fires only then and
-- just before auditoria_registra on the same row, marks the row in a setting of the transaction.
-- Setting the mark by hand only makes the comparison happen; it never hides a change.
do $gera$
declare
  t record;
  c record;
  ins text[];
  upd text[];
  upd_binarios text[];
  del text[];
  binarios integer;
  novo text;
  velho text;
  servidor_novo text;
  servidor_velho text;
  marca text;
  alteracao text;
  par text;
  blocos text[];
  -- jsonb_build_object takes at most 100 arguments: the columns go in groups of 45.
  partes constant integer := 45;
begin
  for t in
    select v.tabela, v.chave, v.servidor
    from (values ('secretaria', 'codigo', null), ('setor', 'codigo', null), ('cargo', 'codigo', null),
                 ('tipo_docs', 'codigo', null), ('servidores', 'codigo', 'codigo'), ('docs', 'idgeral', 'idsvr'),
                 ('servidor_historico', 'codigo', 'idserv'), ('acessos', 'codigo', 'idfunc'),
                 ('relatorios', 'codigo', null), ('empresa', 'codigo', null), ('municipios', 'codigo', null))
         as v(tabela, chave, servidor)
  loop
    ins := '{}';
    upd := '{}';
    upd_binarios := '{}';
    del := '{}';
    binarios := 0;
    for c in
      select a.attname as coluna, a.atttypid = 'bytea'::regtype as binario
      from pg_attribute a
      where a.attrelid = format('public.%I', t.tabela)::regclass and a.attnum > 0 and not a.attisdropped
      order by a.attnum
    loop
      if c.coluna = 'senha' then
        ins := ins || format('%L, case when new.%I is not null then to_jsonb(''alterada''::text) end', c.coluna, c.coluna);
        del := del || format('%L, case when old.%I is not null then to_jsonb(''alterada''::text) end', c.coluna, c.coluna);
        upd := upd || format('%L, case when new.%I is distinct from old.%I then to_jsonb(''alterada''::text) end',
                             c.coluna, c.coluna, c.coluna);
        continue;
      end if;
      if c.binario then
        binarios := binarios + 1;
        novo := format('case when new.%1$I is not null then jsonb_build_object(''tamanho'', length(new.%1$I), '
                       '''sha256'', encode(sha256(new.%1$I), ''hex'')) end', c.coluna);
        velho := format('case when old.%1$I is not null then jsonb_build_object(''tamanho'', length(old.%1$I), '
                        '''sha256'', encode(sha256(old.%1$I), ''hex'')) end', c.coluna);
      else
        novo := format('new.%I', c.coluna);
        velho := format('old.%I', c.coluna);
      end if;
      ins := ins || format('%L, case when new.%I is not null then jsonb_build_object(''para'', %s) end',
                           c.coluna, c.coluna, novo);
      del := del || format('%L, case when old.%I is not null then jsonb_build_object(''de'', %s) end',
                           c.coluna, c.coluna, velho);
      par := format('%L, case when new.%I is distinct from old.%I then jsonb_build_object(''de'', %s, ''para'', %s) end',
                    c.coluna, c.coluna, c.coluna, velho, novo);
      if c.binario then
        upd_binarios := upd_binarios || par;
      else
        upd := upd || par;
      end if;
    end loop;

    -- Each list of "key, value" pairs as one assignment to d: jsonb_build_object calls in groups,
    -- joined by ||, the null values left out.
    select array_agg(format('d := jsonb_strip_nulls(%s);',
                            (select string_agg(format('jsonb_build_object(%s)',
                                                      array_to_string(l.pares[i:i + partes - 1], ', ')),
                                               ' || ' order by i)
                             from generate_series(1, cardinality(l.pares), partes) i))
                     order by l.n)
    into blocos
    from (values (1, ins), (2, del), (3, upd), (4, upd || upd_binarios)) as l(n, pares);

    servidor_novo := case when t.servidor is null then 'null' else format('new.%I', t.servidor) end;
    servidor_velho := case when t.servidor is null then 'null' else format('old.%I', t.servidor) end;
    marca := format('%L || '':'' || new.%I', t.tabela, t.chave);
    if binarios = 0 then
      alteracao := blocos[3];
    else
      alteracao := format($a$if current_setting('velorin_auditoria.binarios', true) = %s then
      perform set_config('velorin_auditoria.binarios', '', true);
      %s
    else
      %s
    end if;$a$, marca, blocos[4], blocos[3]);
      execute format($f$
create or replace function auditoria.%1$I() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp
as $corpo$
begin
  perform set_config('velorin_auditoria.binarios', %2$s, true);
  return null;
end
$corpo$
$f$,
        'marca_' || t.tabela, marca);
    end if;
    execute format($f$
create or replace function auditoria.%1$I() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp
as $corpo$
declare
  d jsonb;
begin
  if tg_op = 'UPDATE' then
    %2$s
    if d = '{}' then
      return null;
    end if;
  elsif tg_op = 'INSERT' then
    %3$s
  else
    %4$s
  end if;
  if to_regclass('auditoria.eventos_' || to_char(now() at time zone 'UTC', 'YYYY_MM')) is null
     or to_regclass('auditoria.eventos_' || to_char((now() at time zone 'UTC') + interval '1 month', 'YYYY_MM')) is null then
    perform auditoria.garante_particoes(now());
  end if;
  if tg_op = 'DELETE' then
    insert into auditoria.eventos (tabela, chave, servidor, acao, dados)
    values (%5$L, old.%6$I, %7$s, 'delete', d);
  else
    insert into auditoria.eventos (tabela, chave, servidor, acao, dados)
    values (%5$L, new.%6$I, %8$s, lower(tg_op), d);
  end if;
  return null;
end
$corpo$
$f$,
      'registra_' || t.tabela, alteracao, blocos[1], blocos[2], t.tabela, t.chave, servidor_velho, servidor_novo);
  end loop;
end
$gera$;

-- What the Auditoria screen and the data-subject report read; the program's role reads the trail
-- only here and adds to it only through the triggers and registra_leitura.
create or replace view auditoria.trilha as
  select id, quando, usuario, estacao, endereco, papel, transacao, tabela, chave, servidor, servidores, acao, dados,
         detalhes
  from auditoria.eventos;

-- Drops the months whose every event is older than p_meses months (the current month and a
-- month partly inside the window stay); one row per month dropped. A dropped month locks the
-- events until the transaction ends: the months are counted first, and a wait behind a long
-- reader gives up after a few seconds rather than hold up every write queued behind it.
create or replace function auditoria.limpa_particoes(p_meses integer)
returns table (particao text, mes text, eventos bigint)
language plpgsql
set search_path = pg_catalog, pg_temp set timezone = 'UTC' set datestyle = 'ISO, YMD' set lock_timeout = '5s'
as $$
declare
  limite timestamptz;
  r record;
  m text[];
  antigas regclass[] := '{}';
  t regclass;
begin
  if p_meses is null or p_meses < 1 then
    raise exception 'o número de meses a guardar precisa ser 1 ou mais' using errcode = '22023';
  end if;
  limite := ((now() at time zone 'UTC') - make_interval(months => p_meses)) at time zone 'UTC';
  for r in
    select c.oid::regclass as tabela, c.relname, pg_get_expr(c.relpartbound, c.oid) as limites
    from pg_inherits i join pg_class c on c.oid = i.inhrelid
    where i.inhparent = 'auditoria.eventos'::regclass
    order by c.relname
  loop
    m := regexp_match(r.limites, '^FOR VALUES FROM \(''([^'']+)''\) TO \(''([^'']+)''\)$');
    continue when m is null or m[2]::timestamptz > limite;
    particao := r.relname;
    mes := to_char(m[1]::timestamptz, 'MM/YYYY');
    execute format('select count(*) from %s', r.tabela) into eventos;
    antigas := antigas || r.tabela;
    return next;
  end loop;
  foreach t in array antigas loop
    execute format('drop table %s', t);
  end loop;
end
$$;

reset role;

-- Nothing of the trail runs for anyone but its owner, except what the program is given.
revoke all on all functions in schema auditoria from public;
grant execute on function auditoria.registra_leitura(text, integer, integer, jsonb, integer[]) to velorin_app;
grant select on auditoria.trilha to velorin_app;

-- Every table of the registry records its changes; the names order the triggers of one row.
do $$
declare
  tabela text;
  binarios text;
begin
  foreach tabela in array array['secretaria', 'setor', 'cargo', 'tipo_docs', 'servidores', 'docs',
                                'servidor_historico', 'acessos', 'relatorios', 'empresa', 'municipios'] loop
    select string_agg(quote_ident(a.attname), ', ' order by a.attnum) into binarios
    from pg_attribute a
    where a.attrelid = format('public.%I', tabela)::regclass and a.attnum > 0 and not a.attisdropped
      and a.atttypid = 'bytea'::regtype;
    if binarios is not null then
      execute format('create or replace trigger auditoria_binarios after update of %s on public.%I '
                     'for each row execute function auditoria.%I()', binarios, tabela, 'marca_' || tabela);
    end if;
    execute format('create or replace trigger auditoria_registra after insert or update or delete on public.%I '
                   'for each row execute function auditoria.%I()', tabela, 'registra_' || tabela);
    execute format('create or replace trigger auditoria_truncate after truncate on public.%I '
                   'for each statement execute function auditoria.registra_truncate()', tabela);
  end loop;
end
$$;

-- This month's and next month's partitions; later months are made as events reach them.
select auditoria.garante_particoes(now());
