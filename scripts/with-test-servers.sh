#!/usr/bin/env bash
# Starts a throwaway PostgreSQL cluster (with the schema template every database test clones)
# and a MariaDB server on free loopback ports, runs the given command with the VELORIN_TEST_*
# settings in its environment, and stops the servers whatever happened.
#   scripts/with-test-servers.sh ADMIN_TOOL COMMAND [ARGS…]
# ADMIN_TOOL is the velorin-admin binary that creates the template database.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

[ $# -ge 2 ] || die "uso: $0 velorin-admin comando [argumentos…]"
admin=$(realpath "$1"); shift

work=$(mktemp -d /tmp/velorin-test.XXXXXX)
chmod 755 "$work"
pg_port=$(free_port 20000 30000)
# The settings dialog's port box takes at most four digits.
my_port=$(free_port 6000 9900)
pgdata=$work/pg
mydata=$work/mysql

cleanup() {
  set +e
  scripts/pgbouncer.sh stop "$work/pgbouncer"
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

# PgBouncer in transaction mode in front of the cluster (pool of 50, SCRAM by a userlist), for
# the suites that run once more through a pooler: its port, the password of user postgres there
# and a password file that holds it (for PGPASSFILE).
if [ -x /usr/sbin/pgbouncer ]; then
  pgb_port=$(scripts/pgbouncer.sh start "$work/pgbouncer" "$pg_port" --owner $$)
  export VELORIN_TEST_PGBOUNCER_PORT=$pgb_port VELORIN_TEST_PGBOUNCER_PASSFILE=$work/pgbouncer/pgpass
  VELORIN_TEST_PGBOUNCER_PASSWORD=$(cat "$work/pgbouncer/password")
  export VELORIN_TEST_PGBOUNCER_PASSWORD
else
  log "aviso: sem PgBouncer (pacote pgbouncer), os testes através dele não rodam"
fi
# The script that starts a Patroni cluster of a test's own (see its header).
export VELORIN_TEST_PATRONI=$PWD/scripts/patroni-cluster.sh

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

# The servers are up: a database test that skips all the same fails (tests/support/main.cpp).
export VELORIN_TEST_SERVERS=1
export VELORIN_TEST_PGHOST=127.0.0.1 VELORIN_TEST_PGPORT=$pg_port VELORIN_TEST_PGUSER=postgres
export VELORIN_TEST_TEMPLATE=velorin_template VELORIN_TEST_PGCTL=$work/pgctl
export VELORIN_TEST_MYHOST=127.0.0.1 VELORIN_TEST_MYPORT=$my_port VELORIN_TEST_MYUSER=velorin
export VELORIN_TEST_MYPASSWORD=velorin-test VELORIN_TEST_MYDATABASE=velorin

# The template database every database test clones.
"$PG_BINDIR/createdb" -h 127.0.0.1 -p "$pg_port" -U postgres "$VELORIN_TEST_TEMPLATE"
"$admin" init --conninfo "host=127.0.0.1 port=$pg_port user=postgres dbname=$VELORIN_TEST_TEMPLATE" >/dev/null

status=0
"$@" || status=$?
exit $status
