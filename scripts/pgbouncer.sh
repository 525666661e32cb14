#!/usr/bin/env bash
# A PgBouncer of its own in front of a PostgreSQL server, in transaction pooling mode, on a free
# loopback port, run by the server's user (postgres when run as root: PgBouncer refuses root).
#   scripts/pgbouncer.sh start DIR SERVER_PORT [options]   prints the port it listens on
#     --server-host HOST   the server's address (127.0.0.1)
#     --port PORT          listen on this port instead of a free one
#     --pool N             server connections at most, all databases together (50)
#     --max-clients N      client connections at most (2100)
#     --user NAME          the role clients log in as (postgres); its password is made up and
#                          kept in DIR/password, its SCRAM secret in DIR/userlist.txt, and a
#                          password-file line for it in DIR/pgpass (for PGPASSFILE)
#     --password TEXT      that password instead of a made-up one
#     --secret TEXT        the user's SCRAM secret as the server keeps it (pg_authid.rolpassword)
#                          for the user list, so that PgBouncer logs in to a server that asks
#                          for SCRAM with the client's own proof; --password then only goes to
#                          DIR/password and DIR/pgpass
#     --tls CERTDIR        clients must use TLS: CERTDIR/server.crt and server.key (see
#                          make_test_certificates), CERTDIR/ca.crt for clients that verify
#     --owner PID          stop PgBouncer once that process has ended
#   scripts/pgbouncer.sh stop DIR
#   scripts/pgbouncer.sh psql DIR [psql arguments…]          psql through it, with its password
#   scripts/pgbouncer.sh admin DIR COMMAND                   a command on its admin console
#                                                           (SHOW POOLS, RECONNECT, KILL db…)
# DIR holds pgbouncer.ini, userlist.txt, pgbouncer.log, pgbouncer.pid and port.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

PGBOUNCER=${PGBOUNCER:-/usr/sbin/pgbouncer}

usage() { die "uso: $0 start DIR SERVER_PORT [opções] | stop DIR | psql DIR [args] | admin DIR COMANDO"; }

# A SCRAM-SHA-256 secret of a password, in the form pg_authid and PgBouncer's auth_file keep.
scram_secret() {
  /usr/bin/python3 - "$1" <<'PY'
import base64, hashlib, hmac, os, sys
password = sys.argv[1].encode()
salt, rounds = os.urandom(16), 4096
salted = hashlib.pbkdf2_hmac("sha256", password, salt, rounds)
client = hmac.new(salted, b"Client Key", "sha256").digest()
server = hmac.new(salted, b"Server Key", "sha256").digest()
b64 = lambda b: base64.b64encode(b).decode()
print(f"SCRAM-SHA-256${rounds}:{b64(salt)}${b64(hashlib.sha256(client).digest())}:{b64(server)}")
PY
}

pid_of() { [ -s "$1/pgbouncer.pid" ] && cat "$1/pgbouncer.pid"; }

running() {
  local pid
  pid=$(pid_of "$1") || return 1
  [ -d "/proc/$pid" ]
}

stop() {
  local dir=$1 pid i
  # The watcher of the owner, unless it is the one stopping.
  if [ -s "$dir/reaper.pid" ]; then
    [ "$(cat "$dir/reaper.pid")" = $$ ] || kill "$(cat "$dir/reaper.pid")" 2>/dev/null || true
    rm -f "$dir/reaper.pid"
  fi
  pid=$(pid_of "$dir") || return 0
  # SIGTERM: immediate shutdown, client and server connections closed at once.
  signal TERM "$pid"
  for i in $(seq 1 50); do [ -d "/proc/$pid" ] || break; sleep 0.1; done
  signal KILL "$pid"
  rm -f "$dir/pgbouncer.pid"
}

# Signals a process that is still there and that the server user owns (the caller is root, that
# user, or has sudo).
signal() {  # signal SIG PID
  [ -d "/proc/$2" ] || return 0
  kill "-$1" "$2" 2>/dev/null && return 0
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo kill "-$1" "$2" 2>/dev/null; fi
  return 0
}

start() {
  local dir=$1 server_port=$2; shift 2
  local server_host=127.0.0.1 port="" pool=50 max_clients=2100 user=postgres password="" secret="" tls="" owner=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --server-host) server_host=$2; shift 2 ;;
      --port) port=$2; shift 2 ;;
      --pool) pool=$2; shift 2 ;;
      --max-clients) max_clients=$2; shift 2 ;;
      --user) user=$2; shift 2 ;;
      --password) password=$2; shift 2 ;;
      --secret) secret=$2; shift 2 ;;
      --tls) tls=$(realpath "$2"); shift 2 ;;
      --owner) owner=$2; shift 2 ;;
      *) usage ;;
    esac
  done
  [ -x "$PGBOUNCER" ] || die "PgBouncer não está instalado ($PGBOUNCER; pacote pgbouncer)"
  mkdir -p "$dir"
  dir=$(realpath "$dir")
  chmod 755 "$dir"
  running "$dir" && die "já há um PgBouncer em $dir"
  [ -n "$password" ] || password=$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')
  (umask 077 && printf '%s\n' "$password" >"$dir/password")
  [ -n "$secret" ] || secret=$(scram_secret "$password")
  (umask 077 && printf '"%s" "%s"\n' "$user" "$secret" >"$dir/userlist.txt")

  # Every client connection is a descriptor, and so is every server connection.
  local need=$(( max_clients + pool + 64 )) hard
  hard=$(ulimit -Hn)
  [ "$hard" = unlimited ] && hard=$need
  [ "$hard" -ge "$need" ] || log "aviso: o limite de arquivos abertos ($hard) é menor que os $need que $max_clients clientes pedem"
  local nofile=$(( hard < need ? hard : need ))

  local tls_conf="" ca=""
  if [ -n "$tls" ]; then
    # The key is read by the server user alone.
    cp "$tls/server.key" "$dir/server.key"
    chmod 600 "$dir/server.key"
    [ -f "$tls/ca.crt" ] && ca="client_tls_ca_file = $tls/ca.crt"
    tls_conf="client_tls_sslmode = require
client_tls_key_file = $dir/server.key
client_tls_cert_file = $tls/server.crt
$ca"
  fi

  local attempt
  for attempt in 1 2 3; do
    local p=${port:-$(free_port 20000 30000)}
    cat >"$dir/pgbouncer.ini" <<INI
[databases]
; every database of the server, each its own pool
* = host=$server_host port=$server_port

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $p
unix_socket_dir = $dir
pidfile = $dir/pgbouncer.pid
logfile = $dir/pgbouncer.log

pool_mode = transaction
max_client_conn = $max_clients
default_pool_size = $pool
max_db_connections = $pool
max_user_connections = $pool
min_pool_size = 0
reserve_pool_size = 0
; only used in session mode: in transaction mode a client keeps no session state to reset
server_reset_query = DISCARD ALL
server_reset_query_always = 0

auth_type = scram-sha-256
auth_file = $dir/userlist.txt
admin_users = $user

; a server that restarted is tried again every second, not every 15
server_login_retry = 1
server_connect_timeout = 5
query_wait_timeout = 120
tcp_keepalive = 1
server_tls_sslmode = prefer
$tls_conf

log_connections = 0
log_disconnections = 0
log_pooler_errors = 1
INI
    if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$dir"; fi
    : >"$dir/pgbouncer.log"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/pgbouncer.log"
    if as_server_user bash -c 'ulimit -Sn "$1" && exec "$2" -d -q "$3"' _ "$nofile" "$PGBOUNCER" "$dir/pgbouncer.ini" \
      </dev/null >>"$dir/pgbouncer.log" 2>&1; then
      local i
      for i in $(seq 1 50); do
        if port_in_use "$p"; then
          echo "$p" >"$dir/port"
          printf '*:%s:*:%s:%s\n' "$p" "$user" "$password" >"$dir/pgpass"
          chmod 600 "$dir/pgpass"
          [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/port"
          if [ -n "$owner" ]; then
            setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; exec "$2" stop "$3"' _ \
              "$owner" "$here/pgbouncer.sh" "$dir" </dev/null >/dev/null 2>&1 &
            echo $! >"$dir/reaper.pid"
          fi
          echo "$p"
          return 0
        fi
        running "$dir" || break
        sleep 0.1
      done
    fi
    stop "$dir"
    [ -n "$port" ] && break
  done
  cat "$dir/pgbouncer.log" >&2
  die "PgBouncer não iniciou"
}

[ $# -ge 2 ] || usage
cmd=$1 dir=$2; shift 2
case "$cmd" in
  start) [ $# -ge 1 ] || usage; start "$dir" "$@" ;;
  stop) stop "$dir" ;;
  psql)
    PGPASSFILE=$dir/pgpass exec "$PG_BINDIR/psql" -X -h 127.0.0.1 -p "$(cat "$dir/port")" \
      -U "$(sed -n 's/^"\([^"]*\)".*/\1/p' "$dir/userlist.txt")" "$@" ;;
  admin)
    [ $# -eq 1 ] || usage
    PGPASSFILE=$dir/pgpass exec "$PG_BINDIR/psql" -X -q -h 127.0.0.1 -p "$(cat "$dir/port")" \
      -U "$(sed -n 's/^"\([^"]*\)".*/\1/p' "$dir/userlist.txt")" -d pgbouncer -c "$1" ;;
  *) usage ;;
esac
