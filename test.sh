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

exec scripts/with-test-servers.sh build/test/tools/velorin-admin/velorin-admin scripts/run-ctest.sh
