#!/usr/bin/env bash
# Runs the benchmarks against a throwaway PostgreSQL cluster on a free loopback port.
# bench/run.sh documentos consulta runs only the benchmarks whose names hold one of the words.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
ensure_packages "${VELORIN_PACKAGES[@]}"
build_dir_cmake build/bench Release -DVELORIN_TESTS=OFF
work=$(mktemp -d /tmp/velorin-bench.XXXXXX)
trap 'stop_pg_cluster "$work"; rm -rf "$work"' EXIT
port=$(free_port 10000 19999)
start_pg_cluster "$work" "$port"
# TLS on, for the cost of a verified TLS session beside a plain one (bench_db); every other
# connection says sslmode=disable.
make_test_certificates "$work/certs"
cp "$work/certs/server.key" "$work/pg/server.key"
[ "$(id -u)" -eq 0 ] && chown postgres: "$work/pg/server.key"
printf "ssl = on\nssl_cert_file = '%s'\nssl_key_file = '%s'\n" "$work/certs/server.crt" "$work/pg/server.key" \
  >>"$work/pg/postgresql.conf"
as_server_user "$PG_BINDIR/pg_ctl" -D "$work/pg" -l "$work/run/pg.log" -w restart >/dev/null
conninfo="host=127.0.0.1 port=$port user=postgres dbname=velorin_bench sslmode=disable"
export VELORIN_BENCH_TLS_CONNINFO="host=localhost port=$port user=postgres dbname=velorin_bench sslmode=verify-full sslrootcert=$work/certs/ca.crt"
"$PG_BINDIR/createdb" -h 127.0.0.1 -p "$port" -U postgres velorin_bench
build/bench/tools/velorin-admin/velorin-admin --conninfo "$conninfo" init >/dev/null
export QT_QPA_PLATFORM=offscreen
for b in $(find build/bench/bench -maxdepth 2 -type f -executable -name '*bench*' | sort); do
  name=$(basename "$b")
  if [ $# -gt 0 ]; then
    wanted=0
    for w in "$@"; do case "$name" in *"$w"*) wanted=1 ;; esac; done
    [ $wanted -eq 1 ] || continue
  fi
  echo "== $name"
  VELORIN_BENCH_CONNINFO=$conninfo "$b"
done
