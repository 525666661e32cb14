#!/usr/bin/env bash
# Runs ctest on the test build and, unless VELORIN_SKIP_SANITIZE=1, on the sanitizer build;
# exits non-zero when either fails. Extra arguments go to both ctest runs (-R name, -L db…).
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@" || status=$?
if [ "${VELORIN_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan --output-on-failure -j "$(nproc)" "$@" || status=$?
fi
exit $status
