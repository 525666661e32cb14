-- The schema as version 1 of velorin-admin init created it (before the audit trail and docs.validade): the upgrade tests start from it.
-- Keys are assigned by the database; references refuse to delete a row still in use.

create extension if not exists pg_trgm;

create table secretaria (
  codigo serial primary key,
  nome varchar(200),
  data date,
  hora time
);

create table setor (
  codigo serial primary key,
  nome varchar(200),
  data date,
  hora time
);

create table cargo (
  codigo serial primary key,
  nome varchar(80),
  data date,
  hora time
);

create table tipo_docs (
  codigo serial primary key,
  nome varchar(200),
  data date,
  hora time
);

create table servidores (
  codigo serial primary key,
  idcargo integer references cargo (codigo),
  idsetor integer references setor (codigo),
  idsecr integer references secretaria (codigo),
  idsecr_atuacao integer references secretaria (codigo),
  nome varchar(100),
  apelido varchar(30),
  rgie varchar(25),
  cnpjcpf varchar(20),
  ctps varchar(25),
  cnh varchar(30),
  imagem bytea,
  mae varchar(200),
  pai varchar(200),
  naturalde varchar(60),
  nascidoem varchar(60),
  escolaridade varchar(60),
  titulo_elei varchar(20),
  zona_vota varchar(20),
  "seção_vota" varchar(20),
  conta_agencia varchar(10),
  conta_numero varchar(20),
  banco varchar(40),
  salario numeric(15,2),
  comissao numeric(15,2),
  datanasc date,
  dataadmissao timestamp,
  datademissao timestamp,
  adportaria varchar(30),
  deportaria varchar(30),
  adcontrato varchar(30),
  admatricula varchar(30),
  cep varchar(9),
  endereco varchar(150),
  numero varchar(20),
  bairro varchar(50),
  cidade varchar(50),
  uf varchar(2),
  fone1 varchar(30),
  fone2 varchar(30),
  email1 varchar(150),
  email2 varchar(150),
  senha varchar(60),
  venci date,
  observacao varchar(200),
  inativo integer,
  data_cad date,
  estadocivil varchar(30),
  dth_alter timestamp,
  efetivo_simnao varchar(1),
  sexo varchar(40),
  pispasep varchar(30),
  idtipo_servidor varchar(1)
);

create table docs (
  idgeral serial primary key,
  idsvr integer not null references servidores (codigo),
  nome varchar(200),
  doc bytea,
  data date default current_date,
  hora time default localtime,
  ext varchar(4),
  idtipo integer references tipo_docs (codigo),
  n_corredor varchar(20),
  n_pasta varchar(20),
  n_prateleira varchar(20)
);

create table servidor_historico (
  codigo serial primary key,
  idserv integer not null references servidores (codigo),
  texto text,
  data date default current_date,
  hora time
);

create table acessos (
  codigo serial primary key,
  idfunc integer not null references servidores (codigo),
  idform varchar(40),
  abrir boolean,
  novo boolean,
  alterar boolean,
  excluir boolean,
  cancelar boolean,
  permissoes boolean,
  consulta boolean,
  relatorio boolean
);

create table relatorios (
  codigo integer primary key,
  arquivo bytea
);

-- Kept for the company data and the municipalities; no screen reads them.
create table empresa (
  codigo serial primary key,
  nome varchar(200),
  fantasia varchar(200),
  cnpj varchar(20),
  ie varchar(25),
  endereco varchar(150),
  numero varchar(20),
  bairro varchar(50),
  cidade varchar(50),
  uf varchar(2),
  cep varchar(9),
  fone varchar(30),
  email varchar(150)
);

create table municipios (
  codigo serial primary key,
  nome varchar(100),
  uf varchar(2),
  ibge varchar(7)
);

-- References: every foreign key column is indexed, so deletes and joins stay fast.
create index servidores_idcargo_idx on servidores (idcargo);
create index servidores_idsetor_idx on servidores (idsetor);
create index servidores_idsecr_idx on servidores (idsecr);
create index servidores_idsecr_atuacao_idx on servidores (idsecr_atuacao);
create index docs_idsvr_idx on docs (idsvr);
create index docs_idtipo_idx on docs (idtipo);
create index servidor_historico_idserv_idx on servidor_historico (idserv);
create index acessos_idfunc_idform_idx on acessos (idfunc, idform);

-- Name searches use LIKE/ILIKE with leading wildcards: trigram indexes serve them.
create index servidores_nome_trgm_idx on servidores using gin (nome gin_trgm_ops);
create index docs_nome_trgm_idx on docs using gin (nome gin_trgm_ops);
create index secretaria_nome_trgm_idx on secretaria using gin (nome gin_trgm_ops);
create index setor_nome_trgm_idx on setor using gin (nome gin_trgm_ops);
create index cargo_nome_trgm_idx on cargo using gin (nome gin_trgm_ops);
create index tipo_docs_nome_trgm_idx on tipo_docs using gin (nome gin_trgm_ops);
-- Birthday lists select by month and day of birth.
create index servidores_niver_idx on servidores ((extract(month from datanasc)), (extract(day from datanasc)));
