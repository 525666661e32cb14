#!/usr/bin/env bash
# Builds Velorin (warnings as errors, plus a sanitizer build), starts a throwaway PostgreSQL
# cluster and MariaDB server on free loopback ports, runs every test and stops the servers.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib.sh

ensure_packages "${VELORIN_PACKAGES[@]}"

build_dir_cmake build/test Debug -DVELORIN_WERROR=ON
if [ "${VELORIN_SKIP_SANITIZE:-0}" != 1 ]; then
  build_dir_cmake build/asan Debug -DVELORIN_WERROR=ON -DVELORIN_SANITIZE=ON -DVELORIN_BENCH=OFF
fi

work=$(mktemp -d /tmp/velorin-test.XXXXXX)
chmod 755 "$work"
pg_port=$(free_port 20000 30000)
# The settings dialog's port box takes at most four digits.
my_port=$(free_port 6000 9900)
pgdata=$work/pg
mydata=$work/mysql

cleanup() {
  set +e
  stop_pg_cluster "$work"
  if [ -f "$mydata/mysql.pid" ]; then kill "$(cat "$mydata/mysql.pid")" 2>/dev/null; sleep 1; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_pg_cluster "$work" "$pg_port"

# The restart helper lets fault tests stop and start the server.
cat >"$work/pgctl" <<CTL
#!/usr/bin/env bash
. "$PWD/scripts/lib.sh"
exec_ctl() { as_server_user "$PG_BINDIR/pg_ctl" -D "$pgdata" -l "$work/run/pg.log" -w "\$@" >/dev/null; }
case "\$1" in
  stop) exec_ctl -m fast stop ;;
  start) as_server_user "$PG_BINDIR/pg_ctl" -D "$pgdata" status >/dev/null 2>&1 && exit 0; exec_ctl start ;;
  restart) exec_ctl -m fast restart ;;
  *) exit 2 ;;
esac
CTL
chmod 755 "$work/pgctl"

# MariaDB, for the connection settings dialog's test connection.
mkdir -p "$mydata"
[ "$(id -u)" -eq 0 ] && chown -R mysql: "$mydata" && chmod 777 "$work/run"
my_user=$([ "$(id -u)" -eq 0 ] && echo mysql || id -un)
mariadb-install-db --no-defaults --datadir="$mydata" --user="$my_user" \
  --auth-root-authentication-method=normal --skip-test-db >/dev/null 2>&1
mariadbd --no-defaults --datadir="$mydata" --user="$my_user" --bind-address=127.0.0.1 \
  --port="$my_port" --socket="$work/run/mysql.sock" \
  --pid-file="$mydata/mysql.pid" >"$work/mysql.log" 2>&1 &
for _ in $(seq 1 60); do port_in_use "$my_port" && break; sleep 0.5; done
port_in_use "$my_port" || { cat "$work/mysql.log" >&2; die "MariaDB não iniciou"; }
mariadb --no-defaults -uroot --socket="$work/run/mysql.sock" -e \
  "CREATE USER IF NOT EXISTS 'velorin'@'127.0.0.1' IDENTIFIED BY 'velorin-test'; GRANT ALL ON *.* TO 'velorin'@'127.0.0.1'; CREATE DATABASE IF NOT EXISTS velorin;"

export VELORIN_TEST_PGHOST=127.0.0.1 VELORIN_TEST_PGPORT=$pg_port VELORIN_TEST_PGUSER=postgres
export VELORIN_TEST_TEMPLATE=velorin_template VELORIN_TEST_PGCTL=$work/pgctl
export VELORIN_TEST_MYHOST=127.0.0.1 VELORIN_TEST_MYPORT=$my_port VELORIN_TEST_MYUSER=velorin
export VELORIN_TEST_MYPASSWORD=velorin-test VELORIN_TEST_MYDATABASE=velorin

# The template database every database test clones.
"$PG_BINDIR/createdb" -h 127.0.0.1 -p "$pg_port" -U postgres "$VELORIN_TEST_TEMPLATE"
build/test/tools/velorin-admin/velorin-admin init \
  --conninfo "host=127.0.0.1 port=$pg_port user=postgres dbname=$VELORIN_TEST_TEMPLATE"

status=0
ctest --test-dir build/test --output-on-failure -j "$(nproc)" || status=$?
if [ "${VELORIN_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan --output-on-failure -j "$(nproc)" || status=$?
fi
exit $status
