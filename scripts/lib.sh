# Shared by run.sh and test.sh: package installation and server helpers.

VELORIN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-pdf-dev qt6-translations-l10n libgl-dev
  libpq-dev libmariadb-dev libcrypt-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3-openpyxl
  postgresql-15 mariadb-server
  pgbouncer patroni python3-etcd etcd-server
  xvfb xauth poppler-utils fonts-dejavu-core fonts-dejavu-extra faketime openssl
)
PG_BINDIR=/usr/lib/postgresql/15/bin

log() { printf '%s\n' "$*" >&2; }
die() { log "erro: $*"; exit 1; }

# Runs a command as root: directly, or through sudo for an ordinary user.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else die "é preciso ser root ou ter sudo para instalar: $*"
  fi
}

# Installs the Debian packages that are missing (the package lists are refreshed first).
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "instalando pacotes: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# True when something listens on 127.0.0.1:$1.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A free loopback port in the range given (default 20000–30000); keep ranges below the
# ephemeral ports (32768 and up), which client sockets may take between the check and the bind.
free_port() {
  local lo=${1:-20000} hi=${2:-30000} p i
  for i in $(seq 1 200); do
    p=$(( lo + RANDOM % (hi - lo) ))
    port_in_use "$p" || { echo "$p"; return 0; }
  done
  die "nenhuma porta livre encontrada"
}

# The user that runs the database servers: root may not run them, so root uses "postgres".
server_user() { if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi; }

# Runs a command as the server user.
as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

build_dir_cmake() {
  # build_dir_cmake DIR BUILD_TYPE [extra cmake args…]
  local dir=$1 type=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# start_pg_cluster DIR PORT: a throwaway cluster in DIR/pg (trust on loopback only, socket in
# DIR/run), tuned for speed over durability.
start_pg_cluster() {
  local dir=$1 port=$2
  mkdir -p "$dir/pg" "$dir/run"
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir/pg" "$dir/run"
  as_server_user "$PG_BINDIR/initdb" -D "$dir/pg" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
  cat >>"$dir/pg/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir/run'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
CONF
  as_server_user "$PG_BINDIR/pg_ctl" -D "$dir/pg" -l "$dir/run/pg.log" -w start >/dev/null
}

stop_pg_cluster() {
  [ -d "$1/pg" ] && as_server_user "$PG_BINDIR/pg_ctl" -D "$1/pg" -m immediate stop >/dev/null 2>&1 || true
}

# make_test_certificates DIR: a certificate authority (ca.crt), a server certificate it signs for
# the name localhost only (server.crt, server.key), a client certificate for the role
# velorin_cert (cliente.crt, cliente.key) and an unrelated authority (outra-ca.crt), for tests
# and benchmarks of TLS sessions. Keys are owner-only; certificates are readable by all.
make_test_certificates() {
  local dir=$1 key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
  mkdir -p "$dir"
  (
    cd "$dir"
    openssl req -x509 $key -days 30 -subj "/CN=Velorin CA de teste" -keyout ca.key -out ca.crt \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
    openssl req -x509 $key -days 30 -subj "/CN=Outra CA" -keyout outra-ca.key -out outra-ca.crt \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
    sign() {  # sign NAME SUBJECT EXTENSIONS
      openssl req -new $key -subj "$2" -keyout "$1.key" -out "$1.csr" 2>/dev/null
      printf '%b' "$3" >"$1.ext"
      openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -set_serial "$RANDOM$RANDOM" -days 30 \
        -extfile "$1.ext" -out "$1.crt" 2>/dev/null
      rm -f "$1.csr" "$1.ext"
    }
    sign server "/CN=localhost" "subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n"
    sign cliente "/CN=velorin_cert" "extendedKeyUsage=clientAuth\n"
    chmod 600 ./*.key
    chmod 644 ./*.crt
  )
}
