#!/usr/bin/env bash
# Throwaway PostgreSQL servers of a test's own, each in DIR/NAME (pg, run, pg.log), small and
# tuned for speed over durability, run by the server's user (postgres when the test is root).
#   servidores_proprios.sh tls DIR        a server with TLS on (certificates in DIR/certs, see
#                                         make_test_certificates) where role velorin (password
#                                         velorin-tls) logs in by password and role velorin_cert by
#                                         its client certificate, both over TLS only; prints the port
#   servidores_proprios.sh primario DIR   a primary with the schema in database velorin; prints the port
#   servidores_proprios.sh reserva DIR    a streaming standby of the primary (pg_basebackup -R);
#                                         prints the port
#   servidores_proprios.sh parar DIR NAME stops one server (tls, primario, reserva)
#   servidores_proprios.sh promover DIR   promotes the standby and waits until it accepts writes
#   servidores_proprios.sh failover DIR   stops the primary and promotes the standby, at once
#   servidores_proprios.sh fim DIR        stops every server
# The local socket of a server is DIR/NAME/run; there every role logs in without a password.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib.sh"

cmd=$1 dir=$2

ctl() {  # ctl NAME pg_ctl-arguments…
  local name=$1; shift
  as_server_user "$PG_BINDIR/pg_ctl" -D "$dir/$name/pg" -l "$dir/$name/pg.log" -w "$@" >/dev/null
}

psql_local() {  # psql_local NAME PORT DATABASE SQL
  "$PG_BINDIR/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/$1/run" -p "$2" -U postgres -d "$3" -c "$4" >/dev/null
}

# new_cluster NAME: initdb and the settings every server here shares.
new_cluster() {
  local d=$dir/$1
  mkdir -p "$d/pg" "$d/run"
  [ "$(id -u)" -eq 0 ] && chown -R postgres: "$d"
  as_server_user "$PG_BINDIR/initdb" -D "$d/pg" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
  cat >>"$d/pg/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$d/run'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 30
shared_buffers = 16MB
CONF
}

# start NAME: on a free port below the ephemeral range, tried again with another one when it is
# taken between the check and the bind; prints the port.
start() {
  local name=$1 port attempt
  for attempt in 1 2 3; do
    port=$(free_port 10000 19999)
    if ctl "$name" -o "-p $port" start; then
      echo "$port" >"$dir/$name/port"
      echo "$port"
      return 0
    fi
  done
  cat "$dir/$name/pg.log" >&2
  return 1
}

port_of() { cat "$dir/$1/port"; }

mkdir -p "$dir"
chmod 755 "$dir"
case "$cmd" in
  tls)
    make_test_certificates "$dir/certs"
    chmod 755 "$dir/certs"
    new_cluster tls
    # The server's key belongs to its user, who alone may read it.
    cp "$dir/certs/server.key" "$dir/tls/pg/server.key"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/tls/pg/server.key"
    cat >>"$dir/tls/pg/postgresql.conf" <<CONF
ssl = on
ssl_cert_file = '$dir/certs/server.crt'
ssl_key_file = '$dir/tls/pg/server.key'
ssl_ca_file = '$dir/certs/ca.crt'
CONF
    cat >"$dir/tls/pg/pg_hba.conf" <<HBA
local all all trust
hostssl all velorin_cert 127.0.0.1/32 cert
hostssl all velorin 127.0.0.1/32 scram-sha-256
HBA
    port=$(start tls)
    psql_local tls "$port" postgres "create role velorin login password 'velorin-tls'; create role velorin_cert login"
    echo "$port"
    ;;
  primario)
    new_cluster primario
    port=$(start primario)
    psql_local primario "$port" postgres "create database velorin"
    "$PG_BINDIR/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/primario/run" -p "$port" -U postgres -d velorin \
      -f "$here/../../db/schema.sql" >/dev/null
    echo "$port"
    ;;
  reserva)
    mkdir -p "$dir/reserva/pg" "$dir/reserva/run"
    chmod 700 "$dir/reserva/pg"
    [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir/reserva"
    as_server_user "$PG_BINDIR/pg_basebackup" -h 127.0.0.1 -p "$(port_of primario)" -U postgres \
      -D "$dir/reserva/pg" -R -X stream -c fast
    # The copied settings name the primary's socket; the standby has its own.
    echo "unix_socket_directories = '$dir/reserva/run'" >>"$dir/reserva/pg/postgresql.conf"
    start reserva
    ;;
  parar)
    [ -d "$dir/$3/pg" ] && ctl "$3" -m fast stop
    ;;
  promover)
    ctl reserva promote
    ;;
  failover)
    ctl primario -m fast stop
    ctl reserva promote
    ;;
  fim)
    for name in tls primario reserva; do
      [ -d "$dir/$name/pg" ] && as_server_user "$PG_BINDIR/pg_ctl" -D "$dir/$name/pg" -m immediate stop \
        >/dev/null 2>&1 || true
    done
    ;;
  *) exit 2 ;;
esac
