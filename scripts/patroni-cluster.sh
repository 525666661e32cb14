#!/usr/bin/env bash
# A throwaway high-availability cluster on loopback: one etcd and three PostgreSQL 15 servers
# managed by Patroni (one primary, two streaming standbys, one of them synchronous), every port a
# free one, run by the server's user (postgres when run as root: Patroni refuses root).
#   scripts/patroni-cluster.sh start DIR [options]   starts it and waits until the primary takes
#                                                   writes and both standbys stream; prints the
#                                                   lines of DIR/env (see below)
#     --nodes N          servers (3)
#     --database NAME    a database created on the primary once it is up
#     --sql FILE         a script run in that database (db/schema.sql…)
#     --ttl SECONDS      how long the primary's lease lives without Patroni renewing it: a
#                        crashed primary is replaced after about this long (10)
#     --owner PID        stop the cluster once that process has ended
#   scripts/patroni-cluster.sh leader DIR            the primary's name and port ("node1 21345")
#   scripts/patroni-cluster.sh wait-leader DIR [SECONDS]
#                                                   waits until a primary takes writes; prints it
#   scripts/patroni-cluster.sh kill-leader DIR       a crash of the primary's node: its Patroni and
#                                                   its PostgreSQL killed at once; prints its name
#   scripts/patroni-cluster.sh stop-leader DIR       the primary's Patroni stopped in order (it
#                                                   hands the lease over); prints its name
#   scripts/patroni-cluster.sh wait-new-leader DIR OLD [SECONDS]
#                                                   waits until a server other than OLD is the
#                                                   primary and takes writes; prints it
#   scripts/patroni-cluster.sh start-node DIR NAME   starts a stopped node again (it rejoins as a
#                                                   standby)
#   scripts/patroni-cluster.sh sync DIR [SECONDS]    waits until every running standby has
#                                                   replayed all the primary wrote so far
#   scripts/patroni-cluster.sh status DIR            one line per node: name, port, role
#   scripts/patroni-cluster.sh stop DIR
# DIR/env, in shell form:
#   VELORIN_PATRONI_HOSTS=127.0.0.1,127.0.0.1,127.0.0.1
#   VELORIN_PATRONI_PORTS=21345,21346,21347
#   VELORIN_PATRONI_CONNINFO='host=… port=… user=postgres dbname=… target_session_attrs=read-write'
# Every server lets user postgres in from loopback without a password (as the other test
# servers do); standbys replicate as role replicator with a password (scram-sha-256). Each node
# lives in DIR/nodeN (data, run, patroni.yml, patroni.log); etcd in DIR/etcd.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

PATRONI=${PATRONI:-/usr/bin/patroni}
ETCD=${ETCD:-/usr/bin/etcd}

usage() { die "uso: $0 start|leader|wait-leader|kill-leader|stop-leader|wait-new-leader|start-node|sync|status|stop DIR …"; }

# The HTTP status of a GET on a node's REST API ("" when it does not answer).
http_status() {
  local port=$1 path=$2 line=""
  {
    exec 3<>"/dev/tcp/127.0.0.1/$port" &&
      printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$path" >&3 &&
      read -r -t 3 line <&3
  } 2>/dev/null || true
  exec 3>&- 2>/dev/null || true
  line=${line#* }
  echo "${line%% *}"
}

nodes() { cat "$dir/nodes"; }
pg_port_of() { cat "$dir/$1/pg_port"; }
api_port_of() { cat "$dir/$1/api_port"; }

# psql on a node's own socket, as postgres; prints the unaligned answer.
node_sql() {
  "$PG_BINDIR/psql" -X -qAt -h "$dir/$1/run" -p "$(pg_port_of "$1")" -U postgres -d postgres -c "$2" 2>/dev/null
}

alive() { [ -s "$1" ] && [ -d "/proc/$(cat "$1")" ]; }

# The node that holds the lease and takes writes, as "name port"; nothing when there is none.
current_leader() {
  local n
  for n in $(nodes); do
    alive "$dir/$n/patroni.pid" || continue
    [ "$(http_status "$(api_port_of "$n")" /primary)" = 200 ] || continue
    [ "$(node_sql "$n" 'select not pg_is_in_recovery()')" = t ] || continue
    echo "$n $(pg_port_of "$n")"
    return 0
  done
  return 1
}

wait_leader() {  # wait_leader SECONDS [OLD]
  local limit=$(( $(date +%s) + $1 )) old=${2:-} l
  while [ "$(date +%s)" -lt "$limit" ]; do
    if l=$(current_leader) && [ "${l%% *}" != "$old" ]; then echo "$l"; return 0; fi
    sleep 0.2
  done
  log "nenhum primário${old:+ além de $old} em $1 s"
  return 1
}

# Runs a program in the background as the server user, in a session of its own, its pid in
# PIDFILE and its output in LOG.
launch() {  # launch PIDFILE LOG program args…
  local pidfile=$1 logfile=$2; shift 2
  : >"$logfile"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$logfile"
  # Started from its own folder: the caller's may be closed to the server user (a checkout in a
  # private temporary folder), and Patroni's worker processes go back to the folder they were
  # started in.
  setsid bash -c 'pidfile=$1 logfile=$2; shift 2
    cd "$(dirname "$pidfile")" || exit 1
    exec </dev/null >>"$logfile" 2>&1
    if [ "$(id -u)" -eq 0 ]; then exec runuser -u postgres -- bash -c '\''echo $$ >"$0"; exec "$@"'\'' "$pidfile" "$@"
    else echo $$ >"$pidfile"; exec "$@"; fi' _ "$pidfile" "$logfile" "$@" &
  local i
  for i in $(seq 1 50); do [ -s "$pidfile" ] && return 0; sleep 0.05; done
  die "não iniciou: $*"
}

# Signals processes that are still there; the server user's processes need sudo when the caller
# is an ordinary user who is not that user.
kill_pids() {  # kill_pids SIG PID…
  local sig=$1 p live=(); shift
  for p in "$@"; do [ -d "/proc/$p" ] && live+=("$p"); done
  [ ${#live[@]} -gt 0 ] || return 0
  kill "-$sig" "${live[@]}" 2>/dev/null && return 0
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo kill "-$sig" "${live[@]}" 2>/dev/null; fi
  return 0
}

signal() {  # signal SIG PIDFILE
  [ -s "$2" ] && kill_pids "$1" "$(cat "$2")"
  return 0
}

wait_gone() {  # wait_gone PIDFILE SECONDS
  local i
  for i in $(seq 1 $(( $2 * 10 ))); do alive "$1" || return 0; sleep 0.1; done
  return 1
}

# The postmaster of a node and every process it started, killed at once.
kill_postgres() {
  local pm kids
  [ -s "$dir/$1/data/postmaster.pid" ] || return 0
  pm=$(head -1 "$dir/$1/data/postmaster.pid")
  [ -d "/proc/$pm" ] || return 0
  kids=$(ps -o pid= --ppid "$pm" || true)
  # shellcheck disable=SC2086
  kill_pids KILL "$pm" $kids
}

start_node() {
  launch "$dir/$1/patroni.pid" "$dir/$1/patroni.log" "$PATRONI" "$dir/$1/patroni.yml"
}

start() {
  local n_nodes=3 database="" sql="" ttl=10 owner=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --nodes) n_nodes=$2; shift 2 ;;
      --database) database=$2; shift 2 ;;
      --sql) sql=$(realpath "$2"); shift 2 ;;
      --ttl) ttl=$2; shift 2 ;;
      --owner) owner=$2; shift 2 ;;
      *) usage ;;
    esac
  done
  [ -x "$PATRONI" ] || die "Patroni não está instalado ($PATRONI; pacote patroni)"
  [ -x "$ETCD" ] || die "etcd não está instalado ($ETCD; pacote etcd-server)"
  [ -e "$dir/nodes" ] && die "já há um grupo em $dir"
  mkdir -p "$dir"
  chmod 755 "$dir"
  # Patroni renews the lease every loop and gives up on etcd after retry_timeout:
  # loop_wait + 2 × retry_timeout must stay within the lease.
  local loop_wait=1 retry=$(( (ttl - 1) / 2 ))
  [ "$retry" -ge 2 ] || die "--ttl deve ser de 5 s ou mais"

  # Whatever was started is stopped again when the start itself fails.
  started=0
  trap '[ "$started" = 1 ] || stop >/dev/null 2>&1' EXIT
  local etcd_client etcd_peer
  etcd_client=$(free_port 20000 30000)
  etcd_peer=$(free_port 20000 30000)
  while [ "$etcd_peer" = "$etcd_client" ]; do etcd_peer=$(free_port 20000 30000); done
  mkdir -p "$dir/etcd"
  chmod 700 "$dir/etcd"
  [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir"
  launch "$dir/etcd.pid" "$dir/etcd.log" "$ETCD" --name etcd0 --data-dir "$dir/etcd/data" \
    --listen-client-urls "http://127.0.0.1:$etcd_client" --advertise-client-urls "http://127.0.0.1:$etcd_client" \
    --listen-peer-urls "http://127.0.0.1:$etcd_peer" --initial-advertise-peer-urls "http://127.0.0.1:$etcd_peer" \
    --initial-cluster "etcd0=http://127.0.0.1:$etcd_peer" --initial-cluster-state new \
    --initial-cluster-token "velorin-$$" --logger zap --log-level warn
  echo "$etcd_client" >"$dir/etcd_port"
  local i
  for i in $(seq 1 100); do port_in_use "$etcd_client" && break; alive "$dir/etcd.pid" || break; sleep 0.1; done
  port_in_use "$etcd_client" || { cat "$dir/etcd.log" >&2; die "etcd não iniciou"; }

  local replication_password
  replication_password=$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')
  local names=() ports=() used=" $etcd_client $etcd_peer " k
  for k in $(seq 1 "$n_nodes"); do
    local name=node$k pg api
    pg=$(free_port 20000 30000); while [[ "$used" == *" $pg "* ]]; do pg=$(free_port 20000 30000); done; used+="$pg "
    api=$(free_port 20000 30000); while [[ "$used" == *" $api "* ]]; do api=$(free_port 20000 30000); done; used+="$api "
    names+=("$name"); ports+=("$pg")
    mkdir -p "$dir/$name/run"
    echo "$pg" >"$dir/$name/pg_port"
    echo "$api" >"$dir/$name/api_port"
    cat >"$dir/$name/patroni.yml" <<YML
scope: velorin
namespace: /velorin/
name: $name

restapi:
  listen: 127.0.0.1:$api
  connect_address: 127.0.0.1:$api

etcd3:
  hosts: 127.0.0.1:$etcd_client

bootstrap:
  dcs:
    ttl: $ttl
    loop_wait: $loop_wait
    retry_timeout: $retry
    maximum_lag_on_failover: 1048576
    # A commit is acknowledged once a standby has it too, and only that standby is promoted:
    # a failover loses no acknowledged write.
    synchronous_mode: true
    postgresql:
      use_pg_rewind: true
      parameters:
        max_connections: 100
        wal_level: replica
        hot_standby: 'on'
        wal_log_hints: 'on'
        max_wal_senders: 10
        max_replication_slots: 10
        wal_keep_size: 64MB
        # a process killed is no machine crash: what it wrote is with the kernel
        fsync: 'off'
        full_page_writes: 'off'
        shared_buffers: 32MB
  initdb:
    - encoding: UTF8
    - locale: C.UTF-8
    - data-checksums

postgresql:
  listen: 127.0.0.1:$pg
  connect_address: 127.0.0.1:$pg
  data_dir: $dir/$name/data
  bin_dir: $PG_BINDIR
  pgpass: $dir/$name/pgpass
  authentication:
    superuser:
      username: postgres
    replication:
      username: replicator
      password: $replication_password
  parameters:
    unix_socket_directories: '$dir/$name/run'
  pg_hba:
    - local all all trust
    - host replication replicator 127.0.0.1/32 scram-sha-256
    - host all postgres 127.0.0.1/32 trust
    - host all all 127.0.0.1/32 scram-sha-256
YML
    chmod 600 "$dir/$name/patroni.yml"
  done
  printf '%s\n' "${names[@]}" >"$dir/nodes"
  [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir"
  for k in "${names[@]}"; do start_node "$k"; done
  if [ -n "$owner" ]; then
    setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; exec "$2" stop "$3"' _ \
      "$owner" "$here/patroni-cluster.sh" "$dir" </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/reaper.pid"
  fi

  local leader
  if ! leader=$(wait_leader 90); then
    tail -n 30 "$dir"/node*/patroni.log >&2
    die "o grupo não elegeu um primário"
  fi
  # Both standbys streaming, one of them synchronous. A node whose Patroni gave up meanwhile (a
  # node that lost the race to bootstrap the cluster on a loaded machine ends with "Failed to
  # bootstrap cluster") is started again, and then joins as a standby of the leader.
  local limit=$(( $(date +%s) + 90 )) want=$(( n_nodes - 1 )) got="" k
  declare -A restarts=()
  while [ "$(date +%s)" -lt "$limit" ]; do
    got=$(node_sql "${leader%% *}" "select count(*) filter (where state = 'streaming'),
                                         count(*) filter (where sync_state = 'sync') from pg_stat_replication" || true)
    [ "$got" = "$want|1" ] && break
    [ "$want" -eq 0 ] && break
    for k in "${names[@]}"; do
      if ! alive "$dir/$k/patroni.pid" && [ "${restarts[$k]:-0}" -lt 2 ]; then
        restarts[$k]=$(( ${restarts[$k]:-0} + 1 ))
        log "o Patroni de $k parou; iniciado de novo (vez ${restarts[$k]})"
        mv -f "$dir/$k/patroni.log" "$dir/$k/patroni.log.${restarts[$k]}" 2>/dev/null || true
        rm -rf "$dir/$k/data.failed"
        start_node "$k"
      fi
    done
    sleep 0.2
  done
  if [ "$want" -gt 0 ] && [ "$got" != "$want|1" ]; then
    tail -n 30 "$dir"/node*/patroni.log >&2
    die "standbys prontos (transmitindo|síncronos): ${got:-nenhum}, esperados $want|1"
  fi
  if [ -n "$database" ]; then
    local lport=${leader##* }
    "$PG_BINDIR/createdb" -h 127.0.0.1 -p "$lport" -U postgres "$database"
    [ -n "$sql" ] && "$PG_BINDIR/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$lport" -U postgres \
      -d "$database" -f "$sql" >/dev/null
  fi
  started=1
  local hosts ports_list
  hosts=$(printf '127.0.0.1,%.0s' "${names[@]}"); hosts=${hosts%,}
  ports_list=$(IFS=,; echo "${ports[*]}")
  cat >"$dir/env" <<ENV
VELORIN_PATRONI_HOSTS=$hosts
VELORIN_PATRONI_PORTS=$ports_list
VELORIN_PATRONI_CONNINFO='host=$hosts port=$ports_list user=postgres dbname=${database:-postgres} target_session_attrs=read-write'
ENV
  cat "$dir/env"
}

stop() {
  local n
  if [ -s "$dir/reaper.pid" ]; then
    [ "$(cat "$dir/reaper.pid")" = $$ ] || kill "$(cat "$dir/reaper.pid")" 2>/dev/null || true
    rm -f "$dir/reaper.pid"
  fi
  [ -e "$dir/nodes" ] || return 0
  # Patroni stops its server on SIGTERM; one that does not within a few seconds is killed,
  # server and all.
  for n in $(nodes); do signal TERM "$dir/$n/patroni.pid"; done
  for n in $(nodes); do
    if ! wait_gone "$dir/$n/patroni.pid" 10; then signal KILL "$dir/$n/patroni.pid"; fi
    kill_postgres "$n"
    rm -f "$dir/$n/patroni.pid"
  done
  signal TERM "$dir/etcd.pid"
  wait_gone "$dir/etcd.pid" 5 || signal KILL "$dir/etcd.pid"
  rm -f "$dir/etcd.pid"
}

[ $# -ge 2 ] || usage
cmd=$1 dir=$2; shift 2
mkdir -p "$dir"
dir=$(realpath "$dir")
case "$cmd" in
  start) start "$@" ;;
  leader) current_leader ;;
  wait-leader) wait_leader "${1:-60}" ;;
  kill-leader)
    l=$(current_leader) || die "não há primário"
    name=${l%% *}
    signal KILL "$dir/$name/patroni.pid"
    kill_postgres "$name"
    wait_gone "$dir/$name/patroni.pid" 5 || true
    echo "$name"
    ;;
  stop-leader)
    l=$(current_leader) || die "não há primário"
    name=${l%% *}
    signal TERM "$dir/$name/patroni.pid"
    wait_gone "$dir/$name/patroni.pid" 30 || { signal KILL "$dir/$name/patroni.pid"; kill_postgres "$name"; }
    echo "$name"
    ;;
  wait-new-leader) [ $# -ge 1 ] || usage; wait_leader "${2:-60}" "$1" ;;
  start-node)
    [ $# -eq 1 ] || usage
    alive "$dir/$1/patroni.pid" || start_node "$1"
    ;;
  sync)
    limit=$(( $(date +%s) + ${1:-30} ))
    l=$(current_leader) || die "não há primário"
    while [ "$(date +%s)" -lt "$limit" ]; do
      behind=$(node_sql "${l%% *}" "select count(*) from pg_stat_replication
                                    where replay_lsn is distinct from pg_current_wal_lsn()") || behind=x
      [ "$behind" = 0 ] && exit 0
      sleep 0.1
    done
    die "standbys atrasados após ${1:-30} s"
    ;;
  status)
    for n in $(nodes); do
      role=down
      if alive "$dir/$n/patroni.pid"; then
        case "$(node_sql "$n" 'select pg_is_in_recovery()')" in t) role=replica ;; f) role=primary ;; *) role=starting ;; esac
      fi
      echo "$n $(pg_port_of "$n") $role"
    done
    ;;
  stop) stop ;;
  *) usage ;;
esac
