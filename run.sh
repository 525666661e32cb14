#!/usr/bin/env bash
# Sets up everything Velorin needs on this machine and starts it on a local database:
# packages, a Release build, a PostgreSQL 15 cluster on 127.0.0.1:9980 (created on first use),
# the schema, demonstration data and a first administrator, Velorin.ini, and the program.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib.sh

PORT=9980
DBNAME=velorin
BUILD=build/release

ensure_packages "${VELORIN_PACKAGES[@]}"
log "compilando (Release)…"
build_dir_cmake "$BUILD" Release -DVELORIN_TESTS=OFF -DVELORIN_BENCH=OFF
ADMIN=$PWD/$BUILD/tools/velorin-admin/velorin-admin
PROGRAM=$PWD/$BUILD/src/app/velorin

product_dir=${XDG_DATA_HOME:-$HOME/.local/share}/Velorin
mkdir -p "$product_dir"
pgpass=$HOME/.pgpass
new_cluster=0

# A line of ~/.pgpass for this cluster, created with a generated password on first use.
set_pgpass() {
  local password=$1 tmp
  touch "$pgpass"; chmod 600 "$pgpass"
  tmp=$(mktemp "$HOME/.pgpass.XXXXXX"); chmod 600 "$tmp"
  grep -v "^127\.0\.0\.1:$PORT:" "$pgpass" >"$tmp" || true
  printf '127.0.0.1:%s:*:postgres:%s\n' "$PORT" "$password" >>"$tmp"
  mv "$tmp" "$pgpass"
}

# Random upper-case letters and digits (the program's password boxes type upper case).
generate_password() {
  local chars
  chars=$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Z0-9')
  printf '%s' "${chars:0:${1:-16}}"
}

cluster_running() {
  if [ "$(id -u)" -eq 0 ]; then
    pg_lsclusters -h 2>/dev/null | awk -v p="$PORT" '$1=="15" && $2=="velorin" && $4=="online"' | grep -q .
  else
    "$PG_BINDIR/pg_ctl" -D "$product_dir/pgdata" status >/dev/null 2>&1
  fi
}

cluster_exists() {
  if [ "$(id -u)" -eq 0 ]; then pg_lsclusters -h 2>/dev/null | awk '$1=="15" && $2=="velorin"' | grep -q .
  else [ -f "$product_dir/pgdata/PG_VERSION" ]
  fi
}

if ! cluster_exists; then
  port_in_use "$PORT" && die "a porta $PORT já está em uso por outro programa; libere-a e rode ./run.sh de novo"
  password=$(generate_password)
  pwfile=$(mktemp); chmod 600 "$pwfile"; printf '%s\n' "$password" >"$pwfile"
  log "criando o cluster PostgreSQL em 127.0.0.1:$PORT…"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$pwfile"
    pg_createcluster -p "$PORT" --encoding=UTF8 --start-conf=manual 15 velorin -- --auth-local=peer --auth-host=scram-sha-256 --pwfile="$pwfile" >/dev/null
    printf "listen_addresses = '127.0.0.1'\n" >/etc/postgresql/15/velorin/conf.d/velorin.conf
  else
    "$PG_BINDIR/initdb" -D "$product_dir/pgdata" -U postgres --auth=scram-sha-256 --pwfile="$pwfile" -E UTF8 >/dev/null
    mkdir -p "$product_dir/run"
    cat >>"$product_dir/pgdata/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $PORT
unix_socket_directories = '$product_dir/run'
CONF
  fi
  rm -f "$pwfile"
  set_pgpass "$password"
  new_cluster=1
fi

if ! cluster_running; then
  port_in_use "$PORT" && die "a porta $PORT já está em uso por outro programa; o cluster do Velorin não pode iniciar"
  if [ "$(id -u)" -eq 0 ]; then pg_ctlcluster 15 velorin start
  else "$PG_BINDIR/pg_ctl" -D "$product_dir/pgdata" -l "$product_dir/postgresql.log" -w start >/dev/null
  fi
fi

conn="host=127.0.0.1 port=$PORT user=postgres dbname=$DBNAME"
if ! psql "host=127.0.0.1 port=$PORT user=postgres dbname=postgres" -Atc "select 1 from pg_database where datname='$DBNAME'" | grep -q 1; then
  createdb -h 127.0.0.1 -p "$PORT" -U postgres "$DBNAME"
  "$ADMIN" --conninfo "$conn" init
  "$ADMIN" --conninfo "$conn" demo
  admin_password=$(generate_password 10)
  admin_code=$(printf '%s\n' "$admin_password" | "$ADMIN" --conninfo "$conn" create-admin "Administrador" | tail -n 1)
  cat <<MSG

  Primeiro administrador criado (anote: a senha não será mostrada de novo)
    código: $admin_code
    senha:  $admin_password

MSG
else
  # A database of an earlier version is brought to this one; a current one is left as it is.
  "$ADMIN" --conninfo "$conn" upgrade >/dev/null
fi

ini="$(dirname "$PROGRAM")/Velorin.ini"
if [ ! -f "$ini" ]; then
  cat >"$ini" <<INI
[Sessao]
Host=127.0.0.1
Port=$PORT
Database=$DBNAME
User=postgres
SslMode=prefer

[Suporte]
Endereco=
Sha256=
Telefone=

[Conexao]
SenhaPadrao=

[CEP]
Endereco=https://viacep.com.br/ws/%1/json/
INI
fi

log "iniciando o Velorin…"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$PROGRAM"
else
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$PROGRAM"
fi
