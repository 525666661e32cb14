#!/usr/bin/env bash
# A throwaway PostgreSQL server whose clock reads DIR/relogio (libfaketime's format, re-read at
# every clock call), for tests of what the server takes as today.
#   servidor_com_data.sh start DIR   prints the port; exit 3 when libfaketime is not installed
#   servidor_com_data.sh stop DIR
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"

cmd=$1 dir=$2
case "$cmd" in
  start)
    lib=
    for f in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
      [ -f "$f" ] && { lib=$f; break; }
    done
    [ -n "$lib" ] || { log "libfaketime não instalada (pacote faketime)"; exit 3; }
    mkdir -p "$dir/pg" "$dir/run"
    chmod 755 "$dir"
    echo "+0" >"$dir/relogio"
    chmod 666 "$dir/relogio"
    [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir/pg" "$dir/run"
    as_server_user "$PG_BINDIR/initdb" -D "$dir/pg" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
    cat >>"$dir/pg/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir/run'
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
    # Below the ephemeral range (32768 and up), where a client socket could take it meanwhile;
    # a port taken between the check and the bind is tried again with another.
    for attempt in 1 2 3; do
      port=$(free_port 10000 19999)
      as_server_user env LD_PRELOAD="$lib" FAKETIME_TIMESTAMP_FILE="$dir/relogio" FAKETIME_NO_CACHE=1 \
        DONT_FAKE_MONOTONIC=1 "$PG_BINDIR/pg_ctl" -D "$dir/pg" -l "$dir/run/pg.log" -o "-p $port" -w start \
        >/dev/null && break
      [ "$attempt" -eq 3 ] && { cat "$dir/run/pg.log" >&2; exit 1; }
    done
    echo "$port"
    ;;
  stop)
    [ -d "$dir/pg" ] && as_server_user "$PG_BINDIR/pg_ctl" -D "$dir/pg" -m immediate stop >/dev/null 2>&1 || true
    ;;
  *) exit 2 ;;
esac
