#!/usr/bin/env bash
# Simulated clerks against a throwaway cluster on loopback: builds Release, fills 100,000
# servants, starts a PgBouncer in transaction mode (pool of 50) in front of the cluster, and runs
# velorin-clerks (each scenario the program's layer, then pgbench at the same rate):
#   direct    200 clerks straight to the server
#   200, 1000, 2000
#             that many clerks through PgBouncer
#   restart   2,000 clerks through PgBouncer, the server restarted 20 s into their day
#   bench/clerks/run.sh [--seconds S] [scenario…]
# Without scenarios it runs them all. --seconds is each day's length (60); the restart's day is
# 30 s longer.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh

seconds=60
wanted=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    direct|200|1000|2000|restart) wanted+=("$1"); shift ;;
    *) die "uso: $0 [--seconds S] [direct|200|1000|2000|restart…]" ;;
  esac
done
[ ${#wanted[@]} -gt 0 ] || wanted=(direct 200 1000 2000 restart)

ensure_packages "${VELORIN_PACKAGES[@]}"
build_dir_cmake build/bench Release -DVELORIN_TESTS=OFF

# Every session is a descriptor: 2,000 of them, in the clerks' process and then in pgbench.
ulimit -Sn "$(ulimit -Hn)"
[ "$(ulimit -Sn)" = unlimited ] || [ "$(ulimit -Sn)" -ge 2200 ] ||
  die "o limite de arquivos abertos ($(ulimit -Sn)) não chega aos 2200 que 2000 sessões pedem (ulimit -n)"

work=$(mktemp -d /tmp/velorin-clerks.XXXXXX)
chmod 755 "$work"
cleanup() {
  set +e
  scripts/pgbouncer.sh stop "$work/pgbouncer"
  stop_pg_cluster "$work"
  rm -rf "$work"
}
trap cleanup EXIT

port=$(free_port 10000 19999)
start_pg_cluster "$work" "$port"
# 200 direct sessions, pgbench's 200 after them, and the control session.
cat >>"$work/pg/postgresql.conf" <<CONF
max_connections = 300
shared_buffers = 256MB
CONF
as_server_user "$PG_BINDIR/pg_ctl" -D "$work/pg" -l "$work/run/pg.log" -w restart >/dev/null
cat >"$work/restart" <<CTL
#!/usr/bin/env bash
. "$PWD/scripts/lib.sh"
as_server_user "$PG_BINDIR/pg_ctl" -D "$work/pg" -l "$work/run/pg.log" -w -m fast restart >/dev/null
CTL
chmod 755 "$work/restart"

direct="host=127.0.0.1 port=$port user=postgres dbname=velorin_clerks sslmode=disable"
"$PG_BINDIR/createdb" -h 127.0.0.1 -p "$port" -U postgres velorin_clerks
build/bench/tools/velorin-admin/velorin-admin --conninfo "$direct" init >/dev/null
clerks=build/bench/bench/clerks/velorin-clerks
"$clerks" --server "$direct" --fill 100000

bport=$(scripts/pgbouncer.sh start "$work/pgbouncer" "$port" --pool 50 --max-clients 2100 --owner $$)
pooled="host=127.0.0.1 port=$bport user=postgres dbname=velorin_clerks sslmode=disable passfile=$work/pgbouncer/pgpass"
echo "PgBouncer $(pgbouncer --version | head -1 | awk '{print $2}') on port $bport: transaction pooling, 50 server connections at most"

status=0
run() {  # run LABEL velorin-clerks arguments…
  local label=$1; shift
  "$clerks" --server "$direct" --label "$label" "$@" || {
    local rc=$?
    # 3: the clerks could not connect (reported above); pgbench ran all the same.
    [ $rc -eq 3 ] || status=1
  }
}
for w in "${wanted[@]}"; do
  case "$w" in
    direct) run "200 clerks, direct" --clerks 200 --seconds "$seconds" ;;
    200|1000|2000) run "$w clerks through PgBouncer (pool 50)" --conninfo "$pooled" --clerks "$w" --seconds "$seconds" ;;
    restart)
      run "2000 clerks through PgBouncer, the server restarted under them" --conninfo "$pooled" --clerks 2000 \
        --seconds $(( seconds + 30 )) --restart-after 20 --restart-command "$work/restart" ;;
  esac
done
exit $status
