-- The schema version: one row per version applied, by init (the version it creates) or by
-- upgrade (each version it brings the database to). A database without this table is of
-- version 1, the first, made before the table existed.
create table if not exists velorin_versao (
  versao integer primary key,
  aplicada_em timestamptz not null default now()
);
grant select on velorin_versao to velorin_app;
